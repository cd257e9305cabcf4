#include "system/zone.h"

#include <algorithm>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/fs.h"
#include "system/expand.h"
#include "system/lockfile.h"
#include "system/profile.h"
#include "system/recfile.h"
#include "system/recformat.h"
#include "system/recstream.h"
#include "system/runmark.h"
#include "system/zonemem.h"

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

struct RawRecord {
  std::string descriptor;
  char status = ' ';
  char key[2] = {'?', '?'};
  int value_size = 0;  // bytes after status and key
  std::int64_t status_offset = 0;
};

fb_desc* open_desc(int number) {
  fb_desc* desc = fb_descriptor(number);
  return desc && desc->open ? desc : nullptr;
}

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
  if (fb_desc* desc = open_desc(number)) {
    desc->pending = false;
    desc->mode = FbMode::read;
    fbclose(number);
  }
  number = 0;
}

int count(int number) {
  fb_desc* desc = open_desc(number);
  return desc ? desc->header.record_count : 0;
}

// No record and no byte after the header: a file that holds anything, even
// damaged, is never removed as empty.
bool holds_nothing(int number) {
  fb_desc* desc = open_desc(number);
  if (desc == nullptr || desc->header.record_count != 0) return false;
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
  std::int64_t start = desc->position;
  rec::RecordHead head;
  if (int err = rec::read_record_head(*desc, head); err != 0) return err;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(head.length));
  if (!rec::read(*desc, bytes.data(), bytes.size())) return -25;
  int length = rec::descriptor_length(bytes.data(), head.length);
  if (length < 0 || length + 4 > head.length) return -25;
  raw.descriptor.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length));
  raw.status = static_cast<char>(bytes[static_cast<std::size_t>(length) + 1]);
  raw.key[0] = static_cast<char>(bytes[static_cast<std::size_t>(length) + 2]);
  raw.key[1] = static_cast<char>(bytes[static_cast<std::size_t>(length) + 3]);
  raw.value_size = head.length - length - 4;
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
  fb_desc* desc = open_desc(number);
  if (desc && std::fflush(desc->stream) != 0 && result == 0) return -26;
  return result;
}

int mark(int number, int record, char status) {
  RawRecord raw;
  if (int err = read_raw(number, record, raw); err != 0) return err;
  fb_desc* desc = open_desc(number);
  if (!rec::seek(*desc, raw.status_offset) || !rec::write(*desc, &status, 1)) return -26;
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
      std::array<char, 257> text{};
      fb_read_fields(number, record, descriptor, error, s, k0, k1, std::span<char>(text));
      entry.text = text.data();
      break;
    }
    case EntryType::integer: fb_read_fields(number, record, descriptor, error, s, k0, k1, i); break;
    case EntryType::real: fb_read_fields(number, record, descriptor, error, s, k0, k1, r); break;
    case EntryType::pair: fb_read_fields(number, record, descriptor, error, s, k0, k1, i, i + 1); break;
    case EntryType::point:
      fb_read_fields(number, record, descriptor, error, s, k0, k1, i, r, r + 1, r + 2, r + 3);
      break;
    case EntryType::none: return -31;
  }
  return error;
}

// n > 0 rewrites record n in place, 0 appends; n receives the record written.
int write(int number, int& record, const char* descriptor, EntryType type, const Entry& entry) {
  int& error = error_variable();
  const char s[2] = {entry.status, '\0'}, k0[2] = {entry.key[0], '\0'}, k1[2] = {entry.key[1], '\0'};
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
    case EntryType::pair: fb_write_fields(number, record, descriptor, error, c, d, e, i, i + 1); break;
    case EntryType::point:
      fb_write_fields(number, record, descriptor, error, c, d, e, i, r, r + 1, r + 2, r + 3);
      break;
    case EntryType::none: return -31;
  }
  return flushed(number, error);
}

}  // namespace records

constexpr const char* text_descriptor = "001C 002C 001S ";
constexpr const char* int_descriptor = "001C 002C 001I ";
constexpr const char* real_descriptor = "001C 002C 001R ";
constexpr const char* pair_descriptor = "001C 002C 002I ";
constexpr int header_size = 160;      // a record file without records
constexpr std::size_t path_room = 4096;  // zone paths are never cut

