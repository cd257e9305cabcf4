// The zone information file zone.inf: short keyed entries of a whole job,
// shared by every program of the job under the lock file zone.lck. Each entry
// is one record of a sequential record file: a status byte (' ' valid, 'X'
// deleted, 'x' reserved by a put under way), a two-character key and a value
// whose type the key fixes. The keyed-entry engine here also serves the tool
// journals (journal.h).
//
// The entry cursor is the in-and-out first argument of every entry call: 0
// the first entry (get) or append (put), n after record n (get) or rewrite of
// record n (put), -k a put into a deleted record large enough from record k
// on (else append); on return the record number or a negative error code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zmt::sys {

// ---- Zone directory (shared with the tool journals) ----
void zone_set_directory(const std::string& directory);
void zone_reset_directory();
bool zone_directory_overridden();
// The override, else the process environment's ZMTZONE, else ".".
std::string zone_directory();

// ---- Keyed-entry engine ----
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

constexpr int entry_text_limit = 239;  // longest text an entry holds
// Bytes of a text's value part after status and key: count byte and padding.
int padded_text_size(int length);
// Bytes of a value part after status and key (texts: padded_text_size).
int entry_value_size(EntryType type, int text_length);

// Copies a text into a caller's buffer of length bytes: NUL-filled, the text
// cut to length-1 characters.
void entry_copy_text(const std::string& text, char* buffer, int length);
// Blank-fills a by-reference field from position from to its end.
void entry_blank_after(char* field, int length, int from);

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
  // fallbacks in zone.cpp. The path is set by the owner before.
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

// ---- Bracket and file calls ----
bool zone_begin(int& err);
bool wzone_begin(int& err);
void zone_end(int& err);
void wzone_end(int& err);
// Exit handler work: takes a bracket down, closes, releases the lock.
void zone_release();

// ---- Code-based entry calls ----
// Codes 101..113 select the kinds; any other code n >= 0 is a numbered text
// entry keyed by the two digits of n mod 100; delete also takes -1 (the file).
int zone_get_code(int& cursor, int code, char* buffer, int length);
int wzone_get_code(int& cursor, int& code, char* buffer, int length);
void zone_put_code(int& cursor, int code, const char* text);
void wzone_put_code(int& cursor, int& code, const char* text, int length);
void wzone_delete_code(int& cursor, int& code);
void wzone_next_code(int& cursor, int& code);
void wzone_record_size(int& cursor, int& size);

// ---- Kind workers ----
int zone_get_string(int kind, int& cursor, char* buffer, int length);
void zone_put_string(int kind, int& cursor, const char* text, int length);
void zone_get_int(int kind, int& cursor, std::int32_t& value);
void zone_put_int(int kind, int& cursor, std::int32_t value);
void zone_get_real(int kind, int& cursor, float& value);
void zone_put_real(int kind, int& cursor, float value);
void zone_get_pair(int kind, int& cursor, std::int32_t& first, std::int32_t& second);
void zone_put_pair(int kind, int& cursor, std::int32_t first, std::int32_t second);
void zone_delete_kind(int& cursor, int kind);
int zone_key_kind(const char key[2]);

// The keyed-entry file of zone.inf (in-memory mode).
EntryFile& zone_entry_file();

// The entry kinds of zone.inf, by index.
std::span<const EntryKind> zone_kinds();

// ---- Kind-based calls ----
namespace zone_kind {
enum : int { pj = 1, pg, cm, su, cn, ec, tb, ge, cb, re, ds, ch, numbered };
}

// Blank-padded forms of the text workers (shared by the kind-based calls).
void wzone_get_text(int kind, int& cursor, char* field, int length);
void wzone_put_text(int kind, int& cursor, const char* field, int length);

#define ZMT_ZONE_TEXT_KIND(kk)                                                          \
  inline int zone_get_##kk(int& c, char* b, int n) { return zone_get_string(zone_kind::kk, c, b, n); } \
  inline void wzone_get_##kk(int& c, char* b, int n) { wzone_get_text(zone_kind::kk, c, b, n); }      \
  inline void wzone_put_##kk(int& c, const char* t, int n) { wzone_put_text(zone_kind::kk, c, t, n); } \
  inline void zone_put_##kk(int& c, const char* t) { zone_put_string(zone_kind::kk, c, t, static_cast<int>(std::char_traits<char>::length(t))); } \
  inline void wzone_del_##kk(int& c) { zone_delete_kind(c, zone_kind::kk); }
#define ZMT_ZONE_INT_KIND(kk)                                                                  \
  inline void wzone_get_##kk(int& c, std::int32_t& v) { zone_get_int(zone_kind::kk, c, v); }    \
  inline void wzone_put_##kk(int& c, const std::int32_t& v) { zone_put_int(zone_kind::kk, c, v); } \
  inline void wzone_del_##kk(int& c) { zone_delete_kind(c, zone_kind::kk); }
#define ZMT_ZONE_PAIR_KIND(kk)                                                                   \
  inline void wzone_get_##kk(int& c, std::int32_t& a, std::int32_t& b) { zone_get_pair(zone_kind::kk, c, a, b); } \
  inline void wzone_put_##kk(int& c, const std::int32_t& a, const std::int32_t& b) { zone_put_pair(zone_kind::kk, c, a, b); } \
  inline void wzone_del_##kk(int& c) { zone_delete_kind(c, zone_kind::kk); }

ZMT_ZONE_TEXT_KIND(pj)
ZMT_ZONE_TEXT_KIND(pg)
ZMT_ZONE_TEXT_KIND(cm)
ZMT_ZONE_TEXT_KIND(su)
ZMT_ZONE_TEXT_KIND(ge)
ZMT_ZONE_INT_KIND(cn)
ZMT_ZONE_INT_KIND(tb)
ZMT_ZONE_INT_KIND(ds)
ZMT_ZONE_INT_KIND(ch)
ZMT_ZONE_PAIR_KIND(cb)
ZMT_ZONE_PAIR_KIND(re)
inline void wzone_get_ec(int& c, float& v) { zone_get_real(zone_kind::ec, c, v); }
inline void wzone_put_ec(int& c, const float& v) { zone_put_real(zone_kind::ec, c, v); }
inline void wzone_del_ec(int& c) { zone_delete_kind(c, zone_kind::ec); }

#undef ZMT_ZONE_TEXT_KIND
#undef ZMT_ZONE_INT_KIND
#undef ZMT_ZONE_PAIR_KIND

// Back to the state at start (tests): no file open, no bracket, no override.
void zone_reset();

}  // namespace zmt::sys
