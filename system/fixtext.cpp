/*
 * Edits texts in place in fields whose span size is their fixed length, and turns numbers into
 * such texts and back. Results written to a field are cut or blank-filled to its size, so no
 * terminator marks their end. The larger operations build on the small ones: left-justifying
 * deletes the leading blanks, the number test works on a left-justified upper-case copy, and
 * inttext and realtext go through realfmt. The functions share no state, so they can be called in
 * any order.
 */
#include "system/fixtext.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace zmt::sys {
namespace {

constexpr std::size_t noblanks_limit = 200;
constexpr std::size_t isnumtxt_room = 80;
constexpr std::size_t number_text_room = 30;
constexpr std::size_t inttext_length = 10;

// An integer in the "(iw)" edit: right-justified in w, asterisks when wider.
std::string integer_edit(int value, int width) {
  // The sign takes a place of the width: -12 needs width 3, and in width 2 it becomes "**".
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > width)
    return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

void assign_field(std::span<char> field, std::string_view text) {
  const std::size_t n = std::min(text.size(), field.size());
  std::fill(std::copy_n(text.begin(), n, field.begin()), field.end(), ' ');
}

std::string left_justified(std::string text) {
  leftjust(text);
  return text;
}

bool is_exponent_letter(char c) { return c == 'D' || c == 'E'; }

}  // namespace

std::size_t significant_length(std::string_view text) {
  // Unlike lentrim, this also drops trailing NULs and control characters: "ab" followed by a NUL
  // has length 2 here and 3 there.
  std::size_t n = text.size();
  while (n > 0 && is_blank_code(text[n - 1])) --n;
  return n;
}

int lentrim(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last + 1);
}

char upchar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void upcase(std::span<char> text) {
  const int n = lentrim(std::string_view(text.data(), text.size()));
  std::transform(text.begin(), text.begin() + n, text.begin(), upchar);
}

void delchars(std::span<char> text, int p, int n) {
  const int length = static_cast<int>(text.size());
  if (n <= 0 || p < 1 || p > length) return;
  // Copying forward works because each source lies n places ahead of its target and has not been
  // overwritten yet. "abcd" with p 2 and n 2 becomes "ad" and two blanks.
  for (int k = p - 1; k < length; ++k) {
    text[static_cast<std::size_t>(k)] =
        k + n < length ? text[static_cast<std::size_t>(k + n)] : ' ';
  }
}

void leftjust(std::span<char> text) {
  const std::string_view view(text.data(), text.size());
  const std::size_t first = view.find_first_not_of(' ');
  if (first == std::string_view::npos || first == 0) return;
  delchars(text, 1, static_cast<int>(first));
}

int noblanks(std::span<char> text) {
  std::string kept;
  for (char c : text) {
    if (!is_blank_code(c) && kept.size() < noblanks_limit) kept += c;
  }
  assign_field(text, kept);
  return static_cast<int>(std::min(kept.size(), text.size()));
}

int digitchar(char c) { return (c >= '0' && c <= '9') ? 1 : 0; }

int isnumtxt(std::string_view text, int real_flag) {
  std::string work(isnumtxt_room, ' ');
  std::copy_n(text.begin(), std::min(text.size(), isnumtxt_room), work.begin());
  leftjust(work);
  upcase(work);
  const int n = lentrim(work);
  if (n == 0) return 0;
  if (n == 1 && (work[0] == '.' || work[0] == '-' || work[0] == '+')) return 0;
  bool point_allowed = real_flag != 0;
  bool exponent_allowed = real_flag != 0;
  bool exponent_seen = false;
  int digit_seen = 0;
  char previous = ' ';
  for (int k = 0; k < n; ++k) {
    const char c = work[static_cast<std::size_t>(k)];
    if (c == '-' || c == '+') {
      // A sign may only open the text or directly follow the exponent letter, so "1E-5" passes and
      // "1-5" fails.
      if (k != 0 && !is_exponent_letter(previous)) return 0;
    } else if (c == '.') {
      // No point may follow an exponent letter or another point: "1E2.5" fails just as "1.2.3"
      // does.
      if (!point_allowed || !exponent_allowed) return 0;
      point_allowed = false;
    } else if (is_exponent_letter(c)) {
      if (!exponent_allowed) return 0;
      exponent_allowed = false;
      exponent_seen = true;
    } else if (digitchar(c) != 0) {
      // Digits of the exponent do not count, so "E5" gives 0.
      if (!(real_flag != 0 && exponent_seen)) digit_seen = 1;
    } else {
      return 0;
    }
    previous = c;
  }
  return digit_seen;
}

