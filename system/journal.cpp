#include "system/journal.h"

#include <array>
#include <cstring>

#include "platform/console.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/lockfile.h"
#include "system/zonemem.h"

namespace zmt::sys {
namespace {

constexpr const char* text_descriptor = "001C 002C 001S ";
constexpr const char* pair_descriptor = "001C 002C 002I ";
constexpr std::size_t path_room = 4096;  // journal paths are never cut
constexpr int slot_count = 999;
constexpr int no_tool = -1;

constexpr EntryKind journal_kind_table[] = {
    {"??", "", EntryType::none},
    {"PP", "003C 001I 004R ", EntryType::point},
    {"IP", text_descriptor, EntryType::text},
    {"ER", text_descriptor, EntryType::text},
    {"CO", pair_descriptor, EntryType::pair},
    {"CS", pair_descriptor, EntryType::pair},
    {"CR", pair_descriptor, EntryType::pair},
    {"00", text_descriptor, EntryType::text},
};

// One lock of the table: the tool, its lock file and what the wait gave.
struct LockSlot {
  int tool = no_tool;
  std::string path;
  std::int64_t stamp = 0;
  int result = lock_failed;
  bool held() const { return result == lock_taken || result == lock_taken_after_stale; }
};

struct JournalState {
  EntryFile file{journal_kind_table, journal_kind::numbered};
  std::array<LockSlot, slot_count> slots;
  int open_tool = no_tool;
  int bracket_tool = no_tool;
  bool exit_registered = false;
};

JournalState& journal_state() {
  static JournalState* state = new JournalState;  // alive while exit handlers run
  return *state;
}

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
    return slot.tool == tool_ && slot.held() && lock_valid(slot.path, slot.stamp) == 1;
  }
  void release() override { journal_unlock(tool_); }

 private:
  int tool_;
};

void register_exit() {
  JournalState& j = journal_state();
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
  j.open_tool = tool;
  return true;
}

void journal_close_file(int& err, bool always_remove = false) {
  JournalState& j = journal_state();
  if (j.open_tool == no_tool) {
    err = -12;
    return;
  }
  JournalLock lock(j.open_tool);
  j.file.close(lock, err, always_remove);
  j.open_tool = no_tool;
}

bool journal_open(int tool, int& err) {
  JournalState& j = journal_state();
  err = 0;
  if (j.bracket_tool != no_tool) {
    if (j.bracket_tool == tool && j.file.is_open()) {
      if (JournalLock(tool).valid()) return true;
      // The lock was lost to another process: drop the file unwritten, then
      // take the lock again and reopen.
      j.file.abandon();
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
  if (journal_state().bracket_tool != no_tool) return;
  journal_close_file(err);
}

// One access: open, work, close; the close's error replaces a success.
template <typename Work>
void journal_access(int tool, int& cursor, Work work) {
  int err = 0;
  if (!journal_open(tool, err)) {
    cursor = err;
    return;
  }
  work(journal_state().file);
  int closed = 0;
  journal_close(closed);
  if (cursor >= 0 && closed != 0) cursor = closed;
}

Entry journal_get_entry(int tool, int kind, int& cursor) {
  Entry entry;
  journal_access(tool, cursor, [&](EntryFile& file) { file.get(kind, cursor, entry); });
  return entry;
}

void journal_put_entry(int tool, int kind, int& cursor, const Entry& entry, const char key[2]) {
  journal_access(tool, cursor, [&](EntryFile& file) { file.put(kind, cursor, entry, key); });
}

// Kinds of the code-based calls; 107 is none of them.
int journal_kind_of_code(int code, int& cursor) {
  if (code > 100 && code < 107) return code - 100;
  if (code == 107 || code < 0) {
    cursor = code == 107 ? -31 : -13;
    return 0;
  }
  return journal_kind::numbered;
}

// Whether the tool's journal is served from memory (after moving the copy
// in memory to this tool when another one is there).
bool in_memory(int tool) {
  journal_memory_switch(tool);
  return journal_memory_tool() == tool && tool >= 0;
}

void digits_of(int code, char key[2]) {
  key[0] = static_cast<char>('0' + (code % 100) / 10);
  key[1] = static_cast<char>('0' + code % 10);
}

}  // namespace

std::span<const EntryKind> journal_kinds() { return journal_kind_table; }

EntryFile& journal_entry_file() { return journal_state().file; }

int journal_key_kind(const char key[2]) { return journal_state().file.kind_of_key(key); }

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
  return 0;
}

