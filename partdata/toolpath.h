// Toolpath files: a header line (tool radius, an integer, 0, 0) and one
// line per move (x, y, z and a move code), written by the numeric-layer
// writers with fixed edits, read back in free format. The move codes of the
// whole system live here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zmt::data {

// Move codes.
inline constexpr int move_rapid = -1001;
inline constexpr int move_plunge = -1002;
inline constexpr int move_cut = -1003;
inline constexpr int move_path_break = -1004;
inline constexpr int move_compensation_off = -1006;
inline constexpr int move_compensation_side2 = -1007;
inline constexpr int move_compensation_side1 = -1008;
inline constexpr int move_stock_grid = -1010;
inline constexpr int move_path_base = -2;
inline constexpr int move_polyline_end = 9999;

// Coordinates of compensation marker records (separators: system/separator.h).
inline constexpr float marker_value = 99999.99f;

// The name toolfname gives to a file of the tool ($TMP/outil<ext> for tool 0).
std::string tool_file(int tool, std::string_view extension);

// The header line of the numeric-layer writers: "(F10.2,2I10,I6)".
std::string header_line(float radius, int integer);
// A move line of the numeric-layer writers: "(3F10.3,I6)" while z is below
// the separator threshold and x, y, z > -10000, else "(3F10.2,I6)".
std::string move_line(float x, float y, float z, int code);
// Whether the numeric-layer line holds the values: every real finite and
// every field wide enough (no asterisks), so that a reader takes it back.
bool header_fits(float radius, int integer);
bool move_fits(float x, float y, float z, int code);
// The renderings of the other writers: "%10.3f%10d%10d%6d" and
// "%10.3f%10.3f%10.3f%6d" (with their line end).
std::string c_header_line(float radius, int integer);
std::string c_move_line(float x, float y, float z, int code);

// The same lines made in a buffer of their own, for writers of many lines:
// the characters that the C library gives for these formats, every real
// taken as a double, without its format parsing. A view stays valid until
// the next line is made.
class CLineBuffer {
 public:
  std::string_view header(float radius, int integer);
  std::string_view move(float x, float y, float z, int code);

 private:
  // Four fields of up to 47 characters (the widest float with 3 decimals)
  // and the line end.
  std::array<char, 4 * 48 + 2> text_{};
};

// Creates the tool's toolpath file (outil<N>.res) on the unit with its header.
void createres(int unit, int tool, int integer, float radius);
// Creates the named toolpath file on the unit (an old file is deleted first)
// and writes the header; a failure stops the run.
void crfres(int unit, std::string_view name, int integer, float radius);
// Writes one move line; a failed write stops the run.
void ecores(int unit, float x, float y, float z, int code);

// Opens the tool's toolpath file on the unit and reads its header.
void openres(int unit, int tool, int& integer, float& radius);
// Opens the named toolpath file for reading and reads its header; integer
// -1 and radius -1.0 when the file cannot be opened or its header read.
void openresf(int unit, std::string_view name, int& integer, float& radius);
// Reads the next move; end is 1 at the end of the file or on a read error.
void readmove(int unit, float& x, float& y, float& z, int& code, bool& end);

}  // namespace zmt::data
