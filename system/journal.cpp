/*
 * Reads and writes the entries of a tool's journal, a file in the zone directory guarded by a lock
 * file. A call picks a store: the one in memory that store_of supplies, or the file store, which
 * uses journal_opener to open the journal and close it after the access. Between journal_begin and
 * journal_end that close does nothing, so several accesses share one opening. A single EntryFile
 * serves all tools, so at most one journal is open at a time, and opening another tool's moves the
 * bracket to it. The locks taken are kept in a table of slots.
 */
#include "system/journal.h"

#include <array>
#include <cstring>

#include "platform/console.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/lockfile.h"
#include "system/recfile.h"

namespace zmt::sys {
namespace {

constexpr std::size_t path_room = 4096;  // journal paths are never cut
constexpr int slot_count = 999;
constexpr int no_tool = -1;

// The row position is the kind number that type_of uses as its index, and callers address a kind
// by the code 100 + kind. Moving a row would therefore change what existing codes mean.
constexpr EntryKind journal_kind_table[] = {
    {"??", "", EntryType::none},
    {"PP", "003C 001I 004R ", EntryType::point},
    {"IP", entry_text_descriptor, EntryType::text},
    {"ER", entry_text_descriptor, EntryType::text},
    {"CO", entry_pair_descriptor, EntryType::pair},
    {"CS", entry_pair_descriptor, EntryType::pair},
    {"CR", entry_pair_descriptor, EntryType::pair},
    {"00", entry_text_descriptor, EntryType::text},
};

// One lock of the table: the tool, its lock file and what the wait gave.
struct LockSlot {
  // A slot is free exactly when its tool is no_tool; the other fields describe a lock only while
  // the result counts as held.
  int tool = no_tool;
  std::string path;
  std::int64_t stamp = 0;
  int result = lock_failed;
  bool held() const { return result == lock_taken || result == lock_taken_after_stale; }
};

struct JournalState {
  EntryFile file{journal_kind_table, journal_kind::numbered};
  std::array<LockSlot, slot_count> slots;
  // open_tool names the journal now open in the file. bracket_tool names the one that stays open
  // between accesses, and it can stay set while the file is closed, as after journal_delete_file.
  int open_tool = no_tool;
  int bracket_tool = no_tool;
  bool exit_registered = false;
  JournalStoreOf store_of = nullptr;  // stores in place of the file, or null
};

JournalState& journal_state() {
  static JournalState* state = new JournalState;  // alive while exit handlers run
  return *state;
}

// A tool without a slot gets slot 0, which may belong to another tool, so compare the slot's tool
// before relying on its content.
LockSlot& slot_of(int tool) { return journal_state().slots[journal_lock_slot(tool)]; }

// The journal lock of one tool, through the lock table.
class JournalLock : public EntryLock {
 public:
  explicit JournalLock(int tool) : tool_(tool) {}
  bool take() override {
    journal_lock(tool_);
    return slot_of(tool_).held();
  }
  bool valid() override {
    LockSlot& slot = slot_of(tool_);
    // Having taken the lock is not enough, since another process may have taken it over meanwhile;
    // the stamp of the acquisition is checked against the lock file each time.
    return slot.tool == tool_ && slot.held() && lock_valid(slot.path, slot.stamp) == 1;
  }
  void release() override { journal_unlock(tool_); }

