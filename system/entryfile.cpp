/*
 * Keeps typed entries, each with a status character and a two-character key, in a sequential
 * record file guarded by a lock. EntryFile opens the file and searches it linearly by key; the
 * helpers in records turn each step into calls on the record layer, with record numbers starting
 * at 1. Deleting only overwrites the status byte, so record numbers stay stable and a later put
 * can take the slot over. Most operations share one cursor convention: it goes in as a record
 * number and comes back as the record reached or as a negative error code.
 */
#include "system/entryfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fs.h"
#include "system/profile.h"
#include "system/recfile.h"
#include "system/recformat.h"
#include "system/recstream.h"
#include "system/runmark.h"

namespace zmt::sys {
namespace {

// The record-file operations the keyed entries are built on.
namespace records {

// The error variable that the record layer keeps the address of: it must
// outlive every open file, so it is one for the process.
int& error_variable() {
  static int error = 0;
  return error;
}

// Head of a stored record without its decoded value, enough to recognise an entry, judge whether
// its slot is large enough and overwrite its status byte in place.
struct RawRecord {
  std::string descriptor;
  char status = ' ';
  char key[2] = {'?', '?'};
  int value_size = 0;  // bytes after status and key
  std::int64_t status_offset = 0;
};

// Null for a number whose file is not open, so callers need only one test.
fb_desc* open_desc(int number) {
  fb_desc* desc = fb_descriptor(number);
  return desc && desc->open ? desc : nullptr;
}

// The shared error variable is cleared first, so that a code left by an earlier operation is not
// returned as this one's. After a failure number is 0, which stands for no open file.
int open(int& number, const std::string& path, int mode) {
  int& error = error_variable();
  error = 0;
  number = 0;
  fbopens(number, path, mode, error);
  if (error != 0) number = 0;
  return error;
}

int close(int& number) {
  int result = fbclose(number);
  number = 0;
  return result;
}

// Closes without rewriting the header: the file's state is no longer ours.
void abandon(int& number) {
  // Both fields must change before fbclose: with nothing pending and the mode set to read, closing
  // has no reason to write the header back.
  if (fb_desc* desc = open_desc(number)) {
    desc->pending = false;
    desc->mode = FbMode::read;
    fbclose(number);
  }
  number = 0;
}

// A file that is not open counts 0 records, so loops up to this count simply do nothing.
int count(int number) {
  fb_desc* desc = open_desc(number);
  return desc ? desc->header.record_count : 0;
}

// No record and no byte after the header: a file that holds anything, even
// damaged, is never removed as empty.
bool holds_nothing(int number) {
  fb_desc* desc = open_desc(number);
  if (desc == nullptr || desc->header.record_count != 0) return false;
  // The header's count alone is not enough, as bytes may follow a header that says 0. A size that
  // cannot be determined counts as holding something.
  std::optional<std::int64_t> size = rec::stream_size(*desc);
  return size && *size <= fb_header_size;
}

int seek(int number, int record) {
  int& error = error_variable();
  error = 0;
  fb_seek_record(number, record, error);
  return error;
}

// Record n as it is stored: descriptor, status, key and the size of the rest.
int read_raw(int number, int record, RawRecord& raw) {
  if (int err = seek(number, record); err != 0) return err;
  fb_desc* desc = open_desc(number);
  // Taken right after the seek and before the head is read, since status_offset is measured from
  // the start of the record.
  std::int64_t start = desc->position;
  rec::RecordHead head;
  if (int err = rec::read_record_head(*desc, head); err != 0) return err;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(head.length));
  if (!rec::read(*desc, bytes.data(), bytes.size())) return WF_READERR;
  int length = rec::descriptor_length(bytes.data(), head.length);
  // After the descriptor come one separating byte, the status and two key characters, so at least
  // length + 4 bytes are needed. For a descriptor of 8 bytes in a record of 16, the status is byte
  // 9, the key bytes 10 and 11, and 16 - 8 - 4 = 4 bytes of value remain.
  if (length < 0 || length + 4 > head.length) return WF_READERR;
  raw.descriptor.assign(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::size_t>(length));
  raw.status = static_cast<char>(bytes[static_cast<std::size_t>(length) + 1]);
  raw.key[0] = static_cast<char>(bytes[static_cast<std::size_t>(length) + 2]);
  raw.key[1] = static_cast<char>(bytes[static_cast<std::size_t>(length) + 3]);
  raw.value_size = head.length - length - 4;
  // The 4 skips the length stored ahead of the record's bytes. With a descriptor of 8 bytes the
  // status lies at start + 13.
  raw.status_offset = start + 4 + length + 1;
  return 0;
}

int status_and_key(int number, int record, char& status, char key[2]) {
  RawRecord raw;
  if (int err = read_raw(number, record, raw); err != 0) return err;
  status = raw.status;
  key[0] = raw.key[0];
  key[1] = raw.key[1];
  return 0;
}

// What is written under the lock reaches the file before the lock can go.
int flushed(int number, int result) {
  // The flush is tried even after a failed operation, but the earlier error is the one reported.
  fb_desc* desc = open_desc(number);
  if (desc && std::fflush(desc->stream) != 0 && result == 0) return WF_WRITEERR;
  return result;
}

// Changes one byte of the stored record; descriptor, key and value stay, which is what lets
// find_free judge the slot later.
int mark(int number, int record, char status) {
  RawRecord raw;
  if (int err = read_raw(number, record, raw); err != 0) return err;
  fb_desc* desc = open_desc(number);
  if (!rec::seek(*desc, raw.status_offset) || !rec::write(*desc, &status, 1)) return WF_WRITEERR;
  return flushed(number, 0);
}

int value_size(int number, int record, int& size) {
  RawRecord raw;
  if (int err = read_raw(number, record, raw); err != 0) return err;
  size = raw.value_size;
  return 0;
}

int read(int number, int record, const char* descriptor, EntryType type, Entry& entry) {
  int& error = error_variable();
  std::span<char> s(&entry.status, 1), k0(&entry.key[0], 1), k1(&entry.key[1], 1);
  std::int32_t* i = entry.ints;
  float* r = entry.reals;
  switch (type) {
    case EntryType::text: {
      // Zero-filled, and entry.text is taken up to the first zero byte. Padding written by put is
      // still in it; the callers strip that.
      std::array<char, 257> text{};
      fb_read_fields(number, record, descriptor, error, s, k0, k1, std::span<char>(text));
      entry.text = text.data();
      break;
    }
    case EntryType::integer: fb_read_fields(number, record, descriptor, error, s, k0, k1, i); break;
    case EntryType::real: fb_read_fields(number, record, descriptor, error, s, k0, k1, r); break;
    case EntryType::pair:
      fb_read_fields(number, record, descriptor, error, s, k0, k1, i, i + 1);
      break;
    case EntryType::point:
      fb_read_fields(number, record, descriptor, error, s, k0, k1, i, r, r + 1, r + 2, r + 3);
      break;
    case EntryType::none: return WF_BADDESC;
  }
  return error;
}

// n > 0 rewrites record n in place, 0 appends; n receives the record written.
int write(int number, int& record, const char* descriptor, EntryType type, const Entry& entry) {
  int& error = error_variable();
  const char s[2] = {entry.status, '\0'}, k0[2] = {entry.key[0], '\0'},
             k1[2] = {entry.key[1], '\0'};
  const std::int32_t* i = entry.ints;
  const float* r = entry.reals;
  const char* c = s;  // the characters as texts of one
  const char* d = k0;
  const char* e = k1;
  switch (type) {
    case EntryType::text:
      fb_write_fields(number, record, descriptor, error, c, d, e, std::string_view(entry.text));
      break;
    case EntryType::integer: fb_write_fields(number, record, descriptor, error, c, d, e, i); break;
    case EntryType::real: fb_write_fields(number, record, descriptor, error, c, d, e, r); break;
    case EntryType::pair:
      fb_write_fields(number, record, descriptor, error, c, d, e, i, i + 1);
      break;
    case EntryType::point:
      fb_write_fields(number, record, descriptor, error, c, d, e, i, r, r + 1, r + 2, r + 3);
      break;
    case EntryType::none: return WF_BADDESC;
  }
  return flushed(number, error);
}

}  // namespace records

// 'X' is a deleted record whose slot may be reused, 'x' one that a put has reserved. Readers skip
// both, while find_free accepts only 'X'.
bool is_deleted(char status) { return status == 'X' || status == 'x'; }

// A file that an update open proved not to be a sequential record file.
bool proven_invalid(const std::string& path, int err) {
  if (err == WF_BADMAGIC) return true;
  // -13 also refuses a name too long for the record layer: no proof then.
  if (err == WF_BADMODE) return path.size() <= static_cast<std::size_t>(fb_max_name);
  // A read error may be passing, so it counts as proof only when the file is shorter than a header
  // or its records are found missing.
  if (err != WF_READERR) return false;
  auto size = platform::file_size(path);
  return (size && *size < fb_header_size) || fb_records_missing(path);
}

// The damaged files that this process has set aside.
std::vector<std::string>& set_aside_log() {
  static std::vector<std::string> paths;
  return paths;
}

// Keeps a damaged file aside before a new one takes its name, and says so:
// whatever the file held is missing from the runs that follow.
bool set_aside(const std::string& path) {
  std::string aside = path + ".bad";
  // Takes the first unused name: path.bad, then path.bad1, path.bad2 and so on, so an earlier
  // damaged file is not overwritten.
  for (int n = 1; platform::path_exists(aside); ++n) aside = path + ".bad" + std::to_string(n);
  if (!platform::rename_file(path, aside)) return false;
  errmsg("*** " + path + " is damaged: kept as " + aside + ", a new one is started");
  set_aside_log().push_back(path);
  return true;
}

}  // namespace

