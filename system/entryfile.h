// Keyed entries over a sequential record file: the layout that zone.inf and
// the tool journals share. Each entry is one record: a status byte (' '
// valid, 'X' deleted, 'x' reserved by a put under way), a two-character key
// and a value whose type the key fixes. A file has its own table of kinds and
// one shared key text for its numbered kind.
//
// The entry cursor is the in-and-out first argument of every entry call: 0
// the first entry (get) or append (put), n after record n (get) or rewrite of
// record n (put), -k a put into a deleted record large enough from record k
// on (else append); on return the record number or a negative error code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zmt::sys {

enum class EntryType { none, text, integer, real, pair, point };

struct EntryKind {
  const char* key;         // two letters; "00" for the numbered kind
  const char* descriptor;  // record descriptor text, 15 characters
  EntryType type;
};

// One entry as read or written. Texts are kept without their padding.
struct Entry {
  char status = ' ';
  char key[2] = {'?', '?'};
  std::string text;
  std::int32_t ints[2] = {0, 0};  // integer, pair, or the point's type
  float reals[4] = {0, 0, 0, 0};  // real, or the point's X, Y, Zmax, Zmin
};

// Record descriptors of the kinds: status and key, then the value.
inline constexpr const char* entry_text_descriptor = "001C 002C 001S ";
inline constexpr const char* entry_int_descriptor = "001C 002C 001I ";
inline constexpr const char* entry_real_descriptor = "001C 002C 001R ";
inline constexpr const char* entry_pair_descriptor = "001C 002C 002I ";

constexpr int entry_text_limit = 239;  // longest text an entry holds
// Bytes of a text's value part after status and key: count byte and padding.
int padded_text_size(int length);

// The entry files (zone.inf, tool journals) that this process found damaged
// and set aside before starting a new one, in order; and back to none (tests).
const std::vector<std::string>& entry_files_set_aside();
void reset_entry_files_set_aside();
// Bytes of a value part after status and key (texts: padded_text_size).
int entry_value_size(EntryType type, int text_length);

// Copies a text into a caller's buffer of length bytes: NUL-filled, the text
// cut to length-1 characters.
void entry_copy_text(const std::string& text, char* buffer, int length);
// Blank-fills a by-reference field from position from to its end.
void entry_blank_after(char* field, int length, int from);
// The two digits of a numbered code, (code mod 100) div 10 and code mod 10.
void entry_code_digits(int code, char key[2]);

// The lock a keyed-entry file is worked under.
class EntryLock {
 public:
  virtual ~EntryLock() = default;
  virtual bool take() = 0;   // true when the lock is held afterwards
  virtual bool valid() = 0;  // still held by this process
  virtual void release() = 0;
};

// One keyed-entry file: its kinds, its shared key text, its open record file
// and the state of the current access. zone.inf and the journal are two.
class EntryFile {
 public:
  EntryFile(std::span<const EntryKind> kinds, int numbered_kind);

  // Opens for one access under the lock: update, else create; see the
  // fallbacks in entryfile.cpp. The path is set by the owner before.
  bool open(EntryLock& lock, int& err);
  // Closes, removes the file when it holds no record and nothing was put
  // (or always, with remove_file), then releases the lock.
  void close(EntryLock& lock, int& err, bool remove_file = false);
  bool is_open() const { return number_ > 0; }
  void set_path(const std::string& path) { path_ = path; }
  const std::string& path() const { return path_; }
  void forget_path() { path_.clear(); }
  void clear_put_flag() { put_ = false; }
  // Drops the open file without writing anything (its lock was lost).
  void abandon();

  int kind_of_key(const char key[2]) const;
  const EntryKind& kind(int index) const { return kinds_[index]; }
  int numbered_kind() const { return numbered_; }
  void set_shared_key(int code);
  const char* shared_key() const { return shared_key_; }
  void reset_shared_key();

  // The entry operations of one open file; errors in cursor (or return).
  int find_kind(int kind, int& cursor, int& err);
  void get(int kind, int& cursor, Entry& entry);
  void put(int kind, int& cursor, const Entry& entry, const char key[2]);
  void find_free(int kind, int need, int& cursor, bool reserve);
  void delete_kind(int& cursor, int kind);
  void next(int kind, int& cursor);
  void record_size(int& cursor, int& size);
  // Marks every record after cursor deleted, whatever it holds.
  void delete_after(int& cursor);
  // Records of the open file (in-memory mode): their count, any record
  // with the size of its value part, the status and key of one.
  int record_count();
  int read_any(int record, Entry& entry, int& value_size);
  int key_at(int record, char& status, char key[2]);
  // Replaces the open file by an empty one, under the same lock.
  void recreate(int& err);

 private:
  bool open_with_fallbacks(int& err);
  int key_kind_at(int record, char& status);

  std::span<const EntryKind> kinds_;
  int numbered_;
  char shared_key_[2] = {'0', '0'};
  int number_ = 0;  // record-file number while open
  int mode_ = 0;
  bool put_ = false;
  std::string path_;
};

}  // namespace zmt::sys
