/*
 * Replaces the $ and ? variables of a text by their values, reading character by character and
 * appending to an output of fixed room. A value that holds signs goes through a nested Expander on
 * the same output, so one room limit covers every level. The field forms expand into a work string
 * and write back once it is complete, the string forms pad their text into a field first, and the
 * by-reference forms copy the input into the result and expand it there. An undefined variable
 * does not stop the work: a substitute is written and the final code becomes -43.
 */
#include "system/expand.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <optional>

#include "system/environ.h"
#include "system/fixtext.h"
#include "system/hooks.h"
#include "system/profile.h"

namespace zmt::sys {
namespace {

constexpr std::size_t shown_length = 80;
constexpr std::size_t substitute_limit = 511;
// Values that name themselves, directly or through others, stop here.
constexpr int max_nesting = 16;

std::string shown(std::string_view text) {
  if (text.size() <= shown_length) return std::string(text);
  return std::string(text.substr(0, shown_length)) + "...";
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A bare name runs up to one of these characters or its own sign: "$A$B" holds A and B, while
// "$A?B" asks for the single name "A?B". A hyphen, colon or underscore does not end a name, so
// text starting with one needs the bracketed form before it.
bool ends_name(char c, char sign) {
  switch (c) {
    case '/':
    case '\\':
    case ' ':
    case '.':
    case ',':
    case ';':
    case '{':
    case '(':
    case ')':
    case '}': return true;
    default: return c == sign;
  }
}

// ZMTNULL overrides the default text: with "no_$", an undefined X gives "no_X", and without
// ZMTNULL it gives "Undefined_X". A second '$' in ZMTNULL stays in the text, and write_value then
// expands it like a sign in an ordinary value.
std::string substitute_for(const std::string& name) {
  const std::optional<std::string> null_value = get_variable("ZMTNULL");
  if (!null_value) return "Undefined_" + name;
  std::string text = *null_value;
  const std::size_t dollar = text.find('$');
  if (dollar != std::string::npos) text.replace(dollar, 1, name);
  return text;
}

std::string origin_of(char sign, const std::string& name) {
  std::string origin;
  if (sign == '$') {
    variable_origin(origin, name);
  } else {
    path_variable_origin(origin, name);
  }
  return origin;
}

// One level of the expansion: the text is expanded onto the end of out,
// which may grow to room characters in all.
class Expander {
 public:
  Expander(std::string_view text, std::string& out, std::size_t room, int depth)
      : text_(text), out_(out), room_(room), depth_(depth) {}

  int run() {
    // The outer text has depth 0, so depth 16 is still expanded and depth 17 is refused with -31.
    // A variable X holding "$X" ends here instead of recursing without end.
    if (depth_ > max_nesting) {
      warning(" expchaine(" + shown(text_) + ") : variables nested too deeply !");
      return expand_syntax_error;
    }
    std::size_t i = 0;
    while (i < text_.size()) {
      const char c = text_[i];
      const int code = (c == '$' || c == '?') ? variable_at(i) : copy_char(c, i);
      if (code != expand_ok) return code;
    }
    return result_;
  }

 private:
  int copy_char(char c, std::size_t& i) {
    if (out_.size() >= room_) return expand_too_small;
    out_ += c;
    ++i;
    return expand_ok;
  }

  // A doubled sign writes one sign and skips both. The output is not read again, so the written
  // sign stays plain text even when the pair came from a variable's value.
  int doubled_sign(char sign, std::size_t& i) {
    if (out_.size() >= room_) {
      if (sign == '$' && !profile().expand_short_dollar_text) {
        warning(" expchaine(" + std::string(text_.substr(0, shown_length)) +
                "...) : buffer too small !");
      } else {
        warning(" expchaine(" + shown(text_) + ") : buffer too small !");
      }
      return expand_too_small;
    }
    out_ += sign;
    i += 2;
    return expand_ok;
  }

  int variable_at(std::size_t& i) {
    const char sign = text_[i];
    const char next = i + 1 < text_.size() ? text_[i + 1] : '\0';
    if (i + 1 < text_.size() && next == sign) return doubled_sign(sign, i);
    std::string_view name;
    if (i + 1 < text_.size() && (next == '(' || next == '{')) {
      // The first closing bracket of the same shape ends the name; brackets do not nest. In
      // "$(AB)/x" with i = 0, close is 4, the name is the two characters from 2, and reading
      // resumes at 5.
      const std::size_t close = text_.find(next == '(' ? ')' : '}', i + 2);
      if (close == std::string_view::npos) {
        information(" expchaine(" + shown(text_) + ") : syntax error !");
        return expand_syntax_error;
      }
      name = text_.substr(i + 2, close - i - 2);
      i = close + 1;
    } else {
      // A sign at the very end of the text also comes here and gives an empty name. The character
      // that ends a name is not consumed: run() copies it or reads it as the next sign.
      std::size_t end = i + 1;
      while (end < text_.size() && !ends_name(text_[end], sign)) ++end;
      name = text_.substr(i + 1, end - i - 1);
      i = end;
    }
    std::string own_name;
    try {
      // Running out of memory for this copy is reported before -41 is returned; other allocation
      // failures travel up to expand_field, which stays silent.
      own_name = name;
    } catch (const std::bad_alloc&) {
      no_memory_for_name(sign);
      return expand_no_memory;
    }
    return write_value(sign, own_name);
  }

  // Said without asking for memory: there is none.
  void no_memory_for_name(char sign) const {
    std::array<char, 128> line;
    const int shown_size = static_cast<int>(std::min(text_.size(), shown_length));
    std::snprintf(line.data(), line.size(), " expchaine(%.*s%s) : no more %s !", shown_size,
                  text_.data(), text_.size() > shown_length ? "..." : "",
                  sign == '$' ? "memeory" : "memory");
    information(line.data());
  }

  int write_value(char sign, const std::string& name) {
    const std::optional<std::string> found =
        sign == '$' ? get_variable(name) : get_path_variable(name);
    std::string value;
    if (found) {
      value = *found;
      information("  - " + name + " = '" + shown(value) + "' " + origin_of(sign, name));
    } else {
      warning(sign == '$' ? "Undefined variable : '$" + name + "'"
                          : "Undefined path : '?" + name + "'");
      // Kept in result_ while the loop goes on, so the rest of the text is still expanded before
      // run() returns -43.
      result_ = expand_undefined;
      value = substitute_for(name);
    }
    // The output never exceeds room_, so this cannot wrap. The raw value must fit what is left
    // even if its expansion would be shorter: with room 10 and 6 characters written, a value of 5
    // is refused.
    const std::size_t left = room_ - out_.size();
    if (value.size() > left || (!found && value.size() > substitute_limit)) {
      const std::string message = " expchaine(" + shown(text_) + ")";
      if (sign == '$') {
        information(message + " : buffer is too small !");
      } else {
        warning(message + " : buffer too small !");
      }
      return expand_too_small;
    }
    if (value.find_first_of("$?") == std::string::npos) {
      out_ += value;
      return expand_ok;
    }
    return write_expanded(value);
  }

  // A value holding signs is expanded again within the room left.
  int write_expanded(const std::string& value) {
    const std::size_t start = out_.size();
    const int code = Expander(value, out_, room_, depth_ + 1).run();
    if (code != expand_ok && code != expand_undefined) return code;
    if (code == expand_undefined) result_ = expand_undefined;
    // The expanded value keeps at least one position: a value that expands
    // to nothing leaves one blank (the value itself took that room first).
    const std::size_t kept = significant_length(std::string_view(out_).substr(start));
    // The single blank cannot pass the room: the value held at least its sign and fitted, so one
    // position was free at start.
    out_.resize(start + std::max<std::size_t>(kept, 1), ' ');
    return expand_ok;
  }

  std::string_view text_;
  std::string& out_;
  std::size_t room_;
  int depth_;
  int result_ = expand_ok;
};

// The copy has no bound of its own, so callers must pass a text no longer than the field.
void fill_field(std::span<char> field, std::string_view text) {
  std::fill(std::copy(text.begin(), text.end(), field.begin()), field.end(), ' ');
}

std::string_view field_text(std::span<const char> field) {
  return significant_text(std::string_view(field.data(), field.size()));
}

bool expansion_complete(int code) { return code == expand_ok || code == expand_undefined; }

void expand_by_reference(std::string_view input, std::span<char> result, int& error,
                         int (*expand)(std::span<char>)) {
  const std::string_view text = significant_text(input);
  // A text that just fills the result passes this test, but the expansion has one position less:
  // 10 plain characters in a result of 10 are copied and then end with -32.
  if (text.size() > result.size()) {
    error = expand_too_small;
    return;
  }
  fill_field(result, text);
  error = expand(result);
}

int expand_string(std::string& text, std::size_t size, int (*expand)(std::span<char>)) {
  if (size == 0 || text.size() >= size) return expand_too_small;
  try {
    std::string field(size, ' ');
    std::copy(text.begin(), text.end(), field.begin());
    const int code = expand(field);
    if (expansion_complete(code)) text = std::string(field_text(field));
    return code;
  } catch (const std::bad_alloc&) {
    return expand_no_memory;  // the work copy of the string: no message
  }
}

// Expands the field's text, its separators normalised when asked, into a
// work area of the field's room; the field gets the result only when the
// expansion is complete. Without memory for the work copies (or for what a
// look-up takes) the code is -41 and nothing is said.
int expand_field(std::span<char> field, bool normalise) {
  if (field.empty()) return expand_too_small;
  try {
    const std::string text(field_text(field));
    std::string out;
    // One position less than the field, so a completed result leaves at least one trailing blank.
    out.reserve(field.size() - 1);
    const int code = Expander(text, out, field.size() - 1, 0).run();
    if (!expansion_complete(code)) return code;
    fill_field(field, normalise ? normalise_path_text(significant_text(out)) : out);
    return code;
  } catch (const std::bad_alloc&) {
    return expand_no_memory;
  }
}

}  // namespace

int expchaine(std::span<char> field) { return expand_field(field, false); }

std::string normalise_path_text(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_separator(text[i])) {
      out += text[i++];
      continue;
    }
    out += '/';
    // Each run of separators has already written its one '/', and a "./" right after a separator
    // is skipped with it: "a//./b\c" becomes "a/b/c". A leading "./" follows no separator and is
    // kept.
    while (i < text.size() && is_separator(text[i])) {
      ++i;
      if (i + 1 < text.size() && text[i] == '.' && is_separator(text[i + 1])) i += 2;
    }
  }
  return out;
}

int expand_path(std::span<char> field) { return expand_field(field, true); }

int expand_path_string(std::string& name, std::size_t size) {
  // Stricter by one than expand_string and with its own code: for size 10, a name of 9 characters
  // gives -42 here, while expchaine_string still accepts 9.
  if (size == 0 || name.size() + 1 >= size) return expand_no_room;
  return expand_string(name, size, expand_path);
}

int expchaine_string(std::string& text, std::size_t size) {
  return expand_string(text, size, expchaine);
}

void wexpand_path(std::string_view input, std::span<char> result, int& error) {
  expand_by_reference(input, result, error, expand_path);
}

void wexpchaine(std::string_view input, std::span<char> result, int& error) {
  expand_by_reference(input, result, error, expchaine);
}

}  // namespace zmt::sys
