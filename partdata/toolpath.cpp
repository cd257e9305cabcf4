#include "partdata/toolpath.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/files.h"
#include "system/fixtext.h"
#include "system/runmark.h"
#include "system/separator.h"
#include "system/units.h"

namespace zmt::data {
namespace {

namespace rio = platform::rio;

constexpr std::string_view header_format = "(F10.2,2I10,I6)";
constexpr std::string_view fine_move_format = "(3F10.3,I6)";
constexpr std::string_view coarse_move_format = "(3F10.2,I6)";
constexpr std::size_t line_length = 36;
// Room for the found name; names are never cut to a field.
constexpr std::size_t tool_name_room = 1024;
constexpr std::size_t message_name_width = 80;

// Separators and far points do not fit 3 decimals in 10 columns.
std::string_view move_format(float x, float y, float z) {
  const bool fine = z < sys::separator_threshold && z > -10000.0f && y > -10000.0f && x > -10000.0f;
  return fine ? fine_move_format : coarse_move_format;
}

std::string formatted(std::string_view format, std::initializer_list<rio::Out> items) {
  platform::FixedText line(line_length);
  rio::write_fmt(line, format, items);
  return line.str();
}

}  // namespace

std::string tool_file(int tool, std::string_view extension) {
  std::array<char, tool_name_room> field{};
  sys::toolfname(tool, field, extension);
  return std::string(sys::significant_text(std::string_view(field.data(), field.size())));
}

std::string header_line(float radius, int integer) {
  return formatted(header_format, {radius, integer, 0, 0});
}

std::string move_line(float x, float y, float z, int code) {
  return formatted(move_format(x, y, z), {x, y, z, code});
}

namespace {

// Every value finite and its line free of the asterisks of a field too narrow.
bool holds(std::initializer_list<float> values, const std::string& line) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }) &&
         line.find('*') == std::string::npos;
}

}  // namespace

bool header_fits(float radius, int integer) {
  return holds({radius}, header_line(radius, integer));
}

bool move_fits(float x, float y, float z, int code) {
  return holds({x, y, z}, move_line(x, y, z, code));
}

std::string c_header_line(float radius, int integer) {
  return std::string(CLineBuffer().header(radius, integer));
}

std::string c_move_line(float x, float y, float z, int code) {
  return std::string(CLineBuffer().move(x, y, z, code));
}

namespace {

constexpr int coordinate_width = 10;  // "%10.3f"
constexpr int coordinate_decimals = 3;
constexpr int integer_width = 10;  // "%10d"
constexpr int code_width = 6;      // "%6d"

// Right-aligns the characters of [first, last) in a field of `width` at out.
char* put_field(char* out, const char* first, const char* last, int width) {
  const auto length = static_cast<int>(last - first);
  if (length < width) {
    std::memset(out, ' ', static_cast<std::size_t>(width - length));
    out += width - length;
  }
  std::memcpy(out, first, static_cast<std::size_t>(length));
  return out + length;
}

// "%10.3f" of the value as a double: to_chars gives the digits that printf
// gives in the "C" locale (the value rounded exactly, ties to even); the C
// library keeps the texts of infinities and NaNs. A float of the sizes of a
// part is written from its thousandths instead, which is the same text: a
// float times 1000 is exact in double (24 and 7 significant bits), so
// rounding that product to an integer, ties to even, rounds the value itself.
char* put_coordinate(char* out, const char* end, float value) {
  const double v = value;
  constexpr double kLargestThousandths = 0x1p52;
  const double thousandths = std::nearbyint(v * 1000.0);
  if (std::fabs(thousandths) < kLargestThousandths) {
    std::array<char, 24> digits;
    char* last = digits.data();
    if (std::signbit(v)) *last++ = '-';
    const auto whole = static_cast<std::uint64_t>(std::fabs(thousandths));
    last = std::to_chars(last, digits.data() + digits.size(), whole / 1000).ptr;
    const auto fraction = static_cast<unsigned>(whole % 1000);
    *last++ = '.';
    *last++ = static_cast<char>('0' + fraction / 100);
    *last++ = static_cast<char>('0' + fraction / 10 % 10);
    *last++ = static_cast<char>('0' + fraction % 10);
    return put_field(out, digits.data(), last, coordinate_width);
  }
  if (!std::isfinite(v)) {
    return out + std::snprintf(out, static_cast<std::size_t>(end - out), "%*.*f", coordinate_width,
                               coordinate_decimals, v);
  }
  std::array<char, 48> digits;
  const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), v,
                               std::chars_format::fixed, coordinate_decimals);
  return put_field(out, digits.data(), r.ptr, coordinate_width);
}

char* put_integer(char* out, int value, int width) {
  std::array<char, 12> digits;
  const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return put_field(out, digits.data(), r.ptr, width);
}

}  // namespace

std::string_view CLineBuffer::header(float radius, int integer) {
  char* const end = text_.data() + text_.size();
  char* out = put_coordinate(text_.data(), end, radius);
  out = put_integer(out, integer, integer_width);
  out = put_integer(out, 0, integer_width);
  out = put_integer(out, 0, code_width);
  *out++ = '\n';
  return {text_.data(), static_cast<std::size_t>(out - text_.data())};
}

std::string_view CLineBuffer::move(float x, float y, float z, int code) {
  char* const end = text_.data() + text_.size();
  char* out = put_coordinate(text_.data(), end, x);
  out = put_coordinate(out, end, y);
  out = put_coordinate(out, end, z);
  out = put_integer(out, code, code_width);
  *out++ = '\n';
  return {text_.data(), static_cast<std::size_t>(out - text_.data())};
}

void createres(int unit, int tool, int integer, float radius) {
  crfres(unit, tool_file(tool, ".res"), integer, radius);
}

void crfres(int unit, std::string_view name, int integer, float radius) {
  int status = 0;
  sys::opensq(unit, name, -2, status);
  if (rio::write_fmt(unit, header_format, {radius, integer, 0, 0}) != rio::Io::ok) {
    platform::FixedText shown(message_name_width, name);
    sys::fatalerr("crfres", "Unable to write to file " + shown.str(), {});
  }
}

void ecores(int unit, float x, float y, float z, int code) {
  if (rio::write_fmt(unit, move_format(x, y, z), {x, y, z, code}) != rio::Io::ok) {
    sys::fatalerr1("ecores", "Error writing to file on unit %", unit);
  }
}

void openres(int unit, int tool, int& integer, float& radius) {
  openresf(unit, tool_file(tool, ".res"), integer, radius);
}

void openresf(int unit, std::string_view name, int& integer, float& radius) {
  int status = 0;
  sys::opensq(unit, name, 1, status);
  float r = 0.0f;
  std::int32_t n = 0;
  if (status != sys::opensq_ok || rio::read_free(unit, {&r, &n}) != rio::Io::ok) {
    integer = -1;
    radius = -1.0f;
    return;
  }
  integer = n;
  radius = r;
}

void readmove(int unit, float& x, float& y, float& z, int& code, bool& end) {
  std::int32_t c = 0;
  end = rio::read_free(unit, {&x, &y, &z, &c}) != rio::Io::ok;
  if (!end) code = c;
}

}  // namespace zmt::data
