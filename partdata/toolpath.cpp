#include "partdata/toolpath.h"

#include <array>

#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/fixtext.h"
#include "system/files.h"
#include "system/runmark.h"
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
  const bool fine = z < 90000.0f && z > -10000.0f && y > -10000.0f && x > -10000.0f;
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

std::string c_header_line(float radius, int integer) {
  return rio::c_format("%10.3f%10d%10d%6d\n", radius, integer, 0, 0);
}

std::string c_move_line(float x, float y, float z, int code) {
  return rio::c_format("%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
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
