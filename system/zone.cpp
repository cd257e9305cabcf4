/*
 * Keeps typed values in zone.inf, guarded by the lock file zone.lck. The get, put, delete and next
 * calls pass a cursor and a code to zone_store, which yields the store set by zone_use_store or
 * else the file store. The file store reaches the file through ZoneOpener, so an access opens and
 * closes it by itself unless zone_begin has set the bracket; then the file stays open until
 * zone_end. All of this shares one ZoneState, and zone_release, registered as an exit handler,
 * ends an open bracket and gives up the lock.
 */
#include "system/zone.h"

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "system/expand.h"
#include "system/lockfile.h"

namespace zmt::sys {
namespace {

constexpr std::size_t path_room = 4096;  // zone paths are never cut

// The row number is the kind, and the store sees it as 100 plus that row: kind 5 is CN, an
// integer, under code 105. Moving a row therefore changes the type and code its kind stands for.
constexpr EntryKind zone_kind_table[] = {
    {"??", "", EntryType::none},
    {"PJ", entry_text_descriptor, EntryType::text},
    {"PG", entry_text_descriptor, EntryType::text},
    {"CM", entry_text_descriptor, EntryType::text},
    {"SU", entry_text_descriptor, EntryType::text},
    {"CN", entry_int_descriptor, EntryType::integer},
    {"EC", entry_real_descriptor, EntryType::real},
    {"TB", entry_int_descriptor, EntryType::integer},
    {"GE", entry_text_descriptor, EntryType::text},
    {"CB", entry_pair_descriptor, EntryType::pair},
    {"RE", entry_pair_descriptor, EntryType::pair},
    {"DS", entry_int_descriptor, EntryType::integer},
    {"CH", entry_int_descriptor, EntryType::integer},
    {"00", entry_text_descriptor, EntryType::text},
};

// Keeps the stamp from lock_acquire so that valid can check that the lock is still the one taken
// here. A release without a held lock does nothing, so it may be repeated. It acts on path_ as it
// stands, so the path must stay the same from take to release.
class ZoneLock : public EntryLock {
 public:
  bool take() override {
    int result = 0;
    stamp_ = lock_acquire(path_, result);
    // A lock taken over from a stale holder counts as held, just like a free one.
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
  void forget() {
    held_ = false;
    stamp_ = 0;
  }

 private:
  std::string path_;
  std::int64_t stamp_ = 0;
  bool held_ = false;
};

struct ZoneState {
  EntryFile file{zone_kind_table, zone_kind::numbered};
  ZoneLock lock;
  // While true, zone_close returns at once and the file stays open between accesses.
  bool bracket = false;
  bool exit_registered = false;
  // Decides alone whether override_directory applies, so an empty override still counts as one.
  bool overridden = false;
  std::string override_directory;
  EntryStore* store = nullptr;  // in place of the file, or null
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
  // An undefined variable is tolerated in both names. Any other error returns before either path
  // is set, so file and lock never point to different directories.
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

// Inside a bracket with a valid lock the open file is simply used again. Otherwise the names are
// worked out anew, so a changed directory takes effect at the next real open.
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

// zone.inf as the file store reaches it: one access, or the bracket's.
class ZoneOpener : public EntryOpener {
 public:
  bool open(int& err) override { return zone_open(err); }
  void close(int& err) override { zone_close(err); }
  int remove() override {
    ZoneState& z = zone_state();
    int err = 0;
    // Closes through the file itself, because zone_close does nothing inside a bracket.
    if (zone_open(err)) z.file.close(z.lock, err, true);
    return err;
  }
  EntryFile& file() override { return zone_state().file; }
};

ZoneOpener zone_opener;
FileEntryStore zone_file_store{zone_opener, {.put_sets_shared_key = true}};

EntryStore& zone_store() {
  EntryStore* store = zone_state().store;
  return store ? *store : zone_file_store;
}

// The kind must be a row of the table, 0 to 13; callers that start from a code check its range
// first.
EntryType type_of(int kind) { return zone_kind_table[kind].type; }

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
  // An override comes before ZMTZONE, and the current directory serves when neither is set. The
  // variable is read afresh on each call.
  return directory;
}

std::span<const EntryKind> zone_kinds() { return zone_kind_table; }

EntryFile& zone_entry_file() { return zone_state().file; }

int zone_key_kind(const char key[2]) { return zone_state().file.kind_of_key(key); }

// Brackets do not nest: a second begin with the file open only checks the lock again, and a single
// zone_end closes the bracket however many begins came before. When the first open fails, the
// bracket stays unset.
bool zone_begin(int& err) {
  ZoneState& z = zone_state();
  err = 0;
  if (z.bracket && z.file.is_open()) return zone_open(err);
  z.bracket = zone_open(err);
  return z.bracket;
}

bool wzone_begin(int& err) { return zone_begin(err); }

// Clears the bracket before closing, so later accesses open and close the file by themselves again
// even if this close reports an error.
void zone_end(int& err) {
  ZoneState& z = zone_state();
  err = 0;
  z.bracket = false;
  z.file.close(z.lock, err);
}

void wzone_end(int& err) { zone_end(err); }

// Runs at exit. The lock is released even without a bracket; if it is no longer held, that call
// does nothing.
void zone_release() {
  ZoneState& z = zone_state();
  int err = 0;
  if (z.bracket) zone_end(err);
  z.lock.release();
}

// Null brings back the file store. Only the pointer is kept, so the caller owns the store and must
// keep it alive while it is set.
void zone_use_store(EntryStore* store) { zone_state().store = store; }

int zone_get_string(int kind, int& cursor, char* buffer, int length) {
  return zone_store().get(cursor, 100 + kind, buffer, length, false);
}

void zone_put_string(int kind, int& cursor, const char* text, int length) {
  zone_store().put(cursor, 100 + kind, text, length);
}

// The value is written only when the cursor comes back above 0, so a caller can preset a default
// and test the cursor for success.
void zone_get_int(int kind, int& cursor, std::int32_t& value) {
  Entry entry = get_binary_entry(zone_store(), cursor, 100 + kind, type_of(kind));
  if (cursor > 0) value = entry.ints[0];
}

void zone_put_int(int kind, int& cursor, std::int32_t value) {
  Entry entry;
  entry.ints[0] = value;
  put_binary_entry(zone_store(), cursor, 100 + kind, type_of(kind), entry);
}

void zone_get_real(int kind, int& cursor, float& value) {
  Entry entry = get_binary_entry(zone_store(), cursor, 100 + kind, type_of(kind));
  if (cursor > 0) value = entry.reals[0];
}

void zone_put_real(int kind, int& cursor, float value) {
  Entry entry;
  entry.reals[0] = value;
  put_binary_entry(zone_store(), cursor, 100 + kind, type_of(kind), entry);
}

// Sets both numbers or neither, by the same cursor rule as zone_get_int.
void zone_get_pair(int kind, int& cursor, std::int32_t& first, std::int32_t& second) {
  Entry entry = get_binary_entry(zone_store(), cursor, 100 + kind, type_of(kind));
  if (cursor <= 0) return;
  first = entry.ints[0];
  second = entry.ints[1];
}

void zone_put_pair(int kind, int& cursor, std::int32_t first, std::int32_t second) {
  Entry entry;
  entry.ints[0] = first;
  entry.ints[1] = second;
  put_binary_entry(zone_store(), cursor, 100 + kind, type_of(kind), entry);
}

void zone_delete_kind(int& cursor, int kind) { zone_store().erase(cursor, 100 + kind); }

void wzone_get_text(int kind, int& cursor, char* field, int length) {
  int code = 100 + kind;
  wzone_get_code(cursor, code, field, length);
}

void wzone_put_text(int kind, int& cursor, const char* field, int length) {
  zone_put_string(kind, cursor, field, length);
}

int zone_get_code(int& cursor, int code, char* buffer, int length) {
  return zone_store().get(cursor, code, buffer, length, false);
}

int wzone_get_code(int& cursor, int& code, char* buffer, int length) {
  int got = zone_store().get(cursor, code, buffer, length, true);
  // A cursor of 0 or less means nothing was found, so 0 is passed as the filled length in place of
  // got; the caller still receives got itself.
  entry_blank_after(buffer, length, cursor > 0 ? got : 0);
  return got;
}

void wzone_put_code(int& cursor, int& code, const char* text, int length) {
  zone_store().put(cursor, code, text, length);
}

void zone_put_code(int& cursor, int code, const char* text) {
  // A binary value is the first bytes of the text, which may hold zeros.
  int length = static_cast<int>(std::strlen(text));
  // The range test must come before type_of, which indexes the table directly. With strlen, the
  // integer 5 stored as bytes 5, 0, 0, 0 would count as one byte, so binary kinds take their fixed
  // size instead.
  if (code > 100 && code <= 100 + zone_kind::numbered && type_of(code - 100) != EntryType::text)
    length = entry_value_size(type_of(code - 100), 0);
  wzone_put_code(cursor, code, text, length);
}

void wzone_delete_code(int& cursor, int& code) { zone_store().erase(cursor, code); }

void wzone_next_code(int& cursor, int& code) { zone_store().next(cursor, code); }

// Asks the file store directly, even when zone_use_store has set another one.
void wzone_record_size(int& cursor, int& size) {
  zone_file_store.access(cursor, [&](EntryFile& file) { file.record_size(cursor, size); });
}

// The lock must be released before the state is replaced, since the new ZoneLock knows neither
// path nor stamp. The exit flag is carried over so that the handler is not registered twice;
// directory override, bracket and store are dropped.
void zone_reset() {
  ZoneState& z = zone_state();
  z.file.abandon();
  z.lock.release();
  bool registered = z.exit_registered;
  z = ZoneState{};
  z.exit_registered = registered;
}

}  // namespace zmt::sys
