/*
 * Keeps a text at the length set by its constructor, cutting or blank-filling what is assigned,
 * and compares texts as if the shorter went on in blanks. Positions count from 1, with 0 for none.
 */
#include "platform/fixed_text.h"

#include <algorithm>

namespace zmt::platform {

FixedText::FixedText(std::size_t length, std::string_view value) : text_(length, ' ') {
  *this = value;
}

FixedText& FixedText::operator=(std::string_view value) {
  std::size_t n = std::min(value.size(), text_.size());
  std::copy_n(value.begin(), n, text_.begin());
  std::fill(text_.begin() + static_cast<std::ptrdiff_t>(n), text_.end(), ' ');
  return *this;
}

FixedText& FixedText::operator=(const FixedText& other) {
  // Goes through the view so that this text keeps its own length; a default assignment would take
  // over the other's.
  if (this != &other) *this = other.view();
  return *this;
}

std::size_t FixedText::trimmed_length() const { return platform::trimmed_length(text_); }

std::string FixedText::substr(std::size_t first, std::size_t last) const {
  if (first < 1 || last < first || first > text_.size()) return {};
  // An end beyond the text is cut: bytes 2 to 9 of "ABCDE" give "BCDE".
  last = std::min(last, text_.size());
  return text_.substr(first - 1, last - first + 1);
}

std::size_t FixedText::index(std::string_view needle) const {
  std::size_t at = text_.find(needle);
  return at == std::string::npos ? 0 : at + 1;
}

std::strong_ordering compare_padded(std::string_view a, std::string_view b) {
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // So "AB" equals "AB  ", while a tab after "A" sorts before "A" alone, since 9 is below the
    // blank's 32.
    auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (ca != cb) return ca <=> cb;
  }
  return std::strong_ordering::equal;
}

std::size_t trimmed_length(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

std::string operator+(const FixedText& a, std::string_view b) {
  std::string joined = a.str();
  joined.append(b);
  return joined;
}

}  // namespace zmt::platform
