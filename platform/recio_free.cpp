// Free-format (list-directed) records; the layout is described in recio.h.
#include <charconv>
#include <cmath>
#include <functional>

#include "platform/recio_detail.h"

namespace zmt::platform::rio {
namespace {

// Shortest text that reads back to the same value of the real's precision.
template <typename Real>
std::string real_out(Real value) {
  // Fixed notation is used only for zero, moderate sizes and non-finite values, so the text stays
  // well within the buffer; 1e300 written out in full would not.
  char buffer[64];
  Real size = std::fabs(value);
  // Sizes from 0.001 up to but not including 1e7 are written plainly: 2500000 gives "2500000.0",
  // while 1e7 gives "1.0E+07" and 0.0005 gives "5.0E-04".
  bool plain = value == 0 || (size >= Real(1e-3) && size < Real(1e7)) || !std::isfinite(value);
  auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr;
  std::string text(buffer, end);
  // Returning here keeps ".0" from being added to "inf" or "nan".
  if (!std::isfinite(value)) return text;
  std::size_t exponent = text.find('e');
  std::string mantissa = text.substr(0, exponent);
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  if (exponent == std::string::npos) return mantissa;
  return mantissa + "E" + text.substr(exponent + 1);
}

// What is none of the first three types is taken for a double, and std::get throws otherwise, so a
// new type in Out needs its own branch.
std::string item_out(const Out& item) {
  if (auto* text = std::get_if<std::string_view>(&item)) return std::string(*text);
  if (auto* value = std::get_if<std::int32_t>(&item)) return std::to_string(*value);
  if (auto* value = std::get_if<float>(&item)) return real_out(*value);
  return real_out(std::get<double>(item));
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

// Tokens of one read, taken from as many records as the source gives.
class TokenReader {
 public:
  using Source = std::function<Io(std::string&)>;
  explicit TokenReader(Source source) : source_(std::move(source)) {}

  // The next token; End when the records run out, Error on a null value.
  Io next(std::string& token) {
    // Skips separators and fetches the next record whenever the line is used up, so one read can
    // span records and blank records are passed over.
    for (;;) {
      while (position_ < line_.size() && is_separator(line_[position_])) {
        if (line_[position_] == ',') {
          // The flag outlives the line, so "1," followed by a record starting with ",2" is a null
          // value too.
          if (comma_pending_) return Io::error;  // "a,,b" or a leading comma
          comma_pending_ = true;
        }
        ++position_;
      }
      if (position_ < line_.size()) break;
      Io got = source_(line_);
      if (got != Io::ok) return got;
      position_ = 0;
    }
    std::size_t start = position_;
    while (position_ < line_.size() && !is_separator(line_[position_])) ++position_;
    token = line_.substr(start, position_ - start);
    comma_pending_ = false;
    return Io::ok;
  }

 private:
  Source source_;
  std::string line_;
  std::size_t position_ = 0;
  // Starting as true treats the beginning like the place after a comma; each token then clears it
  // and allows one comma to follow.
  bool comma_pending_ = true;
};

// Slash terminators, repeat counts and quoted texts are not part of this layer.
bool plain_token(const std::string& token) {
  return token.find('*') == std::string::npos && token[0] != '/' && token[0] != '\'' &&
         token[0] != '"';
}

// An integer target refuses "5.0". Reals are parsed with 0 decimals, so "12" is 12 without an
// implied point.
bool item_in(const std::string& token, const In& item) {
  if (!plain_token(token)) return false;
  if (auto* target = std::get_if<std::int32_t*>(&item)) {
    auto value = detail::parse_integer(token);
    if (value) **target = *value;
    return value.has_value();
  }
  if (auto* target = std::get_if<float*>(&item)) {
    auto value = detail::parse_float(token, 0);
    if (value) **target = *value;
    return value.has_value();
  }
  if (auto* target = std::get_if<double*>(&item)) {
    auto value = detail::parse_double(token, 0);
    if (value) **target = *value;
    return value.has_value();
  }
  *std::get<FixedText*>(item) = token;
  return true;
}

Io read_items(TokenReader::Source source, std::span<const In> items) {
  if (items.empty()) {  // a read of no item passes over one record
    std::string line;
    return source(line);
  }
  // The reader holds the rest of its current line and goes away with this call, so unread tokens
  // are dropped and the next read of a unit starts on a new record. Items before a failing one
  // keep their new values.
  TokenReader reader(std::move(source));
  for (const In& item : items) {
    std::string token;
    Io got = reader.next(token);
    if (got != Io::ok) return got;
    if (!item_in(token, item)) return Io::error;
  }
  return Io::ok;
}

}  // namespace

// The record starts with a blank and items are set apart by one, except between two texts: "a",
// "b", 3 gives " ab 3".
std::string free_record(std::span<const Out> items) {
  std::string record = " ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    bool joined = i == 0 || (std::holds_alternative<std::string_view>(items[i - 1]) &&
                             std::holds_alternative<std::string_view>(items[i]));
    if (!joined) record += ' ';
    record += item_out(items[i]);
  }
  return record;
}

Io write_free(int unit, std::span<const Out> items) {
  return detail::write_line(unit, free_record(items), "write");
}

Io read_free(int unit, std::span<const In> items) {
  return read_items([unit](std::string& line) { return detail::read_line(unit, line, "read"); },
                    items);
}

Io write_free(FixedText& record, std::span<const Out> items) {
  std::string text = free_record(items);
  record = text;
  return text.size() > record.length() ? Io::error : Io::ok;
}

Io read_free(const FixedText& record, std::span<const In> items) {
  bool given = false;
  return read_items(
      [&](std::string& line) {
        // The record is handed out once. Asking for more items than it holds brings a second
        // request, which yields Io::end.
        if (given) return Io::end;
        given = true;
        line = record.str();
        return Io::ok;
      },
      items);
}

Io write_free(int unit, std::initializer_list<Out> items) {
  return write_free(unit, std::span<const Out>(items));
}
Io read_free(int unit, std::initializer_list<In> items) {
  return read_free(unit, std::span<const In>(items));
}
Io write_free(FixedText& record, std::initializer_list<Out> items) {
  return write_free(record, std::span<const Out>(items));
}
Io read_free(const FixedText& record, std::initializer_list<In> items) {
  return read_free(record, std::span<const In>(items));
}

}  // namespace zmt::platform::rio
