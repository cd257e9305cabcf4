// Formatted records: format texts parsed once and kept by text, the I, F and A
// edits in both directions, and the number formatting shared with C formats.
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/recio_detail.h"

namespace zmt::platform::rio {
namespace {

// Converts between typed items and fixed-width record text under the control of a format. A format
// text is parsed into a flat list of edits, kept by its text, and walked once per record:
// format_record takes output items and read_record_text fills input items in step with the edits
// that carry data. A malformed format, an item of the wrong type or more items than edits ends in
// runtime_stop, while unreadable field contents come back as Io::error. The overloads for units
// and for FixedText share this path and differ in where the record text comes from or goes to.
enum class EditKind { integer, real, text, literal, blanks_null };

// One edit after repeat counts are expanded, so 3I5 is three equal entries. The kind decides which
// fields count: decimals for a real, literal for a literal, width for the three edits that carry
// data.
struct Edit {
  EditKind kind = EditKind::literal;
  int width = 0;  // 0 for A without a width
  int decimals = 0;
  std::string literal;
};

using Format = std::vector<Edit>;

// Widths and repeat counts beyond this are taken for a malformed text.
constexpr int max_count = 9999;

// Descends through one text with a position that moves only forward, so an object serves a single
// parse call. It keeps a view, so the text must outlive it. For example "(2I5, F8.3, 'x')" gives
// four edits: I5, I5, F8.3 and the literal x. Nested parentheses are not accepted.
class FormatParser {
 public:
  explicit FormatParser(std::string_view text) : text_(text) {}

  // The edits with repeat counts expanded; nullopt when the text is malformed.
  std::optional<Format> parse() {
    skip_blanks();
    if (!take('(')) return std::nullopt;
    Format format;
    skip_blanks();
    // "()" is a valid format without edits: it writes an empty record, and any item given with it
    // is one too many.
    if (take(')')) return finish(format);
    do {
      if (!parse_item(format)) return std::nullopt;
      skip_blanks();
    } while (take(','));
    if (!take(')')) return std::nullopt;
    return finish(format);
  }

 private:
  std::optional<Format> finish(Format& format) {
    // Only blanks may follow the closing parenthesis; "(I5) x" is malformed.
    skip_blanks();
    if (pos_ != text_.size()) return std::nullopt;
    // The parameter is an lvalue reference, so without the move the vector would be copied into
    // the optional.
    return std::move(format);
  }

  bool parse_item(Format& format) {
    skip_blanks();
    if (take('\'')) return parse_literal(format);
    int repeat = 1;
    bool has_repeat = number(repeat);
    if (has_repeat && repeat == 0) return false;
    skip_blanks();
    // The cast keeps negative char values away from toupper, where they would be undefined. At the
    // end of the text next() gives '\0', which matches no letter and so ends in the refusal at the
    // bottom.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(next())));
    Edit edit;
    // BN takes no repeat count: "2BN" skips this branch and is refused below.
    if (letter == 'B' && !has_repeat) {
      ++pos_;
      skip_blanks();
      if (std::toupper(static_cast<unsigned char>(next())) != 'N') return false;
      ++pos_;
      edit.kind = EditKind::blanks_null;
      format.push_back(edit);
      return true;
    }
    if (letter == 'I' || letter == 'F' || letter == 'A') {
      ++pos_;
      skip_blanks();
      bool has_width = number(edit.width);
      // An explicit zero width is refused because 0 is the mark for an A without a width.
      if (has_width && edit.width == 0) return false;
      if (letter == 'I') {
        if (!has_width) return false;
        edit.kind = EditKind::integer;
      } else if (letter == 'F') {
        // Blanks are allowed around the point, as in "F8 . 3". Both numbers are required, though
        // the decimals may be 0.
        skip_blanks();
        if (!has_width || !take('.')) return false;
        skip_blanks();
        if (!number(edit.decimals)) return false;
        edit.kind = EditKind::real;
      } else {
        edit.kind = EditKind::text;
      }
      // Expanding here lets the record loops pair edits and items one to one without counting
      // repeats.
      format.insert(format.end(), static_cast<std::size_t>(repeat), edit);
      return true;
    }
    return false;
  }

  // The opening quote is already taken. A doubled quote stands for one, so 'don''t' yields don't,
  // and blanks are kept. Reaching the end of the text before a closing quote makes the format
  // malformed.
  bool parse_literal(Format& format) {
    Edit edit;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c != '\'') {
        edit.literal.push_back(c);
      } else if (take('\'')) {
        edit.literal.push_back('\'');
      } else {
        edit.kind = EditKind::literal;
        format.push_back(edit);
        return true;
      }
    }
    return false;
  }

