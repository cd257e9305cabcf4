// The keyed-entry calls by entry code, as zone.inf and the tool journals
// offer them: one interface, served either by the file itself
// (FileEntryStore, one access per call under the file's lock) or by a copy in
// memory (zonemem.h), whichever the in-memory mode has put in force.
//
// Values pass as the code-based calls pass them: a text, or the bytes of a
// binary value (an integer or a real, a pair of integers, a point as X, Y,
// Zmax, Zmin and then its type).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "system/entryfile.h"

namespace zmt::sys {

class EntryStore {
 public:
  virtual ~EntryStore() = default;
  // The entry of code after cursor into buffer; returns the value's length.
  // A by-reference buffer is a blank-padded field: it needs no room for a NUL.
  virtual int get(int& cursor, int code, char* buffer, int length, bool by_reference) = 0;
  virtual void put(int& cursor, int code, const char* value, int length) = 0;
  // Code -1 removes the whole file.
  virtual void erase(int& cursor, int code) = 0;
  // The record number of the next entry of code after cursor, in cursor.
  virtual void next(int& cursor, int code) = 0;
};

// The bytes of an entry's value as the code-based calls pass them, and back.
std::string entry_value_bytes(const Entry& entry, EntryType type);
Entry entry_from_value(std::string_view value, EntryType type);
// A binary value of code through the code-based calls, as an entry.
Entry get_binary_entry(EntryStore& store, int& cursor, int code, EntryType type);
void put_binary_entry(EntryStore& store, int& cursor, int code, EntryType type, const Entry& entry);

// How one keyed-entry file is opened and closed for one access (zone.inf
// under zone.lck, a tool's journal under its lock), brackets included.
class EntryOpener {
 public:
  virtual ~EntryOpener() = default;
  virtual bool open(int& err) = 0;
  virtual void close(int& err) = 0;
  // Opens, closes and removes the file; 0 or the error.
  virtual int remove() = 0;
  virtual EntryFile& file() = 0;
};

// What sets the code-based calls of one file apart from the other's.
struct EntryCodeRules {
  // The code of the numbered kind (100 + its index) is refused with -31 but by
  // the next call (the journals); otherwise it names the last numbered key.
  bool numbered_code_refused = false;
  // A put with a numbered code also leaves its digits as the shared key (the
  // zone); otherwise they go into the record only.
  bool put_sets_shared_key = false;
  // A binary get needs a buffer longer than the value and clears it first
  // (the journals); otherwise one as long as the value.
  bool binary_get_needs_more = false;
};

// The entry calls served by the file: codes to kinds, one access per call.
class FileEntryStore : public EntryStore {
 public:
  FileEntryStore(EntryOpener& opener, EntryCodeRules rules) : opener_(opener), rules_(rules) {}

  int get(int& cursor, int code, char* buffer, int length, bool by_reference) override;
  void put(int& cursor, int code, const char* value, int length) override;
  void erase(int& cursor, int code) override;
  void next(int& cursor, int code) override;

  // One access: open, work, close. A failed open leaves its error in the
  // cursor and still closes, which drops what the open left behind; a
  // failed close replaces a success.
  void access(int& cursor, const std::function<void(EntryFile&)>& work);

 private:
  // The kind of a code; 0 with the error in cursor when the code is refused.
  int kind_of_code(int code, int& cursor, bool for_next);
  // A numbered code (other than the numbered kind's own) sets the shared key.
  void share_numbered_key(int kind, int code);
  int get_text(int kind, int& cursor, char* buffer, int length);

  EntryOpener& opener_;
  EntryCodeRules rules_;
};

}  // namespace zmt::sys
