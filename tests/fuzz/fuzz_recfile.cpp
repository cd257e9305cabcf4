// Record files and the keyed-entry files built on them: the input (after a
// selector byte) is a sequential record file, a direct record file, zone.inf
// or a tool journal, read and changed through every kind of call.
#include <cstdint>
#include <string>

#include "system/journal.h"
#include "system/tests/rec_exercise.h"
#include "system/zone.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

// Each call takes the cursor as a variable, so it is set again by hand before the next call and no
// search starts where the former one ended.
void zone_entries() {
  int cursor = 0;
  float ec = 0;
  sys::wzone_get_ec(cursor, ec);
  cursor = 0;
  std::int32_t cn = 0;
  sys::wzone_get_cn(cursor, cn);
  char text[256];
  for (int code : {31, 32, 101, 104, 109}) {
    cursor = 0;
    sys::zone_get_code(cursor, code, text, sizeof text);
  }
  int code = 32;
  // The walk starts from cursor 0 with code 32 and ends at the break, as soon as the next-code
  // call leaves the cursor at zero or below. The size is thus asked for positive cursors only.
  for (cursor = 0; cursor >= 0;) {
    sys::wzone_next_code(cursor, code);
    if (cursor <= 0) break;
    // The size call gets a copy, so whatever it does to its argument cannot move the walk.
    int record = cursor, size = 0;
    sys::wzone_record_size(record, size);
  }
  int err = 0;
  sys::zone_begin(err);
  cursor = -1;
  sys::wzone_put_cn(cursor, 5);
  cursor = 0;
  sys::zone_put_code(cursor, 31, "     2.000   gap");
  cursor = 0;
  // The cursor starts again from 0, but code is still the walk's variable, not a fresh 32.
  sys::wzone_delete_code(cursor, code);
  sys::zone_end(err);
}

void journal_entries() {
  char text[256];
  int cursor = 0;
  sys::journal_get_code(7, cursor, 41, text, sizeof text);
  cursor = 0;
  sys::journal_get_code(7, cursor, 101, text, sizeof text);
  int tool = 7;
  int code = 41;
  // A positive cursor left by the second lookup is where the entry is put; otherwise the call gets
  // -23.
  cursor = cursor > 0 ? cursor : -23;
  sys::wjournal_put_code(tool, cursor, code, "  12.5   outil.zma", 18);
  cursor = 1;
  sys::journal_delete_after(7, cursor);
}

void reset() { fuzz::reset_system(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::clear_zone();
  static const char* layouts[] = {"3R", "12R", "15R", "1R", "2I,7R", "L,C,W,I,R,D", "6R", "3I"};
  // Byte 0 picks the kind of file and byte 1 the layout: bytes 5 and 10 give selector 1, the
  // direct file, with layout "15R". Only the direct file uses the layout, but its byte is taken
  // for each kind, so the contents start at byte 2 throughout.
  const int selector = data[0] % 4;
  const char* layout = layouts[data[1] % 8];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  fuzz::guarded(
      [&] {
        switch (selector) {
          case 0: {
            const std::string path = fuzz::scratch() + "/file.seq";
            fuzz::write_file(path, bytes);
            sys::rectest::exercise(path, true, "");
            break;
          }
          case 1: {
            const std::string path = fuzz::scratch() + "/file.dir";
            fuzz::write_file(path, bytes);
            sys::rectest::exercise(path, false, layout);
            break;
          }
          case 2:
            fuzz::write_file(fuzz::zone_dir() + "/zone.inf", bytes);
            zone_entries();
            break;
          default:
            // The 7 in the name is the tool number that journal_entries asks for.
            fuzz::write_file(fuzz::zone_dir() + "/outil7.inf", bytes);
            journal_entries();
            break;
        }
      },
      reset);
  return 0;
}