const std::vector<std::string>& entry_files_set_aside() { return set_aside_log(); }
void reset_entry_files_set_aside() { set_aside_log().clear(); }

// Leaves a zero-terminated text for a positive length, cut if need be: "ABCDEF" into 4 bytes gives
// "ABC" and a zero. The rest of the buffer is zeroed too.
void entry_copy_text(const std::string& text, char* buffer, int length) {
  if (length <= 0) return;
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
}

// Blanks the field from position from to its end without a terminator. A negative from blanks it
// whole; one at or past length changes nothing.
void entry_blank_after(char* field, int length, int from) {
  if (from < 0) from = 0;
  if (from < length) std::memset(field + from, ' ', static_cast<std::size_t>(length - from));
}

// Keeps the last two decimal digits: 347 gives "47" and 5 gives "05". The code must not be
// negative, or the characters would not be digits.
void entry_code_digits(int code, char key[2]) {
  key[0] = static_cast<char>('0' + (code % 100) / 10);
  key[1] = static_cast<char>('0' + code % 10);
}

// Rounds up to the next multiple of 80, plus one for the terminator: lengths 0 to 79 give 81, and
// 80 already gives 161. Rounding lets a rewritten text of similar length fit the same slot.
int padded_text_size(int length) { return (length / 80 + 1) * 80 + 1; }

