#include "flatmaker/dlg/numtext.h"

#include <charconv>
#include <cmath>

namespace zmt::dlg {
namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool starts_hex(const char* first, const char* last) {
  return last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
}

// One number at the start of [first, last) in the syntax of strtod: an
// optional sign, then a decimal or "0x" hexadecimal number, or inf or nan.
// Gives the end of the number, or null when there is none.
template <typename T>
const char* read_number(const char* first, const char* last, T& value) {
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  if (first == last || *first == '+' || *first == '-') return nullptr;
  std::chars_format format = std::chars_format::general;
  if (starts_hex(first, last)) {
    first += 2;
    format = std::chars_format::hex;
  }
  auto [end, error] = std::from_chars(first, last, value, format);
  if (error == std::errc::result_out_of_range) {
    // Only an underflow reads as a number (zero or a tiny value), as in C.
    long double wide = 0;
    auto [wide_end, wide_error] = std::from_chars(first, last, wide, format);
    if (wide_error != std::errc() || std::fabs(wide) >= 1) return nullptr;
    value = static_cast<T>(wide);
    end = wide_end;
  } else if (error != std::errc()) {
    return nullptr;
  }
  if (negative) value = -value;
  return end;
}

std::string chars_text(double value, std::chars_format format, int precision) {
  char buffer[400];  // the widest fixed edit of a double with few decimals
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (error != std::errc()) return std::string();
  return std::string(buffer, end);
}

}  // namespace

int scan_floats(std::string_view line, float* values, int wanted) {
  const char* position = line.data();
  const char* last = line.data() + line.size();
  int count = 0;
  while (count < wanted) {
    while (position != last && is_c_space(*position)) ++position;
    const char* end = read_number(position, last, values[count]);
    if (end == nullptr) break;
    position = end;
    ++count;
  }
  return count;
}

std::optional<double> parse_number(std::string_view text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && is_c_space(*first)) ++first;
  while (last != first && is_c_space(last[-1])) --last;
  double value = 0;
  if (first == last || read_number(first, last, value) != last) return std::nullopt;
  return value;
}

std::string format_fixed(double value, int width, int precision) {
  std::string text = chars_text(value, std::chars_format::fixed, precision);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string format_general(double value, int precision) {
  return chars_text(value, std::chars_format::general, precision);
}

}  // namespace zmt::dlg