constexpr EntryKind zone_kind_table[] = {
    {"??", "", EntryType::none},
    {"PJ", text_descriptor, EntryType::text},
    {"PG", text_descriptor, EntryType::text},
    {"CM", text_descriptor, EntryType::text},
    {"SU", text_descriptor, EntryType::text},
    {"CN", int_descriptor, EntryType::integer},
    {"EC", real_descriptor, EntryType::real},
    {"TB", int_descriptor, EntryType::integer},
    {"GE", text_descriptor, EntryType::text},
    {"CB", pair_descriptor, EntryType::pair},
    {"RE", pair_descriptor, EntryType::pair},
    {"DS", int_descriptor, EntryType::integer},
    {"CH", int_descriptor, EntryType::integer},
    {"00", text_descriptor, EntryType::text},
};

bool is_deleted(char status) { return status == 'X' || status == 'x'; }

// A file that an update open proved not to be a sequential record file.
bool proven_invalid(const std::string& path, int err) {
  if (err == -27) return true;
  // -13 also refuses a name too long for the record layer: no proof then.
  if (err == -13) return path.size() <= static_cast<std::size_t>(fb_max_name);
  if (err != -25) return false;
  auto size = platform::file_size(path);
  return (size && *size < header_size) || fb_records_missing(path);
}

// Keeps a damaged file aside before a new one takes its name, and says so:
// whatever the file held is missing from the runs that follow.
bool set_aside(const std::string& path) {
  std::string aside = path + ".bad";
  for (int n = 1; platform::path_exists(aside); ++n) aside = path + ".bad" + std::to_string(n);
  if (!platform::rename_file(path, aside)) return false;
  errmsg("*** " + path + " is damaged: kept as " + aside + ", a new one is started");
  return true;
}

}  // namespace

// ---------------------------------------------------------------- engine

void entry_copy_text(const std::string& text, char* buffer, int length) {
  if (length <= 0) return;
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
}

void entry_blank_after(char* field, int length, int from) {
  if (from < 0) from = 0;
  if (from < length) std::memset(field + from, ' ', static_cast<std::size_t>(length - from));
}

int padded_text_size(int length) { return (length / 80 + 1) * 80 + 1; }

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

EntryFile::EntryFile(std::span<const EntryKind> kinds, int numbered_kind)
    : kinds_(kinds), numbered_(numbered_kind) {}

int EntryFile::kind_of_key(const char key[2]) const {
  for (int k = 1; k < static_cast<int>(kinds_.size()); ++k) {
    const char* wanted = k == numbered_ ? shared_key_ : kinds_[k].key;
    if (key[0] == wanted[0] && key[1] == wanted[1]) return k;
  }
  return 0;
}

void EntryFile::set_shared_key(int code) {
  shared_key_[0] = static_cast<char>('0' + (code % 100) / 10);
  shared_key_[1] = static_cast<char>('0' + code % 10);
}

void EntryFile::reset_shared_key() { shared_key_[0] = shared_key_[1] = '0'; }

bool EntryFile::open_with_fallbacks(int& err) {
  const bool older = profile().zone_open_older;
  bool exists = platform::path_exists(path_);
  mode_ = exists ? 3 : 2;
  err = records::open(number_, path_, mode_);
  if (err == 0) return true;
  if (mode_ == 3) {
    // An existing file is replaced only when it is proven not to be a record
    // file, and then only once it is kept aside.
    bool replace = older ? err == -21 && !platform::path_exists(path_)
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
  if (open_with_fallbacks(err)) return true;
  number_ = 0;
  lock.release();
  return false;
}

void EntryFile::close(EntryLock& lock, int& err, bool remove_file) {
  if (is_open()) {
    bool empty = records::holds_nothing(number_);
    int closed = records::close(number_);
    if (closed != 0) err = closed;
    if ((remove_file || (empty && !put_)) && lock.valid()) {
      if (!platform::remove_file(path_) && remove_file && err == 0) err = -26;
    } else if (remove_file && err == 0) {
      err = -13;  // without the lock the file was only read: it stays
    }
  }
  number_ = 0;
  put_ = false;
  path_.clear();
  lock.release();
}

void EntryFile::abandon() {
  if (is_open()) records::abandon(number_);
  number_ = 0;
}

int EntryFile::key_kind_at(int record, char& status) {
  char key[2];
  int err = records::status_and_key(number_, record, status, key);
  if (err != 0) return err;
  return is_deleted(status) ? 0 : kind_of_key(key);
}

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
  err = -23;
  return 0;
}

