// Shared inside the record I/O layer: the unit table, record lines of text
// units and the console, and the number parsing of input fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recio.h"

namespace zmt::platform::rio::detail {

enum class Kind { text, binary, direct };

struct Unit {
  Kind kind = Kind::text;
  std::string path;
  std::FILE* file = nullptr;
  bool read_only = false;
  bool regular_file = true;  // false for devices such as /dev/null
  bool last_was_write = false;
  // Binary units: an end mark is owed at the current end (created or written).
  bool end_mark_due = false;
  // Direct units: the record length and which records hold data.
  int record_length = 0;
  std::vector<bool> written;
};

// Process-wide state of the layer: the open units and the command line.
struct LayerState {
  std::map<int, Unit> units;
  std::vector<std::string> arguments;
  bool exit_handler_registered = false;
  std::string last_open_failure;  // why the last open that failed did
};
LayerState& state();

// The open unit of this kind; a runtime stop when it is not open or of
// another kind.
Unit& unit_of_kind(int unit, Kind kind, std::string_view operation);
// "unit 11 '/tmp/a.res'", "console", "internal file".
std::string describe_unit(int unit);

// Direction switches of a file stream. Writing a sequential unit ends the
// file at the current record; false when that fails.
bool begin_write(Unit& unit);
void begin_read(Unit& unit);

// Writes the end mark owed by a binary unit at its current position (the
// first byte too when the file is still empty); false when that fails.
bool write_end_mark(Unit& unit);

// One record of a text unit or the console, without its line end (LF or CR LF).
Io read_line(int unit, std::string& line, std::string_view operation);
Io write_line(int unit, std::string_view text, std::string_view operation);

// Numbers of input fields, blanks already removed: sign and digits; and the
// real of the F edit (without a point the value is scaled by 10^-decimals).
std::optional<std::int32_t> parse_integer(std::string_view text);
std::optional<double> parse_double(std::string_view text, int decimals);
std::optional<float> parse_float(std::string_view text, int decimals);

void clear_format_cache();

}  // namespace zmt::platform::rio::detail