  // A decimal number into value (left alone when there is none); false also
  // when it is out of range, which the caller takes for a malformed text.
  bool number(int& value) {
    std::size_t start = pos_;
    int read = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      read = read * 10 + (text_[pos_++] - '0');
      if (read > max_count) return false;
    }
    if (pos_ == start) return false;
    value = read;
    return true;
  }

  char next() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool take(char c) {
    if (next() != c) return false;
    ++pos_;
    return true;
  }
  void skip_blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Formats kept by their text, so that texts built at run time cost one parse.
class FormatCache {
 public:
  // The reference stays good until clear(), since an unordered_map does not move its elements when
  // it grows. A malformed text is never stored: runtime_stop does not return, which is also what
  // makes the dereference below it valid.
  const Format& get(std::string_view text, std::string_view operation, int unit) {
    auto found = formats_.find(std::string(text));
    if (found != formats_.end()) return found->second;
    auto format = FormatParser(text).parse();
    if (!format) runtime_stop(operation, unit, "malformed format " + std::string(text));
    return formats_.emplace(std::string(text), std::move(*format)).first->second;
  }
  void clear() { formats_.clear(); }

 private:
  std::unordered_map<std::string, Format> formats_;
};

FormatCache& format_cache() {
  static FormatCache cache;
  return cache;
}

const char* edit_name(EditKind kind) {
  switch (kind) {
    case EditKind::integer: return "I";
    case EditKind::real: return "F";
    default: return "A";
  }
}

// The index counts from 0 and the message from 1. Not returning is what lets edit_out and edit_in
// end with this call instead of a value.
[[noreturn]] void mismatch(std::string_view operation, int unit, std::size_t item, EditKind kind) {
  runtime_stop(
      operation, unit,
      "item " + std::to_string(item + 1) + " does not match the " + edit_name(kind) + " edit");
}

// There is no conversion between integer and real: an item of another type than its edit breaks
// out of the switch into mismatch. A float is widened to double, which is exact, so both real
// types share fixed_field.
std::string edit_out(const Edit& edit, const Out& item, std::size_t index, int unit) {
  switch (edit.kind) {
    case EditKind::integer:
      if (auto* value = std::get_if<std::int32_t>(&item)) return integer_field(*value, edit.width);
      break;
    case EditKind::real:
      if (auto* value = std::get_if<float>(&item))
        return fixed_field(*value, edit.width, edit.decimals);
      if (auto* value = std::get_if<double>(&item))
        return fixed_field(*value, edit.width, edit.decimals);
      break;
    case EditKind::text:
      if (auto* value = std::get_if<std::string_view>(&item)) {
        if (edit.width == 0) return std::string(*value);
        std::size_t width = static_cast<std::size_t>(edit.width);
        // A longer text keeps its leftmost characters and a shorter one is set to the right: "abc"
        // gives "ab" under A2 and "  abc" under A5.
        if (value->size() >= width) return std::string(value->substr(0, width));
        return std::string(width - value->size(), ' ') + std::string(*value);
      }
      break;
    default: break;
  }
  mismatch("write", unit, index, edit.kind);
}

// The whole output record of a formatted write.
std::string format_record(std::string_view text, std::span<const Out> items, int unit) {
  const Format& format = format_cache().get(text, "write", unit);
  std::string record;
  std::size_t next = 0;
  for (const Edit& edit : format) {
    if (edit.kind == EditKind::blanks_null) continue;
    if (edit.kind == EditKind::literal) {
      record += edit.literal;
      continue;
    }
    // Output ends at the first data edit that has no item. Literals before it are already in the
    // record and later ones are left out: one item 7 under "(I2,' a',I2,' b')" gives " 7 a".
    if (next == items.size()) return record;
    record += edit_out(edit, items[next], next, unit);
    ++next;
  }
  // The format is not started over for leftover items, so they stop the run.
  if (next < items.size())
    runtime_stop("write", unit, "more items than edits in " + std::string(text));
  return record;
}

// Inner blanks go too, so the field "1 2" reads as 12. A tab stays and makes the number
// unreadable.
std::string without_blanks(std::string_view field) {
  std::string kept;
  for (char c : field)
    if (c != ' ') kept.push_back(c);
  return kept;
}

