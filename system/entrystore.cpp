/*
 * Serves the keyed-entry calls straight from the record file and turns entries into raw value
 * bytes and back. A call first maps its code to a kind and, for a numbered code, may change the
 * file's shared key, which outlasts the call. Argument checks follow, and only then does one open,
 * work and close cycle run through access. The cursor carries the position in and the record
 * number or error out, so it alone tells whether a call succeeded.
 */
#include "system/entrystore.h"

#include <algorithm>
#include <cstring>

#include "system/recfile.h"

namespace zmt::sys {
namespace {

// Room for any binary value, beyond the longest: the journals' get asks for
// a buffer longer than the value.
constexpr int binary_room = 24;

}  // namespace

// Numbers are copied as they lie in memory, in the machine's own byte order. A point gives 20
// bytes: four reals, then its type.
std::string entry_value_bytes(const Entry& entry, EntryType type) {
  auto bytes = [](const void* p, std::size_t n) {
    return std::string(static_cast<const char*>(p), n);
  };
  switch (type) {
    case EntryType::text: return entry.text;
    case EntryType::integer: return bytes(entry.ints, 4);
    case EntryType::real: return bytes(entry.reals, 4);
    case EntryType::pair: return bytes(entry.ints, 8);
    case EntryType::point: return bytes(entry.reals, 16) + bytes(entry.ints, 4);
    case EntryType::none: break;
  }
  return {};
}

Entry entry_from_value(std::string_view value, EntryType type) {
  Entry entry;
  auto copy = [&](void* to, std::size_t from, std::size_t n) {
    // The size test keeps the subtraction from wrapping below zero. A short value fills what it
    // can and the rest stays zero: 18 bytes for a point give all four reals and two bytes of its
    // type.
    if (value.size() > from) std::memcpy(to, value.data() + from, std::min(n, value.size() - from));
  };
  switch (type) {
    case EntryType::text: entry.text = value; break;
    case EntryType::integer: copy(entry.ints, 0, 4); break;
    case EntryType::pair: copy(entry.ints, 0, 8); break;
    case EntryType::real: copy(entry.reals, 0, 4); break;
    case EntryType::point:
      copy(entry.reals, 0, 16);
      copy(entry.ints, 16, 4);
      break;
    case EntryType::none: break;
  }
  return entry;
}

Entry get_binary_entry(EntryStore& store, int& cursor, int code, EntryType type) {
  char bytes[binary_room] = {};
  // The room of 24 exceeds the longest binary value, 20 bytes, so a store that wants a longer
  // buffer accepts it too.
  store.get(cursor, code, bytes, binary_room, false);
  std::size_t size = static_cast<std::size_t>(entry_value_size(type, 0));
  return entry_from_value(std::string_view(bytes, size), type);
}

void put_binary_entry(EntryStore& store, int& cursor, int code, EntryType type,
                      const Entry& entry) {
  std::string bytes = entry_value_bytes(entry, type);
  store.put(cursor, code, bytes.data(), static_cast<int>(bytes.size()));
}

void FileEntryStore::access(int& cursor, const std::function<void(EntryFile&)>& work) {
  int err = 0;
  if (!opener_.open(err)) {
    cursor = err;
    int ignored = 0;
    opener_.close(ignored);
    return;
  }
  work(opener_.file());
  int closed = 0;
  opener_.close(closed);
  // An error from the work is kept over one from the close; a record number gives way to the close
  // error.
  if (cursor >= 0 && closed != 0) cursor = closed;
}

// With numbered kind 7, code 103 gives kind 3, while 107, 42 and 142 all give kind 7. Kind 0 can
// mark refusal because the lowest direct code, 101, gives 1.
int FileEntryStore::kind_of_code(int code, int& cursor, bool for_next) {
  const int numbered = opener_.file().numbered_kind();
  const int numbered_code = 100 + numbered;
  if (code > 100 && code < numbered_code) return code - 100;
  if (code == numbered_code) {
    if (rules_.numbered_code_refused && !for_next) {
      cursor = WF_BADDESC;
      return 0;
    }
    return numbered;
  }
  if (code < 0) {
    cursor = WF_BADMODE;
    return 0;
  }
  return numbered;
}

void FileEntryStore::share_numbered_key(int kind, int code) {
  EntryFile& file = opener_.file();
  // The kind's own code leaves the key of an earlier call in force.
  if (kind == file.numbered_kind() && code != 100 + kind) file.set_shared_key(code);
}

int FileEntryStore::get_text(int kind, int& cursor, char* buffer, int length) {
  if (length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
  Entry entry;
  access(cursor, [&](EntryFile& file) { file.get(kind, cursor, entry); });
  if (cursor <= 0) return 0;
  entry_copy_text(entry.text, buffer, length);
  // Counts the text after cutting: 12 characters in a buffer of 10 give 9.
  return static_cast<int>(std::strlen(buffer));
}

// The file cuts a text to the buffer, whatever kind of buffer it is.
int FileEntryStore::get(int& cursor, int code, char* buffer, int length, bool /*by_reference*/) {
  int kind = kind_of_code(code, cursor, false);
  if (kind == 0) return 0;
  share_numbered_key(kind, code);
  EntryType type = opener_.file().kind(kind).type;
  if (type == EntryType::text) return get_text(kind, cursor, buffer, length);
  int size = entry_value_size(type, 0);
  if (rules_.binary_get_needs_more && length > 0)
    std::memset(buffer, 0, static_cast<std::size_t>(length));
  // For an 8-byte pair, a buffer of 8 passes under one rule and needs 9 under the other. The file
  // is not opened on refusal.
  if (rules_.binary_get_needs_more ? length <= size : length < size) {
    cursor = WF_OVERFLOW;
    return size;
  }
  Entry entry;
  access(cursor, [&](EntryFile& file) { file.get(kind, cursor, entry); });
  if (cursor > 0)
    std::memcpy(buffer, entry_value_bytes(entry, type).data(), static_cast<std::size_t>(size));
  // The size comes back even when the access failed.
  return size;
}

void FileEntryStore::put(int& cursor, int code, const char* value, int length) {
  int kind = kind_of_code(code, cursor, false);
  if (kind == 0) return;
  EntryFile& file = opener_.file();
  const EntryKind& k = file.kind(kind);
  char key[2] = {k.key[0], k.key[1]};
  if (kind == file.numbered_kind()) {
    if (code == 100 + kind) {
      std::memcpy(key, file.shared_key(), 2);
    } else {
      // Codes 42 and 142 both write the key "42".
      entry_code_digits(code, key);
      if (rules_.put_sets_shared_key) file.set_shared_key(code);
    }
  }
  Entry entry;
  if (k.type == EntryType::text) {
    entry.text.assign(value, static_cast<std::size_t>(std::max(length, 0)));
  } else {
    int size = entry_value_size(k.type, 0);
    // A short value is refused before the file is opened; bytes beyond the size are ignored.
    if (length < size) {
      cursor = WF_OVERFLOW;
      return;
    }
    entry = entry_from_value(std::string_view(value, static_cast<std::size_t>(size)), k.type);
  }
  access(cursor, [&](EntryFile& f) { f.put(kind, cursor, entry, key); });
}

void FileEntryStore::erase(int& cursor, int code) {
  // Must precede the code mapping, which refuses negative codes.
  if (code == -1) {
    cursor = opener_.remove();
    return;
  }
  int kind = kind_of_code(code, cursor, false);
  if (kind == 0) return;
  share_numbered_key(kind, code);
  access(cursor, [&](EntryFile& file) { file.delete_kind(cursor, kind); });
}

void FileEntryStore::next(int& cursor, int code) {
  int kind = kind_of_code(code, cursor, true);
  if (kind == 0) return;
  share_numbered_key(kind, code);
  access(cursor, [&](EntryFile& file) { file.next(kind, cursor); });
}

}  // namespace zmt::sys