char ndigits(int n) {
  // A minus sign counts too, so -12 gives '3'; the cap at 9 keeps the answer a single digit.
  const std::size_t width = std::min<std::size_t>(std::to_string(n).size(), 9);
  return static_cast<char>('0' + width);
}

void realfmt(float x, int d, std::span<char> text, float& rounded) {
  if (text.empty()) return;
  const int width = static_cast<int>(text.size()) - 1;
  const int decimals = std::max(d, 0);
  // The first call only measures. The '#' flag keeps the decimal point even with 0 decimals, and
  // inttext relies on that point to find the end of the integer.
  const int needed = std::snprintf(nullptr, 0, "%#*.*f", width, decimals, static_cast<double>(x));
  std::vector<char> buffer(static_cast<std::size_t>(std::max(needed, 0)) + 1);
  std::snprintf(buffer.data(), buffer.size(), "%#*.*f", width, decimals, static_cast<double>(x));
  // This value stays when the field is filled with asterisks; otherwise the written digits replace
  // it, so 1.26 with one decimal gives about 1.3.
  rounded = x;
  if (needed > width) {
    std::fill(text.begin(), text.end() - 1, '*');  // never overrun the field
  } else {
    std::copy_n(buffer.data(), width, text.begin());
    const std::string_view written =
        std::string_view(buffer.data(), static_cast<std::size_t>(width));
    const std::size_t first = written.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      std::from_chars(written.data() + first, written.data() + written.size(), rounded);
    }
  }
  text.back() = ' ';
}

std::string inttext(int n) {
  std::string field(number_text_room, ' ');
  float rounded = 0;
  // 12 is written "12." and then cut before the point. A float holds 24 significant bits, so
  // 16777217 comes out as "16777216".
  realfmt(static_cast<float>(n), 0, field, rounded);
  field = left_justified(field);
  field.resize(std::min(field.find('.'), field.size()));
  field.resize(inttext_length, ' ');
  return field;
}

std::string realtext(float x, int d) {
  std::string field(number_text_room, ' ');
  float rounded = 0;
  realfmt(x, d, field, rounded);
  return left_justified(field);
}

int hexval(std::string_view text) {
  // Works from the last digit up: "1F" gives 15 * 1 + 1 * 16 = 31. Unsigned arithmetic wraps
  // instead of overflowing, so "FFFFFFFF" gives -1.
  unsigned value = 0;
  unsigned weight = 1;
  for (std::size_t k = text.size(); k > 0; --k) {
    const char c = upchar(text[k - 1]);
    const int digit = (c >= 'A' && c <= 'F') ? c - 55 : c - 48;
    value += static_cast<unsigned>(digit) * weight;
    weight *= 16;
  }
  return static_cast<int>(value);
}

int splitwords(std::string_view line, int m, std::span<platform::FixedText> words) {
  const int limit = std::clamp(m, 0, static_cast<int>(words.size()));
  const std::size_t n = static_cast<std::size_t>(lentrim(line));
  std::size_t p = 0;
  int count = 0;
  while (count < limit) {
    while (p < n && is_blank_code(line[p])) ++p;
    // Tested after the skip because n may still include trailing control characters, and p can
    // stand at n + 1 after the last word.
    if (p >= n) break;
    std::size_t end = p;
    while (end < n && !is_blank_code(line[end])) ++end;
    words[static_cast<std::size_t>(count++)] = line.substr(p, end - p);
    p = end + 1;
  }
  // Entries of words from limit on keep their old content.
  for (int k = count; k < limit; ++k) words[static_cast<std::size_t>(k)] = std::string_view{};
  return count;
}

void tooltext(int n, std::string_view separator, std::span<char> result) {
  std::string text;
  if (n <= 10000) {
    text = integer_edit(n, 5);
  } else {
    std::string sep(separator.substr(0, 2));
    sep.resize(2, ' ');
    // 120001 with separator "." gives "  1", ". " and "12", which noblanks joins to "1.12". A
    // remainder above 999 does not fit its three places and becomes "***".
    text = integer_edit(n % 10000, 3) + sep + integer_edit(n / 10000, 2);
  }
  assign_field(result, text);
  noblanks(result);
}

}  // namespace zmt::sys
