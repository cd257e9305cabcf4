/*
 * Serves the entry calls of zone.inf, and of one tool journal at a time, from a vector of slots
 * held in memory. A load opens the file's bracket, turns every record into a slot and puts a store
 * object in front of the file; gets, puts and deletes then touch the slots alone, apart from the
 * shared key kept by the file object. A flush walks the slots in record order and writes back
 * those whose state shows a change, or rebuilds the file when it was emptied. Both files run
 * through the same functions, told apart by a descriptor, and share one static state. The bracket
 * opened by the load stays open until a flush or a free ends it, so each successful load needs one
 * of them.
 */
#include "system/zonemem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "system/entrystore.h"
#include "system/files.h"
#include "system/journal.h"
#include "system/recfile.h"
#include "system/zone.h"

namespace zmt::sys {
namespace {

// Both marks are negative because a state of 0 or more is itself an entry code, the one to rewrite
// or delete at the flush.
constexpr int state_unchanged = -1;
constexpr int state_new = -2;
constexpr int free_code = -1;

struct Slot {
  int code = free_code;
  // Freeing a slot leaves its size as it is, so that a later put can tell whether its value fits
  // the record.
  int size = 0;
  int state = state_unchanged;
  // Compared with the file before a rewrite or delete in place; puts and deletes in memory leave
  // it alone.
  char loaded_status = ' ';  // what the record held at the load
  char loaded_key[2] = {'?', '?'};
  std::string value;
};

// What differs between zone.inf and the journals.
struct MemoryFile {
  std::span<const EntryKind> kinds;
  int numbered_kind;
  // A function and not a reference, so the file object is fetched at each use and not while the
  // static descriptors are being built.
  EntryFile& (*file)();
  bool (*begin)(int& err);
  void (*end)(int& err);
  bool prints_too_long;
  bool put_sets_shared_key;  // a journal put writes its digits into the record only
};

struct MemoryTable {
  // Stays on after a free, while loaded goes off: calls then still reach the copy and get
  // WF_BADMODE instead of falling through to the file.
  bool mode = false;
  bool loaded = false;
  bool changed = false;
  // Set when the whole file is deleted or no live slot is left. Later puts do not take it back:
  // the flush then recreates the file and appends whatever is live by that time.
  bool remove_at_flush = false;
  std::vector<Slot> slots;
};

struct MemoryState {
  MemoryTable zone;
  MemoryTable journal;
  // The tool whose journal the copy holds, -1 for none.
  int journal_tool = -1;
  int journal_tool_to_open = -1;  // the tool a journal bracket is begun for
};

// A function static, so it exists as soon as the store objects below bind references to its tables
// during static initialization.
MemoryState& memory_state() {
  static MemoryState state;
  return state;
}

// The descriptor's begin takes no tool, so the tool travels through journal_tool_to_open, which
// must be set before any load or flush of the journal.
bool begin_journal(int& err) { return journal_begin(memory_state().journal_tool_to_open, err); }

const MemoryFile zone_memory_file{
    zone_kinds(), zone_kind::numbered, zone_entry_file, zone_begin, zone_end, true, true};
const MemoryFile journal_memory_file{journal_kinds(),
                                     journal_kind::numbered,
                                     journal_entry_file,
                                     begin_journal,
                                     journal_end,
                                     false,
                                     false};

// The entry code of a record's key: 100 + kind for a letter key, the number
// of two digits, -1 otherwise.
int code_of_key(const MemoryFile& mf, const char key[2]) {
  if (key[0] >= '0' && key[0] <= '9' && key[1] >= '0' && key[1] <= '9')
    return (key[0] - '0') * 10 + (key[1] - '0');
  // Kinds count from 1, as in zone_kind. The numbered kind is passed over because its entries are
  // known by their digits, tested above.
  for (int k = 1; k < static_cast<int>(mf.kinds.size()); ++k) {
    if (k != mf.numbered_kind && key[0] == mf.kinds[k].key[0] && key[1] == mf.kinds[k].key[1])
      return 100 + k;
  }
  return free_code;
}

// A caller's code as slots hold it: typed kinds as they are, numbered codes
// by their two digits (the last numbered key for the numbered kind's code).
// A numbered code becomes the shared key, as in file mode.
int slot_code(const MemoryFile& mf, int code, bool sets_shared_key = true) {
  if (code > 100 && code < 100 + mf.numbered_kind) return code;
  // With zone.inf this is code 113: if the shared key is "07", the result is 7.
  if (code == 100 + mf.numbered_kind) {
    const char* key = mf.file().shared_key();
    return (key[0] - '0') * 10 + (key[1] - '0');
  }
  if (code >= 0 && sets_shared_key) mf.file().set_shared_key(code);
  // Code 207 gives 7, the same entry as code 7. A negative code can come out as -1, which is also
  // the mark of a free slot, so callers must refuse negative codes themselves.
  return code % 100;
}

// Takes a code already reduced by slot_code: 7 gives the numbered kind and 103 gives kind 3, but
// an unreduced 207 would give 107, far outside the kind table.
int kind_of_code(const MemoryFile& mf, int code) {
  return code > 100 ? code - 100 : mf.numbered_kind;
}

EntryType type_of_code(const MemoryFile& mf, int code) {
  return mf.kinds[kind_of_code(mf, code)].type;
}

void read_table(const MemoryFile& mf, MemoryTable& table, int& err) {
  // Whatever the table held is dropped here without being written, so changes worth keeping must
  // be flushed before a new load.
  table = MemoryTable{};
  mf.file().reset_shared_key();
  if (!mf.begin(err)) return;
  EntryFile& file = mf.file();
  int count = file.record_count();
  for (int n = 1; n <= count && err == 0; ++n) {
    Entry entry;
    Slot slot;
    err = file.read_any(n, entry, slot.size);
    if (err != 0) break;
    // A record with any other status keeps the free code but still gets a slot with its size: slot
    // i must stay record i, and a put may reuse the space.
    if (entry.status == ' ') slot.code = code_of_key(mf, entry.key);
    if (slot.code != free_code) slot.value = entry_value_bytes(entry, type_of_code(mf, slot.code));
    slot.loaded_status = entry.status;
    slot.loaded_key[0] = entry.key[0];
    slot.loaded_key[1] = entry.key[1];
    table.slots.push_back(std::move(slot));
  }
  if (err != 0) {
    // The end reports into a separate variable so that the read error stays the one the caller
    // sees.
    int ignored = 0;
    mf.end(ignored);
    table = MemoryTable{};
    return;
  }
  // Reached only with the bracket still open; the lock is held for as long as the copy lives.
  table.mode = table.loaded = true;
}

// The plain get ends a text with a NUL; a by-reference field needs none.
int get_code(const MemoryFile& mf, MemoryTable& table, int& cursor, int code, char* buffer,
             int length, bool by_reference = false) {
  if (!table.loaded) {  // freed: no copy to act on until the next load
    cursor = WF_BADMODE;
    return 0;
  }
  // A negative cursor, such as an error left by an earlier call, restarts the search at the first
  // slot.
  if (cursor < 0) cursor = 0;
  int total = static_cast<int>(table.slots.size());
  if (cursor >= total) {
    cursor = WF_NOREC;
    return 0;
  }
  // The search begins behind the cursor, so repeated calls walk through the entries of one code.
  // With slots 101, 7, 101 and code 101, cursor 0 becomes 1, then 3, and the next call ends with
  // WF_NOREC.
  int wanted = slot_code(mf, code);
  int n = cursor + 1;
  while (n <= total && table.slots[n - 1].code != wanted) ++n;
  // The test on code is needed as well: -1 stays -1 in slot_code and would match a free slot.
  if (n > total || code < 0) {
    cursor = WF_NOREC;
    return 0;
  }
  const Slot& slot = table.slots[n - 1];
  int size = static_cast<int>(slot.value.size());
  bool text = type_of_code(mf, wanted) == EntryType::text;
  // A plain text needs room for its NUL, so that the caller's buffer stays a text.
  if (text && !by_reference ? size >= length : size > length) {
    // A text of 10 characters needs a length of 11 in the plain form and 10 by reference. On
    // failure the cursor holds the error, so the caller loses its place in the walk.
    if (text && mf.prints_too_long)
      std::printf("(MemZone : WF_TOOLONG) nbcar = %d, chaine_len = %d\n", size, length);
    cursor = WF_TOOLONG;
    return 0;
  }
  std::memcpy(buffer, slot.value.data(), static_cast<std::size_t>(size));
  if (text && size < length) buffer[size] = '\0';
  cursor = n;
  return size;
}

// Room the value takes in a record: a text counts with its padding, the other types have a fixed
// size whatever length is passed.
int needed_size(EntryType type, int length) {
  return type == EntryType::text ? padded_text_size(length) : entry_value_size(type, 0);
}

void put_code(const MemoryFile& mf, MemoryTable& table, int& cursor, int code, const char* text,
              int length) {
  if (!table.loaded) {
    cursor = WF_BADMODE;
    return;
  }
  // Code 100 lies between the two-digit codes and the typed ones and names no kind; without this
  // test slot_code would turn it into entry 0.
  if (code == 100 || code < 0) {
    cursor = WF_BADTYPE;
    return;
  }
  int wanted = slot_code(mf, code, mf.put_sets_shared_key);
  EntryType type = type_of_code(mf, wanted);
  if (type == EntryType::text && length > entry_text_limit) {
    cursor = WF_TOOLONG;
    return;
  }
  int need = needed_size(type, length);
  // The slot keeps the text without padding, while its size counts the padding the record needs.
  // For the other types surplus bytes of the caller are left out.
  int value_size = type == EntryType::text ? length : need;
  if (type != EntryType::text && length < need) {
    cursor = WF_OVERFLOW;
    return;
  }
  int total = static_cast<int>(table.slots.size());
  int n = 0;  // the slot to rewrite; 0 appends
  // A cursor of -k asks for the k-th free slot with enough room. With free slots of sizes 4, 16
  // and 8, a need of 8 and cursor -2, the first is too small, the second counts as one, and slot 3
  // is taken. If there are too few, n stays 0 and the entry is appended.
  if (cursor < 0) {
    for (int i = 1, free_seen = 0; i <= total; ++i) {
      const Slot& s = table.slots[i - 1];
      if (s.code == free_code && s.size >= need && ++free_seen == -cursor) {
        n = i;
        break;
      }
    }
  } else if (cursor > 0 && cursor <= total) {
    // Rewrites this slot whatever code it holds, provided its record has the room. Cursor 0 or one
    // beyond the last slot appends instead.
    n = cursor;
    if (table.slots[n - 1].size < need) {
      cursor = WF_OVERFLOW;
      return;
    }
  }
  if (n == 0) {
    table.slots.push_back(Slot{});
    n = static_cast<int>(table.slots.size());
    table.slots[n - 1].state = state_new;
  }
  Slot& slot = table.slots[n - 1];
  // Having no record in the file yet, it must be appended at the flush and not rewritten in place.
  if (slot.state != state_new) slot.state = wanted;  // a new slot stays new
  slot.code = wanted;
  slot.size = need;
  slot.value.assign(text, static_cast<std::size_t>(value_size));
  table.changed = true;
  cursor = n;
}

bool has_live_slot(const MemoryTable& table) {
  for (const Slot& s : table.slots)
    if (s.code != free_code) return true;
  return false;
}

// The state takes over the code before the code is cleared, since the flush needs it to name the
// kind to delete. A new slot has nothing in the file and keeps its mark, so the flush passes over
// it.
void free_slot(Slot& slot) {
  if (slot.state != state_new) slot.state = slot.code;
  slot.code = free_code;
  slot.value.clear();
}

void delete_code(const MemoryFile& mf, MemoryTable& table, int& cursor, int code) {
  if (!table.loaded) {
    cursor = WF_BADMODE;
    return;
  }
  table.changed = true;
  if (code == -1) {
    table.slots.clear();
    // Clearing the slots loses their link to the records, so the flush can only start from an
    // empty file.
    table.remove_at_flush = true;
    cursor = 0;
    return;
  }
  int wanted = slot_code(mf, code);
  int total = static_cast<int>(table.slots.size());
  // Cursor 0 deletes every entry of the code and is no error when there is none; a positive cursor
  // deletes that one slot.
  if (cursor == 0) {
    for (Slot& s : table.slots)
      if (s.code == wanted) free_slot(s);
  } else if (cursor > total || cursor < 0) {
    cursor = WF_READERR;
    return;
  } else {
    Slot& s = table.slots[cursor - 1];
    // Deleting a slot that is already free succeeds quietly with cursor 0, but a live slot of
    // another code is refused and left untouched.
    if (s.code == free_code) {
      cursor = 0;
    } else if (s.code != wanted) {
      cursor = WF_BADTYPE;
      return;
    } else {
      free_slot(s);
    }
  }
  if (!has_live_slot(table)) table.remove_at_flush = true;
}

// Writes one slot back under the holding of the load; a record that is
// rewritten or deleted in place must still hold what was loaded from it.
int write_slot(const MemoryFile& mf, EntryFile& file, int record, const Slot& slot, bool append) {
  if (slot.state == state_new) append = true;
  // Added and deleted again before the flush: there is no record to remove.
  if (slot.code == free_code && append) return 0;
  if (!append) {
    char status, key[2];
    if (file.key_at(record, status, key) != 0) return WF_READERR;
    if (status != slot.loaded_status || key[0] != slot.loaded_key[0] ||
        key[1] != slot.loaded_key[1])
      return WF_BADTYPE;
  }
  int cursor = append ? 0 : record;
  if (slot.code == free_code) {
    // The delete call receives only the kind, so the two digits of a numbered entry have to be
    // passed through the shared key first.
    if (kind_of_code(mf, slot.state) == mf.numbered_kind) file.set_shared_key(slot.state);
    file.delete_kind(cursor, kind_of_code(mf, slot.state));
    return cursor < 0 ? cursor : 0;
  }
  int kind = kind_of_code(mf, slot.code);
  char key[2] = {mf.kinds[kind].key[0], mf.kinds[kind].key[1]};
  if (kind == mf.numbered_kind) {
    // The kind table has one key for all numbered entries; the real one is rebuilt from the code,
    // 7 giving "07" and 42 giving "42".
    key[0] = static_cast<char>('0' + slot.code / 10);
    key[1] = static_cast<char>('0' + slot.code % 10);
  }
  file.put(kind, cursor, entry_from_value(slot.value, mf.kinds[kind].type), key);
  return cursor < 0 ? cursor : 0;
}

// Does not alter the table: the caller decides whether the copy is dropped afterwards.
void flush_table(const MemoryFile& mf, MemoryTable& table, int& err) {
  err = 0;
  if (!mf.begin(err)) return;
  EntryFile& file = mf.file();
  bool append_all = table.remove_at_flush;
  // Old records vanish here, so every live slot, changed or not, has to be appended below and free
  // slots are left out.
  if (append_all) file.recreate(err);
  for (int i = 1; err == 0 && i <= static_cast<int>(table.slots.size()); ++i) {
    const Slot& slot = table.slots[i - 1];
    if (!append_all && slot.state == state_unchanged) continue;
    if (append_all && slot.code == free_code) continue;
    // The slot's position is its record number. New slots are pushed at the end and appended to
    // the file, so they do not shift the records before them.
    int result = write_slot(mf, file, i, slot, append_all);
    if (result != 0 && err == 0) err = result;
  }
  int ended = 0;
  // The bracket is ended even after a failed write, and the first error is the one reported.
  mf.end(ended);
  if (err == 0) err = ended;
}

// Load, flush and free for either file.
void flush_and_leave(const MemoryFile& mf, MemoryTable& table, int& err) {
  err = 0;
  // The flush ends the load's bracket itself; without changes it ends here.
  if (table.loaded && table.changed)
    flush_table(mf, table, err);
  else if (table.loaded)
    mf.end(err);
  // Turns the mode off as well. After a free neither branch above runs, so a flush then touches no
  // file and just leaves the mode.
  table = MemoryTable{};
}

// Drops the copy; its lock is not kept for a copy that is gone.
void free_table(const MemoryFile& mf, MemoryTable& table, int& err) {
  if (!table.loaded) {
    err = WF_BADMODE;
    return;
  }
  // The mode is left on, and unsaved changes are given up.
  table.loaded = false;
  table.changed = false;
  table.slots.clear();
  mf.end(err);
}

void print_slot(const MemoryFile& mf, int n, const Slot& slot) {
  if (slot.code == free_code) {
    if (slot.size == 0)
      std::printf("[%3d]  --  : -\n", n);
    else
      std::printf("[%3d]  --  : (%d bytes)\n", n, slot.size);
    return;
  }
  if (slot.code < 100) {
    std::printf("[%3d] '%.2d' : %s\n", n, slot.code, slot.value.c_str());
    return;
  }
  int kind = kind_of_code(mf, slot.code);
  // Keeps the index inside the kind table for a code it does not cover.
  if (kind <= 0 || kind >= static_cast<int>(mf.kinds.size())) {
    std::printf("[%3d] '%s' (%d)\n", n, "??", slot.code);
    return;
  }
  const char* key = mf.kinds[kind].key;
  Entry e = entry_from_value(slot.value, mf.kinds[kind].type);
  switch (mf.kinds[kind].type) {
    case EntryType::integer: std::printf("[%3d] '%s' : %d\n", n, key, e.ints[0]); break;
    case EntryType::real: std::printf("[%3d] '%s' : %.4f\n", n, key, e.reals[0]); break;
    case EntryType::pair: std::printf("[%3d] '%s' : %d %d\n", n, key, e.ints[0], e.ints[1]); break;
    case EntryType::text: std::printf("[%3d] '%s' : %s\n", n, key, e.text.c_str()); break;
    case EntryType::point:
      std::printf("[%3d] '%s' : type %d, X = %.4f, Y = %.4f, Zmax = %.4f, Zmin = %.4f\n", n, key,
                  e.ints[0], e.reals[0], e.reals[1], e.reals[2], e.reals[3]);
      break;
    case EntryType::none: std::printf("[%3d] '%s' (%d)\n", n, "??", slot.code); break;
  }
}

void dump_table(const MemoryFile& mf, const MemoryTable& table) {
  for (int i = 1; i <= static_cast<int>(table.slots.size()); ++i)
    print_slot(mf, i, table.slots[i - 1]);
}

// Blank filling starts behind the value, or at the first byte when no entry was found, so the
// caller never sees an old content of its field.
int by_reference_get(int got, int& cursor, char* buffer, int length) {
  entry_blank_after(buffer, length, cursor > 0 ? got : 0);
  return got;
}

// The entry calls served by a copy in memory.
class MemoryEntryStore : public EntryStore {
 public:
  MemoryEntryStore(const MemoryFile& mf, MemoryTable& table) : mf_(mf), table_(table) {}
  int get(int& cursor, int code, char* buffer, int length, bool by_reference) override {
    return get_code(mf_, table_, cursor, code, buffer, length, by_reference);
  }
  void put(int& cursor, int code, const char* value, int length) override {
    put_code(mf_, table_, cursor, code, value, length);
  }
  void erase(int& cursor, int code) override { delete_code(mf_, table_, cursor, code); }
  // Stepping is a get whose value is thrown away; only the cursor counts. The buffer holds a text
  // of the limit and its NUL, so such an entry does not stop the walk with WF_TOOLONG.
  void next(int& cursor, int code) override {
    char text[entry_text_limit + 2];
    get_code(mf_, table_, cursor, code, text, sizeof text);
  }

