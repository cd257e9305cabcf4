#include "airtrim/gethold.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "stockgeom/c_file.h"
#include "system/expand.h"
#include "system/files.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

// Room of the expanded holder path; the name is never cut.
constexpr std::size_t holder_path_room = 1024;
constexpr float shift_limit = 0.001f;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The next piece of a line: up to `length` characters, or fewer up to and
// with its line end. False at the end of the file.
bool read_piece(std::FILE* file, int length, std::string& piece) {
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  if (std::fgets(buffer.data(), length + 1, file) == nullptr) return false;
  piece.assign(buffer.data());
  return true;
}

// The section number after the "#" at `pos` (optional blanks, a sign and
// digits; 0 without digits), pos moved past it.
int section_number(const std::string& line, std::size_t& pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  bool negative = false;
  if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) negative = line[pos++] == '-';
  long long value = 0;
  for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos) {
    if (value <= INT_MAX) value = value * 10 + (line[pos] - '0');
  }
  value = std::min<long long>(value, INT_MAX);
  return static_cast<int>(negative ? -value : value);
}

// The data of a section line from pos on: blanks and tabs before it and
// blanks and control characters after it removed, at most 79 characters.
std::string section_data(const std::string& line, std::size_t pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  std::string data = line.substr(pos);
  while (!data.empty() && static_cast<unsigned char>(data.back()) <= ' ') data.pop_back();
  if (data.size() > holder_data_length) data.resize(holder_data_length);
  return data;
}

// Two reals read in free format from a text, its line end left out.
bool read_two(std::string_view text, float& a, float& b) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) < ' ') text.remove_suffix(1);
  const platform::FixedText record(text.size(), text);
  return rio::read_free(record, {&a, &b}) == rio::Io::ok;
}

// The file positioned after the line of its first section `wanted`, with
// that line's data; null when the file or the section is missing.
geom::CFile open_at_section(std::string_view path, int wanted, std::string& data) {
  geom::CFile file = path.empty() ? nullptr : geom::open_c_file(std::string(path), "r");
  if (!file) return file;
  for (int n; (n = hld_next_section(file.get(), &data)) != -1;) {
    if (n == wanted) return file;
  }
  return nullptr;
}

// The points of the first section 1, times the scale, as read.
bool read_profile_points(std::string_view path, std::vector<float>& r, std::vector<float>& z,
                         float scale) {
  std::string data;
  const geom::CFile file = open_at_section(path, 1, data);
  std::int32_t n = 0;
  if (!file || rio::read_free(platform::FixedText(data.size(), data), {&n}) != rio::Io::ok ||
      n < 1) {
    return false;
  }
  r.clear();
  z.clear();
  std::string line;
  try {
    for (std::int32_t k = 0; k < n; ++k) {
      float rk = 0.0f, zk = 0.0f;
      if (!read_piece(file.get(), holder_point_line, line) || !read_two(line, rk, zk)) return false;
      r.push_back(rk * scale);
      z.push_back(zk * scale);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

int hld_next_section(std::FILE* file, std::string* data) {
  if (file == nullptr) return -2;
  std::string line;
  while (read_piece(file, holder_section_line, line)) {
    std::size_t pos = line.find('#');
    if (pos == std::string::npos) continue;
    ++pos;
    const int number = section_number(line, pos);
    if (data != nullptr) *data = section_data(line, pos);
    return number;
  }
  return -1;
}

int hld_has_profile(std::string_view path, int& kind) {
  const geom::CFile file = path.empty() ? nullptr : geom::open_c_file(std::string(path), "r");
  if (!file) return 0;
  for (;;) {
    const int n = hld_next_section(file.get());
    if (n == 1 || n == 2) {
      kind = n;
      return 1;
    }
    if (n < 0) {
      kind = n;
      return 0;
    }
  }
}

int hld_read_section2(std::string_view path, float& radius, float& height, float scale) {
  radius = holder_no_value;
  height = holder_no_value;
  std::string data;
  float r = 0.0f, h = 0.0f;
  if (!open_at_section(path, 2, data) || !read_two(data, r, h)) return 0;
  radius = r * scale;
  height = h * scale;
  return 1;
}

int hld_read_profile(std::string_view path, std::vector<float>& r, std::vector<float>& z,
                     int& count, float scale) {
  if (!read_profile_points(path, r, z, scale)) return 0;
  const float r0 = r.front();
  const float z0 = z.front();
  if (std::fabs(r0) > shift_limit || std::fabs(z0) > shift_limit) {
    for (std::size_t k = 0; k < r.size(); ++k) {
      r[k] -= r0;
      z[k] -= z0;
    }
  }
  r.front() = 0.0f;
  z.front() = 0.0f;
  count = static_cast<int>(r.size());
  return 1;
}

int hld_read_pairs(std::string_view path, std::vector<float>& pairs, int& count, float scale) {
  std::vector<float> r, z;
  if (!hld_read_profile(path, r, z, count, scale)) return 0;
  pairs.clear();
  for (std::size_t k = 0; k < r.size(); ++k) {
    pairs.push_back(r[k]);
    pairs.push_back(z[k]);
  }
  return 1;
}

int hld_has_profile_of_tool(int tool, int& kind) {
  return hld_has_profile(sys::tool_file_path(tool, ".hld"), kind);
}

int hld_read_section2_of_tool(int tool, float& radius, float& height, float scale) {
  return hld_read_section2(sys::tool_file_path(tool, ".hld"), radius, height, scale);
}

int hld_read_profile_of_tool(int tool, std::vector<float>& r, std::vector<float>& z, int& count,
                             float scale) {
  return hld_read_profile(sys::tool_file_path(tool, ".hld"), r, z, count, scale);
}

int hld_read_pairs_of_tool(int tool, std::vector<float>& pairs, int& count, float scale) {
  return hld_read_pairs(sys::tool_file_path(tool, ".hld"), pairs, count, scale);
}

std::string gethold_path(int tool, std::string_view extension) {
  std::string path = "$ZMTZONE\\" + sys::tool_file_name(tool, extension);
  sys::expand_path_string(path, holder_path_room);
  return path;
}

}  // namespace zmt::air