void journal_lock(int tool) {
  JournalState& j = journal_state();
  std::string path, lock_path;
  if (journal_names(tool, path, lock_path) != 0) return;
  int s = 0;
  while (s < slot_count && j.slots[s].tool != no_tool) ++s;
  if (s == slot_count) s = 0;
  LockSlot& slot = j.slots[s];
  if (!slot.path.empty() && slot.held()) {
    int result = 0;
    lock_release(slot.path, result);
  }
  bool still_valid = slot.path == lock_path && slot.held() && lock_valid(lock_path, slot.stamp) == 1;
  slot.tool = tool;
  slot.path = lock_path;
  if (!still_valid) slot.stamp = lock_acquire(lock_path, slot.result);
}

void journal_unlock(int tool) {
  JournalState& j = journal_state();
  int s = journal_lock_slot(tool);
  LockSlot& slot = j.slots[s];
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
  if (j.bracket_tool == no_tool && j.open_tool != no_tool) journal_close_file(err);
  if (j.bracket_tool == no_tool) {
    j.bracket_tool = journal_open_file(tool, err) ? tool : no_tool;
    return j.bracket_tool != no_tool;
  }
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
  if (journal_state().open_tool != no_tool) journal_end(err);
}

int journal_get_text(int tool, int kind, int& cursor, char* buffer, int length) {
  if (in_memory(tool)) return journal_memory_get_code(cursor, 100 + kind, buffer, length);
  if (length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
  Entry entry = journal_get_entry(tool, kind, cursor);
  if (cursor <= 0) return 0;
  entry_copy_text(entry.text, buffer, length);
  return static_cast<int>(std::strlen(buffer));
}

void wjournal_get_text(int tool, int kind, int& cursor, char* field, int length) {
  if (in_memory(tool)) {
    int code = 100 + kind;
    wjournal_memory_get_code(tool, cursor, code, field, length);
    return;
  }
  int got = journal_get_text(tool, kind, cursor, field, length);
  entry_blank_after(field, length, cursor > 0 ? got : 0);
}

void wjournal_put_text(int tool, int kind, int& cursor, const char* text, int length) {
  if (in_memory(tool)) {
    journal_memory_put_code(cursor, 100 + kind, text, length);
    return;
  }
  Entry entry;
  entry.text.assign(text, static_cast<std::size_t>(length > 0 ? length : 0));
  journal_put_entry(tool, kind, cursor, entry, journal_kind_table[kind].key);
}

void wjournal_get_pair(int tool, int kind, int& cursor, std::int32_t& first, std::int32_t& second) {
  Entry entry;
  if (in_memory(tool)) journal_memory_get_code(cursor, 100 + kind, reinterpret_cast<char*>(entry.ints), 8);
  else entry = journal_get_entry(tool, kind, cursor);
  if (cursor <= 0) return;
  first = entry.ints[0];
  second = entry.ints[1];
}

void wjournal_put_pair(int tool, int kind, int& cursor, std::int32_t first, std::int32_t second) {
  Entry entry;
  entry.ints[0] = first;
  entry.ints[1] = second;
  if (in_memory(tool)) {
    journal_memory_put_code(cursor, 100 + kind, reinterpret_cast<const char*>(entry.ints), 8);
    return;
  }
  journal_put_entry(tool, kind, cursor, entry, journal_kind_table[kind].key);
}

void wjournal_get_pp(int& tool, int& cursor, float& x, float& y, float& zmax, float& zmin,
                     std::int32_t& type) {
  Entry entry;
  if (in_memory(tool)) {
    char bytes[20];
    journal_memory_get_code(cursor, 100 + journal_kind::pp, bytes, sizeof bytes);
    std::memcpy(entry.reals, bytes, 16);
    std::memcpy(&entry.ints[0], bytes + 16, 4);
  } else {
    entry = journal_get_entry(tool, journal_kind::pp, cursor);
  }
  if (cursor <= 0) return;
  x = entry.reals[0];
  y = entry.reals[1];
  zmax = entry.reals[2];
  zmin = entry.reals[3];
  type = entry.ints[0];
}

void wjournal_put_pp(int& tool, int& cursor, const float& x, const float& y, const float& zmax,
                     const float& zmin, const std::int32_t& type) {
  Entry entry;
  entry.reals[0] = x;
  entry.reals[1] = y;
  entry.reals[2] = zmax;
  entry.reals[3] = zmin;
  entry.ints[0] = type;
  if (in_memory(tool)) {
    char bytes[20];
    std::memcpy(bytes, entry.reals, 16);
    std::memcpy(bytes + 16, &entry.ints[0], 4);
    journal_memory_put_code(cursor, 100 + journal_kind::pp, bytes, sizeof bytes);
    return;
  }
  journal_put_entry(tool, journal_kind::pp, cursor, entry, "PP");
}

void wjournal_delete_kind(int tool, int kind, int& cursor) {
  if (in_memory(tool)) {
    journal_memory_delete_code(cursor, 100 + kind);
    return;
  }
  journal_access(tool, cursor, [&](EntryFile& file) { file.delete_kind(cursor, kind); });
}

int journal_get_code(int tool, int& cursor, int code, char* buffer, int length) {
  if (in_memory(tool) && code != 107) return journal_memory_get_code(cursor, code, buffer, length);
  int kind = journal_kind_of_code(code, cursor);
  if (kind == 0) return 0;
  if (kind == journal_kind::numbered) journal_state().file.set_shared_key(code);
  EntryType type = journal_kind_table[kind].type;
  if (type == EntryType::text) return journal_get_text(tool, kind, cursor, buffer, length);
  int size = entry_value_size(type, 0);
  if (length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
  if (length <= size) {
    cursor = -32;
    return size;
  }
  Entry entry = journal_get_entry(tool, kind, cursor);
  if (cursor <= 0) return size;
  if (type == EntryType::point) {
    std::memcpy(buffer, entry.reals, 16);
    std::memcpy(buffer + 16, &entry.ints[0], 4);
  } else {
    std::memcpy(buffer, entry.ints, 8);
  }
  return size;
}

int wjournal_get_code(int& tool, int& cursor, int& code, char* buffer, int length) {
  if (in_memory(tool) && code != 107) return wjournal_memory_get_code(tool, cursor, code, buffer, length);
  int got = journal_get_code(tool, cursor, code, buffer, length);
  entry_blank_after(buffer, length, cursor > 0 ? got : 0);
  return got;
}

void wjournal_put_code(int& tool, int& cursor, int& code, const char* text, int length) {
  if (in_memory(tool) && code != 107) {
    journal_memory_put_code(cursor, code, text, length);
    return;
  }
  int kind = journal_kind_of_code(code, cursor);
  if (kind == 0) return;
  EntryType type = journal_kind_table[kind].type;
  if (type == EntryType::text) {
    char key[2];
    if (kind == journal_kind::numbered) digits_of(code, key);
    else std::memcpy(key, journal_kind_table[kind].key, 2);
    Entry entry;
    entry.text.assign(text, static_cast<std::size_t>(length > 0 ? length : 0));
    journal_put_entry(tool, kind, cursor, entry, key);
    return;
  }
  int size = entry_value_size(type, 0);
  if (length < size) {
    cursor = -32;
    return;
  }
  Entry entry;
  if (type == EntryType::point) {
    std::memcpy(entry.reals, text, 16);
    std::memcpy(&entry.ints[0], text + 16, 4);
  } else {
    std::memcpy(entry.ints, text, 8);
  }
  journal_put_entry(tool, kind, cursor, entry, journal_kind_table[kind].key);
}

void journal_put_code(int tool, int& cursor, int code, const char* text) {
  // A binary value is the first bytes of the text, which may hold zeros.
  int length = static_cast<int>(std::strlen(text));
  if (code > 100 && code < 107) {
    EntryType type = journal_kind_table[code - 100].type;
    if (type != EntryType::text) length = entry_value_size(type, 0);
  }
  wjournal_put_code(tool, cursor, code, text, length);
}

void wjournal_delete_code(int& tool, int& cursor, int& code) {
  if (in_memory(tool) && code != 107) {
    journal_memory_delete_code(cursor, code);
    return;
  }
  if (code == -1) {
    cursor = journal_delete_file(tool);
    return;
  }
  int kind = journal_kind_of_code(code, cursor);
  if (kind == 0) return;
  if (kind == journal_kind::numbered) journal_state().file.set_shared_key(code);
  wjournal_delete_kind(tool, kind, cursor);
}

void wjournal_next_code(int& tool, int& cursor, int& code) {
  if (in_memory(tool) && code != 107) {
    char text[entry_text_limit + 2];
    journal_memory_get_code(cursor, code, text, sizeof text);
    return;
  }
  int kind = code == 107 ? journal_kind::numbered : journal_kind_of_code(code, cursor);
  if (kind == 0) return;
  if (kind == journal_kind::numbered && code != 107) journal_state().file.set_shared_key(code);
  journal_access(tool, cursor, [&](EntryFile& file) { file.next(kind, cursor); });
}

void wjournal_record_size(int& tool, int& cursor, int& size) {
  journal_access(tool, cursor, [&](EntryFile& file) { file.record_size(cursor, size); });
}

void journal_delete_after(int tool, int& cursor) {
  journal_access(tool, cursor, [&](EntryFile& file) { file.delete_after(cursor); });
}

int journal_delete_file(int tool) {
  int err = 0;
  // A bracket stays in force: its next call reopens under a fresh lock.
  if (!journal_open(tool, err)) return err;
  journal_close_file(err, true);
  return err;
}

void journal_reset() {
  JournalState& j = journal_state();
  j.file.abandon();
  for (LockSlot& slot : j.slots) {
    if (slot.held()) {
      int result = 0;
      lock_release(slot.path, result);
    }
  }
  bool registered = j.exit_registered;
  j = JournalState{};
  j.exit_registered = registered;
}

}  // namespace zmt::sys
