// Blank-padded text of a fixed length, as the numeric layers keep their texts.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace zmt::platform {

class FixedText {
 public:
  explicit FixedText(std::size_t length = 0, std::string_view value = {});

  // Assignment keeps the length: longer values are cut, shorter ones blank-filled.
  FixedText& operator=(std::string_view value);
  FixedText& operator=(const FixedText& other);
  FixedText(const FixedText&) = default;

  std::size_t length() const { return text_.size(); }
  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  char* data() { return text_.data(); }
  char& operator[](std::size_t i) { return text_[i]; }
  char operator[](std::size_t i) const { return text_[i]; }

  // Position of the last non-blank byte (0 when all blank).
  std::size_t trimmed_length() const;
  std::string trimmed() const { return text_.substr(0, trimmed_length()); }
  // Bytes first..last, 1-based and inclusive.
  std::string substr(std::size_t first, std::size_t last) const;
  // 1-based position of the first occurrence of needle, 0 when absent.
  std::size_t index(std::string_view needle) const;

 private:
  std::string text_;
};

// Comparison that pads the shorter operand with blanks; bytes compare unsigned.
std::strong_ordering compare_padded(std::string_view a, std::string_view b);
inline bool equal_padded(std::string_view a, std::string_view b) {
  return compare_padded(a, b) == std::strong_ordering::equal;
}
inline bool operator==(const FixedText& a, std::string_view b) { return equal_padded(a.view(), b); }
inline bool operator==(const FixedText& a, const FixedText& b) {
  return equal_padded(a.view(), b.view());
}

// Length of a text without its trailing blanks.
std::size_t trimmed_length(std::string_view text);
// Concatenation of the full fixed-length texts.
std::string operator+(const FixedText& a, std::string_view b);

}  // namespace zmt::platform