// Must agree with what records::write stores for each type, because find_free compares it with the
// size of old slots. A point is one integer and four reals, hence 20.
int entry_value_size(EntryType type, int text_length) {
  switch (type) {
    case EntryType::text: return padded_text_size(text_length);
    case EntryType::integer:
    case EntryType::real: return 4;
    case EntryType::pair: return 8;
    case EntryType::point: return 20;
    case EntryType::none: break;
  }
  return 0;
}

// numbered_kind is the index of the kind whose key is shared_key_ instead of the one in the table.
// Index 0 is not searched as a kind, so 0 means that no kind is numbered.
EntryFile::EntryFile(std::span<const EntryKind> kinds, int numbered_kind)
    : kinds_(kinds), numbered_(numbered_kind) {}

// Returns 0 for a key that no kind has, which is why the table is searched from index 1. If two
// kinds have the same key, the lower index wins.
int EntryFile::kind_of_key(const char key[2]) const {
  for (int k = 1; k < static_cast<int>(kinds_.size()); ++k) {
    const char* wanted = k == numbered_ ? shared_key_ : kinds_[k].key;
    if (key[0] == wanted[0] && key[1] == wanted[1]) return k;
  }
  return 0;
}

void EntryFile::set_shared_key(int code) { entry_code_digits(code, shared_key_); }