 private:
  const MemoryFile& mf_;
  MemoryTable& table_;
};

// The stores keep references to a descriptor and a table. The descriptors are defined earlier in
// this file and so are built first.
MemoryEntryStore zone_memory_store{zone_memory_file, memory_state().zone};
MemoryEntryStore journal_memory_store{journal_memory_file, memory_state().journal};

// The zone's calls go to the copy while the mode is on (a freed copy stays
// in force without entries until the next load or flush).
void choose_zone_store() {
  zone_use_store(memory_state().zone.mode ? &zone_memory_store : nullptr);
}

// A journal call goes to the copy when it holds the tool's journal, after the
// copy has moved to that tool.
EntryStore* journal_copy_of(int tool) {
  journal_memory_switch(tool);
  // The test for tool >= 0 matters because journal_memory_tool gives -1 for no copy, which would
  // equal a tool of -1. Null also results when the other journal could not be loaded.
  return journal_memory_tool() == tool && tool >= 0 ? &journal_memory_store : nullptr;
}

void hold_journal_of(int tool) {
  memory_state().journal_tool = tool;
  journal_use_stores(tool >= 0 ? journal_copy_of : nullptr);
}

}  // namespace

// ---- zone.inf ----

void zone_memory_read(int& err) {
  read_table(zone_memory_file, memory_state().zone, err);
  choose_zone_store();
}
void wzone_memory_load(int& err) { zone_memory_read(err); }
// Writes the changes but leaves the copy and the store in force, unlike the wzone form, which
// gives the calls back to the file.
void zone_memory_flush(int& err) { flush_table(zone_memory_file, memory_state().zone, err); }
void wzone_memory_flush(int& err) {
  flush_and_leave(zone_memory_file, memory_state().zone, err);
  choose_zone_store();
}
void wzone_memory_free(int& err) { free_table(zone_memory_file, memory_state().zone, err); }
bool zone_memory_mode() { return memory_state().zone.mode; }

int zone_memory_get_code(int& cursor, int code, char* buffer, int length) {
  return get_code(zone_memory_file, memory_state().zone, cursor, code, buffer, length);
}

int wzone_memory_get_code(int& cursor, int& code, char* buffer, int length) {
  int got = get_code(zone_memory_file, memory_state().zone, cursor, code, buffer, length, true);
  return by_reference_get(got, cursor, buffer, length);
}

void zone_memory_put_code(int& cursor, int code, const char* text, int length) {
  put_code(zone_memory_file, memory_state().zone, cursor, code, text, length);
}

void zone_memory_delete_code(int& cursor, int code) {
  delete_code(zone_memory_file, memory_state().zone, cursor, code);
}

void zone_dump() {
  const MemoryTable& table = memory_state().zone;
  std::printf("\nzone.inf : %d records\n\n", static_cast<int>(table.slots.size()));
  dump_table(zone_memory_file, table);
}

// ---- journals ----

void journal_memory_read(int tool, int& err) {
  memory_state().journal_tool_to_open = tool;
  read_table(journal_memory_file, memory_state().journal, err);
  // A failed load leaves the mode off, and the journal calls go back to the files.
  hold_journal_of(memory_state().journal.mode ? tool : -1);
}

void wjournal_memory_load(int& tool, int& err) { journal_memory_read(tool, err); }

void journal_memory_flush(int& err) {
  // The flush opens its bracket by this field, which may still name the tool of an earlier failed
  // load.
  memory_state().journal_tool_to_open = memory_state().journal_tool;
  flush_table(journal_memory_file, memory_state().journal, err);
}

void wjournal_memory_flush(int& err) {
  memory_state().journal_tool_to_open = memory_state().journal_tool;
  flush_and_leave(journal_memory_file, memory_state().journal, err);
  hold_journal_of(-1);
}

void wjournal_memory_free(int& err) {
  free_table(journal_memory_file, memory_state().journal, err);
}

// Still names the tool after a free, because the mode stays on; its calls then end in WF_BADMODE.
int journal_memory_tool() { return memory_state().journal.mode ? memory_state().journal_tool : -1; }

void journal_memory_switch(int tool) {
  MemoryState& m = memory_state();
  // Without a journal in memory there is nothing to move, so this never starts the mode by itself.
  if (m.journal_tool == tool || m.journal_tool < 0) return;
  int err = 0;
  // Flushing has to come before the read below, which discards the table.
  if (m.journal.mode)
    wjournal_memory_flush(err);
  else
    m.journal = MemoryTable{};
  journal_memory_read(tool, err);
}

int journal_memory_get_code(int& cursor, int code, char* buffer, int length) {
  return get_code(journal_memory_file, memory_state().journal, cursor, code, buffer, length);
}

int wjournal_memory_get_code(int& tool, int& cursor, int& code, char* buffer, int length) {
  journal_memory_switch(tool);
  int got =
      get_code(journal_memory_file, memory_state().journal, cursor, code, buffer, length, true);
  return by_reference_get(got, cursor, buffer, length);
}

void journal_memory_put_code(int& cursor, int code, const char* text, int length) {
  put_code(journal_memory_file, memory_state().journal, cursor, code, text, length);
}

void journal_memory_delete_code(int& cursor, int code) {
  delete_code(journal_memory_file, memory_state().journal, cursor, code);
}

void journal_dump() {
  const MemoryState& m = memory_state();
  std::printf("\n%s : %d records\n\n", tool_file_name(m.journal_tool, ".inf").c_str(),
              static_cast<int>(m.journal.slots.size()));
  dump_table(journal_memory_file, m.journal);
}

void zone_memory_reset() {
  // Assigned in place, so the references in the two stores stay valid. Nothing is written and no
  // bracket is ended here.
  memory_state() = MemoryState{};
  choose_zone_store();
  hold_journal_of(-1);
}

}  // namespace zmt::sys