// Text input: a field wider than the target gives its rightmost characters,
// a narrower one is blank-filled.
void text_in(std::string_view field, FixedText& target) {
  if (field.size() > target.length()) field = field.substr(field.size() - target.length());
  target = field;
}

// Reads one item from its field; false when the field is not a value.
bool edit_in(const Edit& edit, std::string_view field, const In& item, std::size_t index,
             int unit) {
  // Text fields keep their blanks, so only numbers are stripped. A numeric field with nothing left
  // counts as zero, and a field that fails to parse leaves its target unchanged.
  std::string digits = edit.kind == EditKind::text ? std::string() : without_blanks(field);
  switch (edit.kind) {
    case EditKind::integer:
      if (auto* target = std::get_if<std::int32_t*>(&item)) {
        auto value =
            digits.empty() ? std::optional<std::int32_t>(0) : detail::parse_integer(digits);
        if (value) **target = *value;
        return value.has_value();
      }
      break;
    case EditKind::real:
      if (auto* target = std::get_if<float*>(&item)) {
        auto value = digits.empty() ? std::optional<float>(0.0f)
                                    : detail::parse_float(digits, edit.decimals);
        if (value) **target = *value;
        return value.has_value();
      }
      if (auto* target = std::get_if<double*>(&item)) {
        auto value = digits.empty() ? std::optional<double>(0.0)
                                    : detail::parse_double(digits, edit.decimals);
        if (value) **target = *value;
        return value.has_value();
      }
      break;
    case EditKind::text:
      if (auto* target = std::get_if<FixedText*>(&item)) {
        text_in(field, **target);
        return true;
      }
      break;
    default: break;
  }
  mismatch("read", unit, index, edit.kind);
}

// A bad field does not end the loop: later items still receive their values, and the result is
// Io::error for the record as a whole.
Io read_record_text(std::string_view record, std::string_view text, std::span<const In> items,
                    int unit) {
  const Format& format = format_cache().get(text, "read", unit);
  std::size_t position = 0;
  std::size_t next = 0;
  Io result = Io::ok;
  // A short record reads as if filled with blanks: "12" under "(I2,I3)" gives 12 and 0. The check
  // comes first because substr throws when position is past the end, which happens once earlier
  // fields have run over it.
  auto field_at = [&](std::size_t width) {
    std::string field(width, ' ');
    if (position < record.size()) record.substr(position).copy(field.data(), width);
    position += width;
    return field;
  };
  for (const Edit& edit : format) {
    if (edit.kind == EditKind::blanks_null) continue;
    if (edit.kind == EditKind::literal) {
      // A literal skips its own number of columns on input; the characters there are not compared.
      position += edit.literal.size();
      continue;
    }
    if (next == items.size()) return result;
    std::size_t width = static_cast<std::size_t>(edit.width);
    // Only an A without a width has 0 here. Its field is as wide as the target, so the target's
    // type must be checked before its length can be asked.
    if (width == 0) {
      auto* target = std::get_if<FixedText*>(&items[next]);
      if (target == nullptr) mismatch("read", unit, next, edit.kind);
      width = (*target)->length();
    }
    if (!edit_in(edit, field_at(width), items[next], next, unit)) result = Io::error;
    ++next;
  }
  if (next < items.size())
    runtime_stop("read", unit, "more items than edits in " + std::string(text));
  return result;
}