void EntryFile::reset_shared_key() { shared_key_[0] = shared_key_[1] = '0'; }

// Tries mode 3 (update) for an existing file or mode 2 (create) for a new one, then the fallbacks;
// mode_ ends as the mode last tried. With zone_open_older set, a file is created in place of an
// existing one only if that has vanished since the check, and there is no read-only fallback.
bool EntryFile::open_with_fallbacks(int& err) {
  const bool older = profile().zone_open_older;
  bool exists = platform::path_exists(path_);
  mode_ = exists ? 3 : 2;
  err = records::open(number_, path_, mode_);
  if (err == 0) return true;
  if (mode_ == 3) {
    // An existing file is replaced only when it is proven not to be a record
    // file, and then only once it is kept aside.
    bool replace = older ? err == WF_OPENERR && !platform::path_exists(path_)
                         : proven_invalid(path_, err) && set_aside(path_);
    if (replace) {
      mode_ = 2;
      err = records::open(number_, path_, mode_);
      if (err == 0) return true;
    }
  } else {
    err = records::open(number_, path_, mode_);
    if (err == 0) return true;
  }
  if (older) return false;
  // Last resort: a file that can be neither updated nor replaced may still be readable.
  mode_ = 1;
  err = records::open(number_, path_, mode_);
  return err == 0;
}

bool EntryFile::open(EntryLock& lock, int& err) {
  err = 0;
  if (!lock.valid() && !lock.take()) {
    // Without the lock the file is only read: gets work, puts fail.
    mode_ = 1;
    err = records::open(number_, path_, mode_);
    if (err != 0) number_ = 0;
    return err == 0;
  }
  // On failure the lock is given back, so the caller holds it only together with an open file.
  if (open_with_fallbacks(err)) return true;
  number_ = 0;
  lock.release();
  return false;
}

void EntryFile::close(EntryLock& lock, int& err, bool remove_file) {
  if (is_open()) {
    // Asked before closing, because the answer needs the open descriptor.
    bool empty = records::holds_nothing(number_);
    int closed = records::close(number_);
    if (closed != 0) err = closed;
    // An empty file goes only if no put was attempted, and a failure to remove it is not reported;
    // a removal the caller asked for does report failure.
    if ((remove_file || (empty && !put_)) && lock.valid()) {
      if (!platform::remove_file(path_) && remove_file && err == 0) err = WF_WRITEERR;
    } else if (remove_file && err == 0) {
      err = WF_BADMODE;  // without the lock the file was only read: it stays
    }
  }
  number_ = 0;
  put_ = false;
  path_.clear();
  // Released last, so that the header is written and the file removed while other processes are
  // still kept out.
  lock.release();
}

// Leaves the lock, path_ and put_ as they are; close resets those.
void EntryFile::abandon() {
  if (is_open()) records::abandon(number_);
  number_ = 0;
}

// Returns the kind, 0 for a deleted record or an unknown key, or a negative error. The status is
// valid unless an error is returned.
int EntryFile::key_kind_at(int record, char& status) {
  char key[2];
  int err = records::status_and_key(number_, record, status, key);
  if (err != 0) return err;
  return is_deleted(status) ? 0 : kind_of_key(key);
}