void EntryFile::get(int kind, int& cursor, Entry& entry) {
  if (cursor < 0) {
    cursor = -23;
    return;
  }
  int err = 0;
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
  if (err == 0) {
    while (!entry.text.empty() && entry.text.back() == '\1') entry.text.pop_back();
  }
  cursor = err != 0 ? err : n;
}

void EntryFile::put(int kind, int& cursor, const Entry& value, const char key[2]) {
  const EntryKind& k = kinds_[kind];
  put_ = true;
  int length = static_cast<int>(value.text.size());
  if (k.type == EntryType::text && length > entry_text_limit) {
    cursor = -42;
    return;
  }
  if (cursor < 0) {
    int from = -cursor - 1;  // -k searches from record k on
    find_free(kind, entry_value_size(k.type, length), from, true);
    cursor = from;
  }
  Entry entry = value;
  entry.status = ' ';
  entry.key[0] = key[0];
  entry.key[1] = key[1];
  if (k.type == EntryType::text) entry.text.resize(padded_text_size(length) - 1, '\1');
  int n = cursor;
  int err = records::write(number_, n, k.descriptor, k.type, entry);
  cursor = err != 0 ? err : n;
}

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
  auto delete_record = [&](int n, bool strict) {
    Entry entry;
    int err = records::read(number_, n, k.descriptor, k.type, entry);
    if (err != 0) return strict || err != -31 ? err : 0;
    if (entry.status != ' ') return 0;  // deleted already
    if (kind_of_key(entry.key) != kind) return strict ? -33 : 0;
    return records::mark(number_, n, 'X') != 0 ? -26 : 0;
  };
  if (cursor > 0) {
    int err = records::seek(number_, cursor);
    if (err == 0) err = delete_record(cursor, true);
    if (err != 0) cursor = err;
    return;
  }
  int err = records::seek(number_, 1);
  if (err == 0) err = delete_record(1, false);
  for (int n = 1; err == 0;) {
    int search_err = 0;
    if (find_kind(kind, n, search_err) == 0) break;
    err = delete_record(n, true);
  }
  cursor = err;
}

void EntryFile::next(int kind, int& cursor) {
  if (cursor < 0) {
    cursor = -23;
    return;
  }
  int err = 0;
  int from = cursor;
  int n = find_kind(kind, from, err);
  cursor = n != 0 ? n : err;
}

void EntryFile::record_size(int& cursor, int& size) {
  int err = records::value_size(number_, cursor, size);
  if (err != 0) {
    size = err;
    cursor = err;
  }
}