 private:
  int tool_;
};

void register_exit() {
  JournalState& j = journal_state();
  // Called from journal_names, which journal_lock runs before it takes a lock, so the handler is
  // in place before there is anything to release.
  if (j.exit_registered) return;
  j.exit_registered = true;
  platform::register_exit_handler(platform::ExitStage::journals, journal_release);
}

bool journal_open_file(int tool, int& err) {
  JournalState& j = journal_state();
  std::string path, lock_path;
  err = journal_names(tool, path, lock_path);
  if (err != 0) return false;
  j.file.set_path(path);
  JournalLock lock(tool);
  if (!j.file.open(lock, err)) return false;
  // Set only after a successful open, because journal_close_file takes it as the sign that there
  // is a file to close.
  j.open_tool = tool;
  return true;
}

void journal_close_file(int& err, bool always_remove = false) {
  JournalState& j = journal_state();
  if (j.open_tool == no_tool) {
    err = WF_NOTOPEN;
    return;
  }
  JournalLock lock(j.open_tool);
  j.file.close(lock, err, always_remove);
  // Cleared whatever err says, so a failed close is not tried again at exit.
  j.open_tool = no_tool;
}

// Outside a bracket this simply opens the file. Inside one, the open file is reused while it
// belongs to the same tool and its lock is still valid. In the remaining cases the journal is
// opened anew, and if that fails the bracket ends.
bool journal_open(int tool, int& err) {
  JournalState& j = journal_state();
  err = 0;
  if (j.bracket_tool != no_tool) {
    if (j.bracket_tool == tool && j.file.is_open()) {
      if (JournalLock(tool).valid()) return true;
      // The lock was lost to another process: drop the file unwritten, then
      // take the lock again and reopen.
      j.file.abandon();
      // Marked as not held so that journal_unlock only frees the slot; otherwise it would release
      // the lock file that now belongs to the other process.
      slot_of(tool).result = lock_failed;
      journal_unlock(tool);
      j.open_tool = no_tool;
    } else if (j.bracket_tool != tool) {
      journal_end(err);  // the bracket moves to this tool
    }
    j.bracket_tool = journal_open_file(tool, err) ? tool : no_tool;
    return j.bracket_tool != no_tool;
  }
  return journal_open_file(tool, err);
}

void journal_close(int& err) {
  // Inside a bracket the file stays open for the next access, and err keeps its value.
  if (journal_state().bracket_tool != no_tool) return;
  journal_close_file(err);
}

// A tool's journal as the file store reaches it: one access, or the bracket's.
class JournalOpener : public EntryOpener {
 public:
  bool open(int& err) override { return journal_open(tool, err); }
  void close(int& err) override { journal_close(err); }
  int remove() override { return journal_delete_file(tool); }
  EntryFile& file() override { return journal_state().file; }
  int tool = 0;
};

// One opener serves all tools, so its tool must be set before each use of journal_file_store. Use
// a store from journal_store at once: a later call for another tool redirects it.
JournalOpener journal_opener;
FileEntryStore journal_file_store{journal_opener,
                                  {.numbered_code_refused = true, .binary_get_needs_more = true}};

// The store of a tool's call of code: the copy in memory when one holds the
// tool's journal, else the file. Code 107 names no entry of a copy: it is
// always the file's.
EntryStore& journal_store(int tool, int code = 0) {
  JournalStoreOf store_of = journal_state().store_of;
  EntryStore* store = store_of ? store_of(tool) : nullptr;
  if (store && code != 100 + journal_kind::numbered) return *store;
  journal_opener.tool = tool;
  return journal_file_store;
}

EntryType type_of(int kind) { return journal_kind_table[kind].type; }

}  // namespace

std::span<const EntryKind> journal_kinds() { return journal_kind_table; }

EntryFile& journal_entry_file() { return journal_state().file; }

int journal_key_kind(const char key[2]) { return journal_state().file.kind_of_key(key); }

// Builds both paths and expands them; for tool 12 the lock is "outil12.lck" in the zone directory.
// An undefined name in the expansion is tolerated and reported as 0, while another error is
// returned, and one in the journal path leaves the lock path unexpanded.
int journal_names(int tool, std::string& journal, std::string& lock) {
  register_exit();
  std::string directory = zone_directory();
  journal = directory + "/" + tool_file_name(tool, ".inf");
  lock = directory + "/outil" + std::to_string(tool) + ".lck";
  int err = expand_path_string(journal, path_room);
  if (err == 0 || err == expand_undefined) err = expand_path_string(lock, path_room);
  return err == expand_undefined ? 0 : err;
}

int journal_lock_slot(int tool) {
  JournalState& j = journal_state();
  for (int s = 0; s < slot_count; ++s)
    if (j.slots[s].tool == tool) return s;
  // Also the answer when the tool has no slot, so the caller must check whose slot it is.
  return 0;
}

void journal_lock(int tool) {
  JournalState& j = journal_state();
  std::string path, lock_path;
  if (journal_names(tool, path, lock_path) != 0) return;
  int s = 0;
  while (s < slot_count && j.slots[s].tool != no_tool) ++s;
  // With every slot taken, slot 0 is reused. Its path is about to be overwritten, so a lock held
  // there is released first, while its name is still known.
  if (s == slot_count) s = 0;
  LockSlot& slot = j.slots[s];
  if (!slot.path.empty() && slot.held()) {
    int result = 0;
    lock_release(slot.path, result);
  }
  bool still_valid =
      slot.path == lock_path && slot.held() && lock_valid(lock_path, slot.stamp) == 1;
  slot.tool = tool;
  slot.path = lock_path;
  if (!still_valid) slot.stamp = lock_acquire(lock_path, slot.result);
}

void journal_unlock(int tool) {
  JournalState& j = journal_state();
  int s = journal_lock_slot(tool);
  LockSlot& slot = j.slots[s];
  // Guards against the fallback to slot 0, where the lock of another tool would be released.
  if (slot.tool != tool) return;
  if (slot.held()) {
    int result = 0;
    lock_release(slot.path, result);
  }
  slot = LockSlot{};
}

bool journal_begin(int tool, int& err) {
  JournalState& j = journal_state();
  err = 0;
  // A journal left open outside a bracket must be closed first, because the one EntryFile is about
  // to be given another path.
  if (j.bracket_tool == no_tool && j.open_tool != no_tool) journal_close_file(err);
  if (j.bracket_tool == no_tool) {
    j.bracket_tool = journal_open_file(tool, err) ? tool : no_tool;
    return j.bracket_tool != no_tool;
  }
  // Brackets do not nest: beginning again for the same tool keeps the current one, another tool
  // takes it over, and a single journal_end ends it.
  return journal_open(tool, err);
}

bool wjournal_begin(int& tool, int& err) { return journal_begin(tool, err); }

void journal_end(int& err) {
  JournalState& j = journal_state();
  err = 0;
  j.bracket_tool = no_tool;
  journal_close_file(err);  // -12 when no journal is open
}

void wjournal_end(int& err) { journal_end(err); }

void journal_release() {
  int err = 0;
  // Runs at exit, where err has no caller to go to and is dropped.
  if (journal_state().open_tool != no_tool) journal_end(err);
}

void journal_use_stores(JournalStoreOf store_of) { journal_state().store_of = store_of; }

int journal_get_text(int tool, int kind, int& cursor, char* buffer, int length) {
  return journal_store(tool).get(cursor, 100 + kind, buffer, length, false);
}

void wjournal_get_text(int tool, int kind, int& cursor, char* field, int length) {
  int code = 100 + kind;
  wjournal_get_code(tool, cursor, code, field, length);
}

void wjournal_put_text(int tool, int kind, int& cursor, const char* text, int length) {
  journal_store(tool).put(cursor, 100 + kind, text, length);
}

void wjournal_get_pair(int tool, int kind, int& cursor, std::int32_t& first, std::int32_t& second) {
  Entry entry = get_binary_entry(journal_store(tool), cursor, 100 + kind, type_of(kind));
  // A cursor of 0 or less after the get means that no entry was delivered; the caller's variables
  // then keep their values.
  if (cursor <= 0) return;
  first = entry.ints[0];
  second = entry.ints[1];
}

void wjournal_put_pair(int tool, int kind, int& cursor, std::int32_t first, std::int32_t second) {
  Entry entry;
  entry.ints[0] = first;
  entry.ints[1] = second;
  put_binary_entry(journal_store(tool), cursor, 100 + kind, type_of(kind), entry);
}

void wjournal_get_pp(int& tool, int& cursor, float& x, float& y, float& zmax, float& zmin,
                     std::int32_t& type) {
  const int kind = journal_kind::pp;
  Entry entry = get_binary_entry(journal_store(tool), cursor, 100 + kind, type_of(kind));
  if (cursor <= 0) return;
  // The order of the four reals is fixed by wjournal_put_pp; change both together.
  x = entry.reals[0];
  y = entry.reals[1];
  zmax = entry.reals[2];
  zmin = entry.reals[3];
  type = entry.ints[0];
}

void wjournal_put_pp(int& tool, int& cursor, const float& x, const float& y, const float& zmax,
                     const float& zmin, const std::int32_t& type) {
  const int kind = journal_kind::pp;
  Entry entry;
  entry.reals[0] = x;
  entry.reals[1] = y;
  entry.reals[2] = zmax;
  entry.reals[3] = zmin;
  entry.ints[0] = type;
  put_binary_entry(journal_store(tool), cursor, 100 + kind, type_of(kind), entry);
}

void wjournal_delete_kind(int tool, int kind, int& cursor) {
  journal_store(tool).erase(cursor, 100 + kind);
}

int journal_get_code(int tool, int& cursor, int code, char* buffer, int length) {
  return journal_store(tool, code).get(cursor, code, buffer, length, false);
}

int wjournal_get_code(int& tool, int& cursor, int& code, char* buffer, int length) {
  int got = journal_store(tool, code).get(cursor, code, buffer, length, true);
  // Without an entry the count passed on is 0, so that nothing left in the field passes for text
  // read.
  entry_blank_after(buffer, length, cursor > 0 ? got : 0);
  return got;
}

void wjournal_put_code(int& tool, int& cursor, int& code, const char* text, int length) {
  journal_store(tool, code).put(cursor, code, text, length);
}

void journal_put_code(int tool, int& cursor, int code, const char* text) {
  // A binary value is the first bytes of the text, which may hold zeros.
  int length = static_cast<int>(std::strlen(text));
  // The range test also keeps code - 100 a valid index of the kind table. Other codes, 107
  // included, hold text and keep the length from strlen, so the text needs a zero byte even for a
  // binary value.
  if (code > 100 && code < 100 + journal_kind::numbered && type_of(code - 100) != EntryType::text)
    length = entry_value_size(type_of(code - 100), 0);
  wjournal_put_code(tool, cursor, code, text, length);
}

void wjournal_delete_code(int& tool, int& cursor, int& code) {
  journal_store(tool, code).erase(cursor, code);
}

void wjournal_next_code(int& tool, int& cursor, int& code) {
  journal_store(tool, code).next(cursor, code);
}

void wjournal_record_size(int& tool, int& cursor, int& size) {
  // This call and journal_delete_after bypass journal_store and always work on the file, so they
  // set the opener's tool themselves.
  journal_opener.tool = tool;
  journal_file_store.access(cursor, [&](EntryFile& file) { file.record_size(cursor, size); });
}

void journal_delete_after(int tool, int& cursor) {
  journal_opener.tool = tool;
  journal_file_store.access(cursor, [&](EntryFile& file) { file.delete_after(cursor); });
}

int journal_delete_file(int tool) {
  int err = 0;
  // A bracket stays in force: its next call reopens under a fresh lock.
  if (!journal_open(tool, err)) return err;
  // Opening first means that the file is removed under its lock. The close clears open_tool but
  // not bracket_tool, which is how a bracket survives the removal.
  journal_close_file(err, true);
  return err;
}

void journal_reset() {
  JournalState& j = journal_state();
  // Abandoned rather than closed, so the open journal is dropped unwritten; then the held locks
  // are released before their slots are lost.
  j.file.abandon();
  for (LockSlot& slot : j.slots) {
    if (slot.held()) {
      int result = 0;
      lock_release(slot.path, result);
    }
  }
  bool registered = j.exit_registered;
  j = JournalState{};
  // The exit handler stays registered with the platform, so the flag must survive the reset or the
  // handler would be registered twice.
  j.exit_registered = registered;
}

}  // namespace zmt::sys