// Starts at the record after cursor: 0 begins at record 1, and 2 at record 3. Reading past the
// last record gives the error that ends the loop, and any read error is likewise reported as
// WF_NOREC. cursor moves only on success. Kind 0 would match deleted records and unknown keys.
int EntryFile::find_kind(int kind, int& cursor, int& err) {
  for (int n = std::max(cursor, 0) + 1;; ++n) {
    char status;
    int found = key_kind_at(n, status);
    if (found < 0) break;
    if (found == kind) {
      cursor = n;
      return n;
    }
  }
  err = WF_NOREC;
  return 0;
}

void EntryFile::get(int kind, int& cursor, Entry& entry) {
  if (cursor < 0) {
    cursor = WF_NOREC;
    return;
  }
  int err = 0;
  // A positive cursor must name a reachable record, so that a bad one gives its own error instead
  // of a plain WF_NOREC from the search.
  if (cursor > 0 && (err = records::seek(number_, cursor)) != 0) {
    cursor = err;
    return;
  }
  int from = cursor;
  int n = find_kind(kind, from, err);
  if (n == 0) {
    cursor = err;
    return;
  }
  err = records::read(number_, n, kinds_[kind].descriptor, kinds_[kind].type, entry);
  // Removes the '\1' padding that put adds, so a text that itself ends in '\1' comes back shorter.
  if (err == 0) {
    while (!entry.text.empty() && entry.text.back() == '\1') entry.text.pop_back();
  }
  cursor = err != 0 ? err : n;
}

void EntryFile::put(int kind, int& cursor, const Entry& value, const char key[2]) {
  const EntryKind& k = kinds_[kind];
  // Set before any check, so that even a refused put keeps close from removing the file as empty.
  put_ = true;
  int length = static_cast<int>(value.text.size());
  if (k.type == EntryType::text && length > entry_text_limit) {
    cursor = WF_TOOLONG;
    return;
  }
  if (cursor < 0) {
    // -1 gives from = 0 and a search from record 1; -5 gives 4 and a search from record 5. If no
    // slot fits, from comes back as 0 and the entry is appended. A cursor of 0 appends directly,
    // and a positive one rewrites that record.
    int from = -cursor - 1;  // -k searches from record k on
    find_free(kind, entry_value_size(k.type, length), from, true);
    cursor = from;
  }
  Entry entry = value;
  entry.status = ' ';
  entry.key[0] = key[0];
  entry.key[1] = key[1];
  // Fills up to the padded size less its terminator: 100 characters become 160.
  if (k.type == EntryType::text) entry.text.resize(padded_text_size(length) - 1, '\1');
  int n = cursor;
  int err = records::write(number_, n, k.descriptor, k.type, entry);
  cursor = err != 0 ? err : n;
}

// A slot fits if its descriptor is the same, it is marked 'X' and its value is at least need
// bytes. cursor becomes that record, or 0 if none fits or a record cannot be read or marked. With
// reserve the slot turns to 'x', so another search does not pick it before it is written.
void EntryFile::find_free(int kind, int need, int& cursor, bool reserve) {
  int start = std::max(cursor, 0) + 1;
  cursor = 0;
  int total = records::count(number_);
  for (int n = start; n <= total; ++n) {
    records::RawRecord raw;
    if (records::read_raw(number_, n, raw) != 0) return;
    if (raw.descriptor == kinds_[kind].descriptor && raw.status == 'X' && raw.value_size >= need) {
      if (reserve && records::mark(number_, n, 'x') != 0) return;
      cursor = n;
      return;
    }
  }
}