void EntryFile::delete_after(int& cursor) {
  int total = records::count(number_);
  for (int n = std::max(cursor, 0) + 1; n <= total; ++n) {
    if (records::mark(number_, n, 'X') != 0) {
      cursor = -26;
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
  value_size = raw.value_size;
  entry.status = raw.status;
  entry.key[0] = raw.key[0];
  entry.key[1] = raw.key[1];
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

void EntryFile::recreate(int& err) {
  if (is_open()) records::close(number_);
  number_ = 0;
  platform::remove_file(path_);
  mode_ = 2;
  err = records::open(number_, path_, mode_);
  if (err != 0) number_ = 0;
}

// ---------------------------------------------------------------- zone.inf

namespace {

class ZoneLock : public EntryLock {
 public:
  bool take() override {
    int result = 0;
    stamp_ = lock_acquire(path_, result);
    held_ = result == lock_taken || result == lock_taken_after_stale;
    return held_;
  }
  bool valid() override { return held_ && lock_valid(path_, stamp_) == 1; }
  void release() override {
    if (!held_) return;
    int result = 0;
    lock_release(path_, result);
    held_ = false;
    stamp_ = 0;
  }
  void set_path(const std::string& path) { path_ = path; }
  bool held() const { return held_; }
  // The lock was found lost: it is no longer ours to remove.
  void forget() { held_ = false; stamp_ = 0; }

 private:
  std::string path_;
  std::int64_t stamp_ = 0;
  bool held_ = false;
};

struct ZoneState {
  EntryFile file{zone_kind_table, zone_kind::numbered};
  ZoneLock lock;
  bool bracket = false;
  bool exit_registered = false;
  bool overridden = false;
  std::string override_directory;
};

ZoneState& zone_state() {
  static ZoneState* state = new ZoneState;  // alive while exit handlers run
  return *state;
}

// zone.inf and zone.lck in the zone directory, expanded; 0 or the code.
int zone_names() {
  ZoneState& z = zone_state();
  std::string inf = zone_directory() + "/zone.inf";
  std::string lck = zone_directory() + "/zone.lck";
  int err = expand_path_string(inf, path_room);
  if (err == 0 || err == expand_undefined) err = expand_path_string(lck, path_room);
  if (err != 0 && err != expand_undefined) return err;
  z.file.set_path(inf);
  z.lock.set_path(lck);
  if (!z.exit_registered) {
    z.exit_registered = true;
    platform::register_exit_handler(platform::ExitStage::zone, zone_release);
  }
  return 0;
}

bool zone_open(int& err) {
  ZoneState& z = zone_state();
  if (z.bracket && z.file.is_open()) {
    if (z.lock.valid()) return true;
    // The lock was lost to another process: drop the file unwritten, then
    // take the lock again and reopen.
    z.file.abandon();
    z.lock.forget();
  }
  err = zone_names();
  if (err != 0) return false;
  return z.file.open(z.lock, err);
}

void zone_close(int& err) {
  ZoneState& z = zone_state();
  if (z.bracket) return;
  z.file.close(z.lock, err);
}

// One access: open, work, close; the close's error replaces a success.
template <typename Work>
void zone_access(int& cursor, Work work) {
  int err = 0;
  if (!zone_open(err)) {
    cursor = err;
    zone_close(err);
    return;
  }
  work(zone_state().file);
  int closed = 0;
  zone_close(closed);
  if (cursor >= 0 && closed != 0) cursor = closed;
}

// A numbered code writes its digits into the shared key; the kind to use.
int zone_kind_of_code(int code) {
  if (code > 100 && code <= 113) return code - 100;
  zone_state().file.set_shared_key(code);
  return zone_kind::numbered;
}

}  // namespace

void zone_set_directory(const std::string& directory) {
  zone_state().override_directory = directory;
  zone_state().overridden = true;
}

void zone_reset_directory() {
  zone_state().override_directory.clear();
  zone_state().overridden = false;
}

bool zone_directory_overridden() { return zone_state().overridden; }

std::string zone_directory() {
  if (zone_state().overridden) return zone_state().override_directory;
  const char* zone = std::getenv("ZMTZONE");
  if (!zone) return ".";
  // Trailing blanks are no part of a directory; inner blanks are.
  std::string directory = zone;
  while (!directory.empty() && directory.back() == ' ') directory.pop_back();
  return directory;
}

std::span<const EntryKind> zone_kinds() { return zone_kind_table; }

EntryFile& zone_entry_file() { return zone_state().file; }

int zone_key_kind(const char key[2]) { return zone_state().file.kind_of_key(key); }

bool zone_begin(int& err) {
  ZoneState& z = zone_state();
  err = 0;
  if (z.bracket && z.file.is_open()) return zone_open(err);
  z.bracket = zone_open(err);
  return z.bracket;
}

bool wzone_begin(int& err) { return zone_begin(err); }

void zone_end(int& err) {
  ZoneState& z = zone_state();
  err = 0;
  z.bracket = false;
  z.file.close(z.lock, err);
}

void wzone_end(int& err) { zone_end(err); }

void zone_release() {
  ZoneState& z = zone_state();
  int err = 0;
  if (z.bracket) zone_end(err);
  z.lock.release();
}

int zone_get_string(int kind, int& cursor, char* buffer, int length) {
  if (zone_memory_mode()) return zone_memory_get_code(cursor, 100 + kind, buffer, length);
  if (length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
  Entry entry;
  zone_access(cursor, [&](EntryFile& file) { file.get(kind, cursor, entry); });
  if (cursor <= 0) return 0;
  entry_copy_text(entry.text, buffer, length);
  return static_cast<int>(std::strlen(buffer));
}

void zone_put_string(int kind, int& cursor, const char* text, int length) {
  if (zone_memory_mode()) {
    zone_memory_put_code(cursor, 100 + kind, text, length);
    return;
  }
  Entry entry;
  entry.text.assign(text, static_cast<std::size_t>(std::max(length, 0)));
  const char* key = zone_state().file.kind(kind).key;
  if (kind == zone_kind::numbered) key = zone_state().file.shared_key();
  char k[2] = {key[0], key[1]};
  zone_access(cursor, [&](EntryFile& file) { file.put(kind, cursor, entry, k); });
}

namespace {

// A binary value as the code-based calls pass it: 4 or 8 bytes.
const char* binary_bytes(const Entry& entry, EntryType type) {
  return type == EntryType::real ? reinterpret_cast<const char*>(entry.reals)
                                 : reinterpret_cast<const char*>(entry.ints);
}

void set_binary(Entry& entry, EntryType type, const char* bytes) {
  std::size_t size = static_cast<std::size_t>(entry_value_size(type, 0));
  if (type == EntryType::real) std::memcpy(entry.reals, bytes, size);
  else std::memcpy(entry.ints, bytes, size);
}

template <typename Fill>
void zone_put_binary(int kind, int& cursor, Fill fill) {
  Entry entry;
  fill(entry);
  if (zone_memory_mode()) {
    EntryType type = zone_kind_table[kind].type;
    zone_memory_put_code(cursor, 100 + kind, binary_bytes(entry, type), entry_value_size(type, 0));
    return;
  }
  const char* key = zone_state().file.kind(kind).key;
  char k[2] = {key[0], key[1]};
  zone_access(cursor, [&](EntryFile& file) { file.put(kind, cursor, entry, k); });
}

Entry zone_get_entry(int kind, int& cursor) {
  Entry entry;
  if (zone_memory_mode()) {
    EntryType type = zone_kind_table[kind].type;
    char bytes[8] = {};
    zone_memory_get_code(cursor, 100 + kind, bytes, sizeof bytes);
    set_binary(entry, type, bytes);
    return entry;
  }
  zone_access(cursor, [&](EntryFile& file) { file.get(kind, cursor, entry); });
  return entry;
}

}  // namespace

void zone_get_int(int kind, int& cursor, std::int32_t& value) {
  Entry entry = zone_get_entry(kind, cursor);
  if (cursor > 0) value = entry.ints[0];
}

void zone_put_int(int kind, int& cursor, std::int32_t value) {
  zone_put_binary(kind, cursor, [&](Entry& e) { e.ints[0] = value; });
}

void zone_get_real(int kind, int& cursor, float& value) {
  Entry entry = zone_get_entry(kind, cursor);
  if (cursor > 0) value = entry.reals[0];
}

void zone_put_real(int kind, int& cursor, float value) {
  zone_put_binary(kind, cursor, [&](Entry& e) { e.reals[0] = value; });
}

void zone_get_pair(int kind, int& cursor, std::int32_t& first, std::int32_t& second) {
  Entry entry = zone_get_entry(kind, cursor);
  if (cursor <= 0) return;
  first = entry.ints[0];
  second = entry.ints[1];
}

void zone_put_pair(int kind, int& cursor, std::int32_t first, std::int32_t second) {
  zone_put_binary(kind, cursor, [&](Entry& e) {
    e.ints[0] = first;
    e.ints[1] = second;
  });
}

void zone_delete_kind(int& cursor, int kind) {
  if (zone_memory_mode()) {
    zone_memory_delete_code(cursor, 100 + kind);
    return;
  }
  zone_access(cursor, [&](EntryFile& file) { file.delete_kind(cursor, kind); });
}

void wzone_get_text(int kind, int& cursor, char* field, int length) {
  if (zone_memory_mode()) {
    int code = 100 + kind;
    wzone_memory_get_code(cursor, code, field, length);
    return;
  }
  int got = zone_get_string(kind, cursor, field, length);
  entry_blank_after(field, length, cursor > 0 ? got : 0);
}

void wzone_put_text(int kind, int& cursor, const char* field, int length) {
  zone_put_string(kind, cursor, field, length);
}

int zone_get_code(int& cursor, int code, char* buffer, int length) {
  if (zone_memory_mode()) return zone_memory_get_code(cursor, code, buffer, length);
  if (code < 0) {
    cursor = -13;
    return 0;
  }
  int kind = zone_kind_of_code(code);
  EntryType type = zone_kind_table[kind].type;
  if (type == EntryType::text) return zone_get_string(kind, cursor, buffer, length);
  int size = entry_value_size(type, 0);
  if (length < size) {
    cursor = -32;
    return size;
  }
  Entry entry = zone_get_entry(kind, cursor);
  if (cursor > 0) {
    std::memcpy(buffer, binary_bytes(entry, type), static_cast<std::size_t>(size));
  }
  return size;
}

int wzone_get_code(int& cursor, int& code, char* buffer, int length) {
  if (zone_memory_mode()) return wzone_memory_get_code(cursor, code, buffer, length);
  int got = zone_get_code(cursor, code, buffer, length);
  entry_blank_after(buffer, length, cursor > 0 ? got : 0);
  return got;
}

void wzone_put_code(int& cursor, int& code, const char* text, int length) {
  if (zone_memory_mode()) {
    zone_memory_put_code(cursor, code, text, length);
    return;
  }
  if (code < 0) {
    cursor = -13;
    return;
  }
  int kind = zone_kind_of_code(code);
  EntryType type = zone_kind_table[kind].type;
  if (type == EntryType::text) {
    zone_put_string(kind, cursor, text, length);
    return;
  }
  int size = entry_value_size(type, 0);
  if (length < size) {
    cursor = -32;
    return;
  }
  zone_put_binary(kind, cursor, [&](Entry& e) { set_binary(e, type, text); });
}

void zone_put_code(int& cursor, int code, const char* text) {
  // A binary value is the first bytes of the text, which may hold zeros.
  int length = static_cast<int>(std::strlen(text));
  if (code > 100 && code <= 113) {
    EntryType type = zone_kind_table[code - 100].type;
    if (type != EntryType::text) length = entry_value_size(type, 0);
  }
  wzone_put_code(cursor, code, text, length);
}

void wzone_delete_code(int& cursor, int& code) {
  ZoneState& z = zone_state();
  if (zone_memory_mode()) {
    zone_memory_delete_code(cursor, code);
    return;
  }
  if (code == -1) {
    int err = 0;
    if (zone_open(err)) z.file.close(z.lock, err, true);
    cursor = err;
    return;
  }
  if (code < 0) {
    cursor = -13;
    return;
  }
  zone_delete_kind(cursor, zone_kind_of_code(code));
}

void wzone_next_code(int& cursor, int& code) {
  if (zone_memory_mode()) {
    char text[entry_text_limit + 2];
    zone_memory_get_code(cursor, code, text, sizeof text);
    return;
  }
  if (code < 0) {
    cursor = -13;
    return;
  }
  int kind = zone_kind_of_code(code);
  zone_access(cursor, [&](EntryFile& file) { file.next(kind, cursor); });
}

void wzone_record_size(int& cursor, int& size) {
  zone_access(cursor, [&](EntryFile& file) { file.record_size(cursor, size); });
}

void zone_reset() {
  ZoneState& z = zone_state();
  z.file.abandon();
  z.lock.release();
  bool registered = z.exit_registered;
  z = ZoneState{};
  z.exit_registered = registered;
}

}  // namespace zmt::sys