// Builds the C text of a real of the F edit: mantissa and exponent of the
// field, so that strtod or strtof rounds the decimal value once.
std::optional<std::string> real_text(std::string_view text, int decimals) {
  std::size_t pos = 0;
  std::string mantissa;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) mantissa.push_back(text[pos++]);
  bool point = false;
  int digits = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      mantissa.push_back(c);
      ++digits;
    } else if (c == '.' && !point) {
      mantissa.push_back(c);
      point = true;
    } else {
      break;
    }
  }
  // The mantissa needs a digit on either side of the point: "5." and ".5" pass, "." and "+" do
  // not.
  if (digits == 0) return std::nullopt;
  long exponent = 0;
  // The exponent may be written with E, with D or with its sign alone: "1.5E3", "1.5D3" and
  // "1.5+3" all mean 1500. In the last form the sign is not consumed here but by the sign step
  // below.
  if (pos < text.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
    if (c == 'E' || c == 'D')
      ++pos;
    else if (c != '+' && c != '-')
      return std::nullopt;
    bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos == text.size()) return std::nullopt;
    for (; pos < text.size(); ++pos) {
      if (!std::isdigit(static_cast<unsigned char>(text[pos]))) return std::nullopt;
      // Further digits are still checked but no longer added, so the exponent stays below 1000000
      // and cannot overflow.
      if (exponent < 100000) exponent = exponent * 10 + (text[pos] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The implied point applies on top of a written exponent. With 3 decimals "12345" becomes
  // "12345e-3", or 12.345, and "12345E2" becomes "12345e-1", or 1234.5.
  if (!point) exponent -= decimals;
  return mantissa + "e" + std::to_string(exponent);
}

// The converter matches the target type, so a float is rounded straight from the decimal text and
// not through double. A value too large gives infinity and is refused; one too small is accepted
// as zero or a subnormal. Both converters take the point from the C locale, which must therefore
// use '.'.
template <typename Real>
std::optional<Real> parse_real(std::string_view text, int decimals,
                               Real (*convert)(const char*, char**)) {
  auto c_text = real_text(text, decimals);
  if (!c_text) return std::nullopt;
  Real value = convert(c_text->c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace

namespace detail {

std::optional<std::int32_t> parse_integer(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    if (!std::isdigit(static_cast<unsigned char>(text[pos]))) return std::nullopt;
    value = value * 10 + (text[pos] - '0');
    // Checking at each digit keeps the 64-bit value from overflowing on long input. 2147483648
    // passes here because it is valid after a minus sign; the range check below refuses it without
    // one.
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> parse_double(std::string_view text, int decimals) {
  return parse_real<double>(text, decimals, std::strtod);
}

std::optional<float> parse_float(std::string_view text, int decimals) {
  return parse_real<float>(text, decimals, std::strtof);
}

void clear_format_cache() { format_cache().clear(); }

}  // namespace detail

std::string c_format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring call uses up args, so the writing call needs its own copy.
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // The extra byte is the terminating null, which lands on the string's own terminator. A failed
  // or empty formatting leaves the text empty.
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string fixed_field(double value, int width, int decimals) {
  // '#' keeps the point of "5." when there are no decimals.
  std::string text = c_format("%#.*f", decimals, value);
  std::size_t w = static_cast<std::size_t>(width);
  // The zero before the point is given up only when that makes the text fit: 0.125 with 3 decimals
  // is "0.125" in width 5 and ".125" in width 4, and -0.125 is "-.125" in width 5. What is still
  // too long becomes asterisks, as 123.456 does in width 5 with 2 decimals.
  if (text.size() == w + 1) {
    if (text.rfind("0.", 0) == 0)
      text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0)
      text.erase(1, 1);
  }
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

// The sign takes a column, so -1234 in width 4 gives "****".
std::string integer_field(std::int64_t value, int width) {
  std::string text = std::to_string(value);
  std::size_t w = static_cast<std::size_t>(width);
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

// The record is built in full before the write, so a stop during formatting writes nothing of it.
Io write_fmt(int unit, std::string_view format, std::span<const Out> items) {
  return detail::write_line(unit, format_record(format, items, unit), "write");
}

// The record is consumed even when one of its fields is bad. At the end of the file or on a stream
// error the items are untouched.
Io read_fmt(int unit, std::string_view format, std::span<const In> items) {
  std::string record;
  Io got = detail::read_line(unit, record, "read");
  if (got != Io::ok) return got;
  return read_record_text(record, format, items, unit);
}

Io write_fmt(FixedText& record, std::string_view format, std::span<const Out> items) {
  // Formatting into a separate string first lets an item be a view of the record itself. The
  // record is assigned even when the text is too long and Io::error is returned.
  std::string text = format_record(format, items, internal_file);
  record = text;
  return text.size() > record.length() ? Io::error : Io::ok;
}

Io read_fmt(const FixedText& record, std::string_view format, std::span<const In> items) {
  return read_record_text(record.view(), format, items, internal_file);
}

// The list's array lives until the call returns, so a span over it is enough.
Io write_fmt(int unit, std::string_view format, std::initializer_list<Out> items) {
  return write_fmt(unit, format, std::span<const Out>(items));
}
Io read_fmt(int unit, std::string_view format, std::initializer_list<In> items) {
  return read_fmt(unit, format, std::span<const In>(items));
}
Io write_fmt(FixedText& record, std::string_view format, std::initializer_list<Out> items) {
  return write_fmt(record, format, std::span<const Out>(items));
}
Io read_fmt(const FixedText& record, std::string_view format, std::initializer_list<In> items) {
  return read_fmt(record, format, std::span<const In>(items));
}

}  // namespace zmt::platform::rio