void EntryFile::delete_kind(int& cursor, int kind) {
  const EntryKind& k = kinds_[kind];
  // strict is for a record known or claimed to be of this kind: a wrong layout or key is then an
  // error. Otherwise such a record is passed over.
  auto delete_record = [&](int n, bool strict) {
    Entry entry;
    int err = records::read(number_, n, k.descriptor, k.type, entry);
    if (err != 0) return strict || err != WF_BADDESC ? err : 0;
    if (entry.status != ' ') return 0;  // deleted already
    if (kind_of_key(entry.key) != kind) return strict ? WF_BADTYPE : 0;
    return records::mark(number_, n, 'X') != 0 ? WF_WRITEERR : 0;
  };
  if (cursor > 0) {
    int err = records::seek(number_, cursor);
    if (err == 0) err = delete_record(cursor, true);
    if (err != 0) cursor = err;
    return;
  }
  // find_kind starts after its cursor, so record 1 is handled separately and without strict, as it
  // may be of another kind. The loop then goes on from record 2.
  int err = records::seek(number_, 1);
  if (err == 0) err = delete_record(1, false);
  for (int n = 1; err == 0;) {
    int search_err = 0;
    if (find_kind(kind, n, search_err) == 0) break;
    err = delete_record(n, true);
  }
  // 0 when the whole file was gone through, otherwise the error that stopped the deletion; records
  // marked before that stay deleted.
  cursor = err;
}

// Moves to the following record of the kind without reading its value. Unlike get, it does not
// check first that the starting record exists.
void EntryFile::next(int kind, int& cursor) {
  if (cursor < 0) {
    cursor = WF_NOREC;
    return;
  }
  int err = 0;
  int from = cursor;
  int n = find_kind(kind, from, err);
  cursor = n != 0 ? n : err;
}

// A failure puts the same negative code in both arguments, so either can be tested.
void EntryFile::record_size(int& cursor, int& size) {
  int err = records::value_size(number_, cursor, size);
  if (err != 0) {
    size = err;
    cursor = err;
  }
}

// Marks every later record whatever its kind or status, so one reserved as 'x' becomes reusable
// again. A cursor of 0 or less clears the whole file; the cursor comes back as 0 on success.
void EntryFile::delete_after(int& cursor) {
  int total = records::count(number_);
  for (int n = std::max(cursor, 0) + 1; n <= total; ++n) {
    if (records::mark(number_, n, 'X') != 0) {
      cursor = WF_WRITEERR;
      return;
    }
  }
  cursor = 0;
}

int EntryFile::record_count() { return records::count(number_); }

int EntryFile::read_any(int record, Entry& entry, int& value_size) {
  records::RawRecord raw;
  int err = records::read_raw(number_, record, raw);
  if (err != 0) return err;
  // Filled in from the raw head first, so the caller gets status, key and size even when no kind
  // has this layout. Deleted records are returned too.
  value_size = raw.value_size;
  entry.status = raw.status;
  entry.key[0] = raw.key[0];
  entry.key[1] = raw.key[1];
  // The layout is chosen by descriptor and not by key, so a record whose key is unknown can still
  // be decoded.
  for (int k = 1; k < static_cast<int>(kinds_.size()); ++k) {
    if (raw.descriptor != kinds_[k].descriptor) continue;
    err = records::read(number_, record, kinds_[k].descriptor, kinds_[k].type, entry);
    while (!entry.text.empty() && entry.text.back() == '\1') entry.text.pop_back();
    return err;
  }
  return 0;  // a record of a foreign layout: its key is no entry's
}

int EntryFile::key_at(int record, char& status, char key[2]) {
  return records::status_and_key(number_, record, status, key);
}

// Starts the file afresh under the same path_, losing its entries. The lock is not touched, so the
// caller must hold it already.
void EntryFile::recreate(int& err) {
  if (is_open()) records::close(number_);
  number_ = 0;
  platform::remove_file(path_);
  mode_ = 2;
  err = records::open(number_, path_, mode_);
  if (err != 0) number_ = 0;
}

}  // namespace zmt::sys
