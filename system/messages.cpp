/*
 * Keeps sections of text entries whose values can be overridden step by step, loads them from a
 * text file with conditions and writes them back. Texts, headers and file names lie in one dynamic
 * storage and are named by offset. An entry is changed by storing a new version that points to the
 * one before; Loader, set_parameter and set_message all end in store_version. A '+' in a
 * parameter's new version becomes a reference to the previous one and is resolved only when
 * find_parameter reads the value. Storer turns references back into '+' when it writes.
 */
#include "system/messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/fs.h"
#include "system/environ.h"
#include "system/fixtext.h"
#include "system/hooks.h"
#include "system/memory.h"
#include "system/profile.h"

namespace zmt::sys {

namespace {

// The header before each text holds the file name offset in bytes 0 to 3, the previous version in
// 4 to 7, the line in 8 and 9, the flags in 10 and a zero in 11. read_header and write_header must
// agree on this layout.
constexpr std::int32_t header_size = 12;
constexpr std::int32_t text_increment = 1024;
constexpr std::size_t section_name_limit = 31;
// Seven conditions may be open at once and the eighth fails. Conditions inside a skipped part do
// not count towards this.
constexpr int max_conditions = 7;
// Bounds the resolution of references, which a damaged file could make
// circular or explosive.
constexpr int max_replacements = 4096;
constexpr std::size_t reference_length = 11;  // "+(XXXXXXXX)"

struct MessageSection {
  std::string name;
  std::vector<std::int32_t> entries;  // text offsets of the current versions
};

struct MessagesState {
  // Decides the flag that mode_flags gives to new versions; versions already stored keep theirs.
  bool parameter_mode = true;
};

MessagesState& messages_state() {
  static MessagesState state;
  return state;
}

}  // namespace

// Sections in order of creation over one text storage holding every file name
// and every entry version (a 12-byte header, then the text and its NUL).
class MessageTable {
 public:
  DynamicStorage* text = nullptr;
  std::vector<MessageSection> sections;
  // Lets an offset be checked before it is followed: the end mark -1, a file name offset or a
  // number read from a text is not in the set.
  std::unordered_set<std::int32_t> versions;  // text offsets of every entry version
};

namespace {

std::string_view left_trimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_blank_code(text[first])) ++first;
  return text.substr(first);
}

std::string_view trimmed(std::string_view text) { return significant_text(left_trimmed(text)); }

bool is_parameter_text(std::string_view text) { return text.find('=') != std::string_view::npos; }

// Without '=' the whole trimmed text is the key, since find then gives npos.
std::string_view key_of(std::string_view text) { return trimmed(text.substr(0, text.find('='))); }

// Only the first '=' separates, so "a = b=c" has the value "b=c". Blanks at the end of the value
// are kept.
std::string_view value_of(std::string_view text) {
  const std::size_t equal = text.find('=');
  return equal == std::string_view::npos ? std::string_view{}
                                         : left_trimmed(text.substr(equal + 1));
}

MessageSection* section_at(MessageTable* table, int section) {
  if (table == nullptr || section < 0 || section >= static_cast<int>(table->sections.size())) {
    return nullptr;
  }
  return &table->sections[static_cast<std::size_t>(section)];
}

const MessageSection* section_at(const MessageTable* table, int section) {
  // The cast is harmless because the other overload only reads the table, and the result is const
  // again.
  return section_at(const_cast<MessageTable*>(table), section);
}

bool is_version(const MessageTable* table, std::int32_t offset) {
  return table != nullptr && table->versions.count(offset) != 0;
}

// Serves entry texts and file names alike. The result is a copy, so it stays valid when the
// storage later moves, and the search for the NUL stops at the used size.
std::string text_at(const MessageTable* table, std::int32_t offset) {
  const auto* base = static_cast<const char*>(dynamic_address(table->text, offset));
  if (base == nullptr) return {};
  const std::size_t room = static_cast<std::size_t>(dynamic_used(table->text) - offset);
  return std::string(base, strnlen(base, room));
}

// text_offset must belong to a stored version, as the address is not checked for null here.
// Callers take it from a section's entries or test it with is_version first.
MessageEntry read_header(const MessageTable* table, std::int32_t text_offset) {
  MessageEntry entry;
  const auto* p = static_cast<const char*>(dynamic_address(table->text, text_offset - header_size));
  std::memcpy(&entry.file, p, 4);
  std::memcpy(&entry.previous, p + 4, 4);
  std::memcpy(&entry.line, p + 8, 2);
  std::memcpy(&entry.flags, p + 10, 1);
  return entry;
}

void write_header(MessageTable* table, std::int32_t text_offset, const MessageEntry& entry) {
  auto* p = static_cast<char*>(dynamic_address(table->text, text_offset - header_size));
  std::memcpy(p, &entry.file, 4);
  std::memcpy(p + 4, &entry.previous, 4);
  std::memcpy(p + 8, &entry.line, 2);
  std::memcpy(p + 10, &entry.flags, 1);
  p[11] = '\0';
}

// Stores one entry version; the offset of its text, or -1.
std::int32_t store_version(MessageTable* table, MessageEntry entry, std::string_view text) {
  // Leaves room for the header, the NUL and the rounding up to 4, so that the size still fits in
  // 32 bits.
  if (text.size() > static_cast<std::size_t>(INT32_MAX - header_size - 8)) return -1;
  const auto size = static_cast<std::int32_t>(header_size + text.size() + 1);
  const std::int32_t offset = dynamic_alloc(table->text, size);
  if (offset < 0) return -1;
  // Versions are named by their text, not their header: a reservation at offset 40 gives version
  // 52. Both addresses are fetched after the reservation, which may have moved the storage.
  const std::int32_t text_offset = offset + header_size;
  write_header(table, text_offset, entry);
  auto* p = static_cast<char*>(dynamic_address(table->text, text_offset));
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  table->versions.insert(text_offset);
  return text_offset;
}

std::uint8_t mode_flags() { return messages_state().parameter_mode ? message_is_parameter : 0; }

std::int16_t line_field(int line) { return static_cast<std::int16_t>(line); }

int add_message(MessageTable* table, MessageSection& section, std::string_view text,
                std::int32_t file, int line) {
  const std::int32_t offset =
      store_version(table, MessageEntry{file, -1, line_field(line), mode_flags()}, text);
  if (offset < 0) return -1;
  section.entries.push_back(offset);
  return 0;
}

// Gives the index in the section, not an offset, of the first entry with this key. With live_only
// set, entries whose current version is unset are passed over.
int find_parameter_slot(const MessageTable* table, const MessageSection& section,
                        std::string_view key, bool live_only) {
  for (std::size_t j = 0; j < section.entries.size(); ++j) {
    const std::int32_t offset = section.entries[j];
    if (live_only && (read_header(table, offset).flags & message_is_unset) != 0) continue;
    const std::string text = text_at(table, offset);
    if (is_parameter_text(text) && key_of(text) == key) return static_cast<int>(j);
  }
  return -1;
}

// Each '+' that is not part of "++" becomes a reference to the version at offset.
std::string with_references(std::string_view text, std::int32_t offset) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '+') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '+') {
      // The pair stays doubled in storage; resolve_value reduces it to a single '+' on reading.
      out += "++";
      ++i;
    } else {
      // With the previous version at offset 52, "P=+;b" is stored as "P=+(00000034);b". The eight
      // upper-case digits are the form reference_at accepts.
      out += format_text("+(%08X)", static_cast<unsigned>(offset));
    }
  }
  return out;
}

// Adds the parameter or makes a new version of it; -1 when not a parameter
// or out of memory.
int modify_parameter(MessageTable* table, MessageSection& section, std::string_view text,
                     std::int32_t file, int line) {
  const std::string_view parameter = left_trimmed(text);
  if (!is_parameter_text(parameter)) return -1;
  // Unset entries are searched too, so setting an unset parameter again reuses its slot: the new
  // version does not carry the unset flag.
  const int slot = find_parameter_slot(table, section, key_of(parameter), false);
  // A first version has nothing to refer to, so its '+' signs are stored as they are.
  if (slot < 0) return add_message(table, section, parameter, file, line);
  // The reference stays valid across store_version, which adds to the storage and the version set
  // but not to section.entries.
  std::int32_t& current = section.entries[static_cast<std::size_t>(slot)];
  const std::int32_t offset =
      store_version(table, MessageEntry{file, current, line_field(line), mode_flags()},
                    with_references(parameter, current));
  if (offset < 0) return -1;
  // Changed only after the new version is stored, so a refusal leaves the old value current.
  current = offset;
  return 0;
}

// The caller has found '+' at i. The length test comes first so that the fixed positions of the
// parentheses and the eight digits lie inside the text; lower-case digits are refused.
std::optional<std::int32_t> reference_at(std::string_view text, std::size_t i) {
  if (text.size() < i + reference_length || text[i + 1] != '(' || text[i + 10] != ')') {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (std::size_t k = i + 2; k < i + 10; ++k) {
    const char c = text[k];
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      value = value * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return static_cast<std::int32_t>(value);
}

std::string origin_text(const MessageTable* table, std::int32_t offset) {
  std::string origin;
  message_origin(origin, table, offset);
  return origin;
}

// Resolves "++" and the references of a stored value.
std::string resolve_value(const MessageTable* table, std::int32_t entry, std::string value) {
  const bool older = profile().messages_plus_as_null;
  std::size_t i = 0;
  int replacements = 0;
  bool traced = false;
  // Each pass either removes the '+' at i, replaces it or steps over it. With version 52 holding
  // "P=a", the value "+(00000034);b" becomes "a;b".
  while ((i = value.find('+', i)) != std::string::npos) {
    if (!traced) {
      information("   - " + text_at(table, entry) + " " + origin_text(table, entry));
      traced = true;
    }
    if (i + 1 < value.size() && value[i + 1] == '+') {
      // Erasing one sign and stepping over the other keeps the remaining '+' from being taken for
      // a reference: "a++b" gives "a+b".
      value.erase(i, 1);
      ++i;
      continue;
    }
    const std::optional<std::int32_t> reference = reference_at(value, i);
    // The replacement count ends circular references: once it is used up, further references are
    // treated like unknown ones below.
    if (reference && is_version(table, *reference) && replacements < max_replacements) {
      const std::string older_text = text_at(table, *reference);
      information(
          format_text("   %08X -> %s ", static_cast<unsigned>(*reference), older_text.c_str()) +
          origin_text(table, *reference));
      value.replace(i, reference_length, value_of(older_text));
      ++replacements;
      continue;  // the inserted text may hold references of its own
    }
    if (older) {
      value.replace(i, 1, "$(ZMTNULL)");
      // Steps over the ten characters just inserted.
      i += 10;
    } else if (reference) {
      information("ref=[" + value.substr(i, reference_length) + "]\n");
      // The reference stays visible after the inserted text, and the step passes both. Otherwise
      // the same '+' would be found again on the next pass.
      value.insert(i, "$(ZMTNULL)");
      i += 10 + reference_length;
    } else {
      ++i;
    }
  }
  if (traced) information(value);
  return value;
}

// ---- Loading

enum class LoadFault {
  // One value for each kind of load failure; current_text and older_text turn it into one of two
  // wordings, chosen by the profile.
  opening,
  skipped_to_end,
  too_deep,
  bad_condition,
  else_alone,
  endif_alone,
  bad_keyword,
  open_at_end,
  refused,
};

class Loader {
 public:
  Loader(MessageTable* table, bool merging, std::string path)
      : table_(table), merging_(merging), path_(std::move(path)) {}

  void run(const std::string& content) {
    // The path is stored before any entry, because its offset goes into the header of each entry
    // read from this file.
    file_ = dynamic_store_string(table_->text, path_);
    if (file_ < 0) fail(LoadFault::refused, 0, "");
    std::size_t start = 0;
    while (start < content.size()) {
      std::size_t end = content.find('\n', start);
      if (end == std::string::npos) end = content.size();
      // Counted before the line is handled, so numbering starts at 1. A newline at the very end
      // does not start another line.
      ++line_;
      handle_line(std::string_view(content).substr(start, end - start));
      start = end + 1;
    }
    // Tested before depth_, because a skipped condition is also an open one and would otherwise be
    // reported by the more general message.
    if (skipping_) fail(LoadFault::skipped_to_end, line_, "");
    if (depth_ > 0) fail(LoadFault::open_at_end, -1, "");
  }

 private:
  [[noreturn]] void fail(LoadFault fault, int line, std::string_view detail) {
    const char* file = path_.c_str();
    const std::string d(detail);
    if (profile().messages_older_texts) {
      fatal(older_text(fault, file, line, d));
    }
    fatal(format_text("load_messages: file '%s', line %d : %s", file, line,
                      current_text(fault, d).c_str()));
  }

  static std::string current_text(LoadFault fault, const std::string& d) {
    switch (fault) {
      case LoadFault::opening: return "Error opening file - currently used?";
      case LoadFault::skipped_to_end: return "'/if' without '/endif'";
      case LoadFault::too_deep: return "too many nested conditions: " + d;
      case LoadFault::bad_condition: return "invalid condition: " + d;
      case LoadFault::else_alone: return "'/else' without '/if'";
      case LoadFault::endif_alone: return "'/endif' without '/if'";
      case LoadFault::bad_keyword: return "Unknown keyword : '/" + d + "'";
      case LoadFault::open_at_end: return "'/if' without '/endif' at end of file.";
      case LoadFault::refused: return "Error loading file.";
    }
    return {};
  }

  static std::string older_text(LoadFault fault, const char* file, int line, const std::string& d) {
    switch (fault) {
      case LoadFault::opening:
        return format_text("load_messages: Error opening file '%s', currently used ?", file);
      case LoadFault::skipped_to_end:
        return format_text("load_messages: file '%s', line %d '/if' without '/endif'\n", file,
                           line);
      case LoadFault::too_deep:
        return format_text("load_messages: file '%s' line %d, too many nested conditions: %s\n",
                           file, line, d.c_str());
      case LoadFault::bad_condition:
        return format_text("load_messages: file '%s' line %d, invalid condition: %s\n", file, line,
                           d.c_str());
      case LoadFault::else_alone:
        return format_text("load_messages: file '%s', line %d: '/else' without '/if'\n", file,
                           line);
      case LoadFault::endif_alone:
        return format_text("load_messages: file '%s', line %d: '/endif' without '/if'\n", file,
                           line);
      case LoadFault::bad_keyword:
        return format_text("load_messages: file '%s', line %d: Unknown keyword : '/%s'\n", file,
                           line, d.c_str());
      case LoadFault::open_at_end:
        return format_text("load_messages: file '%s': '/if' without '/endif' at end of file.\n",
                           file);
      case LoadFault::refused: return format_text("fatal error loading file %s\n", file);
    }
    return {};
  }

  // Lines of a false condition are passed over, nested conditions whole,
  // until its "/else" or "/endif".
  void skip_line(std::string_view line) {
    const std::string_view t = left_trimmed(line);
    // Works on the raw line, comment included, as only the start of the line matters. For "/if A",
    // "/if B", "/endif", "/endif" with A false, skipped_depth_ goes to 1 and back to 0, and the
    // second "/endif" ends the skipping.
    if (t.substr(0, 3) == "/if") {
      ++skipped_depth_;
    } else if (t.substr(0, 6) == "/endif") {
      if (skipped_depth_ == 0) {
        skipping_ = false;
        --depth_;
      } else {
        --skipped_depth_;
      }
    } else if (t.substr(0, 5) == "/else" && skipped_depth_ == 0) {
      // depth_ is left alone, since the condition stays open until its "/endif".
      skipping_ = false;
    }
  }

  // A single '#' starts a comment and a doubled one stands for the character itself: "a##b#c"
  // gives "a#b".
  static std::string without_comment(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '#') {
        out += line[i];
      } else if (i + 1 < line.size() && line[i + 1] == '#') {
        out += '#';
        ++i;
      } else {
        break;
      }
    }
    return out;
  }

  void handle_line(std::string_view raw) {
    // Must come first: in a skipped part, unknown keywords, section lines and entries have to pass
    // without effect.
    if (skipping_) {
      skip_line(raw);
      return;
    }
    const std::string text = without_comment(significant_text(raw));
    const std::string_view t = trimmed(text);
    if (t.empty()) return;
    // A line starting with "//" is not a keyword and can be an entry.
    if (t[0] == '/' && t.substr(0, 2) != "//") {
      keyword(t);
    } else if (t[0] == '[') {
      open_section(t.substr(1));
    } else if (section_ >= 0) {
      entry(text);
    }
  }

  void keyword(std::string_view t) {
    const std::string_view word = t.substr(1);
    // Only the start of the word is compared, so "/if(NAME)" needs no blank after the keyword.
    if (word.substr(0, 2) == "if") {
      condition(t, word.substr(2));
    } else if (word.substr(0, 4) == "else") {
      if (depth_ == 0) fail(LoadFault::else_alone, line_, t);
      // Reaching "/else" here means the part before it was read, so the rest up to "/endif" must
      // be skipped.
      skipping_ = true;
      skipped_depth_ = 0;
    } else if (word.substr(0, 5) == "endif") {
      if (depth_ == 0) fail(LoadFault::endif_alone, line_, t);
      --depth_;
    } else {
      fail(LoadFault::bad_keyword, line_, word);
    }
  }

  void condition(std::string_view t, std::string_view rest) {
    if (depth_ >= max_conditions) fail(LoadFault::too_deep, line_, t);
    rest = left_trimmed(rest);
    // Removes closing brackets and blanks in any mixture, then one opening bracket: "/if (LANG ==
    // en)" leaves "LANG == en", with the name "LANG", the operator "==" and the compared text
    // "en".
    while (!rest.empty() &&
           (is_blank_code(rest.back()) || rest.back() == ')' || rest.back() == '}')) {
      rest.remove_suffix(1);
    }
    if (!rest.empty() && (rest[0] == '(' || rest[0] == '{')) rest.remove_prefix(1);
    // The name runs up to the first blank, so the operator must be set off from it by a blank.
    std::size_t name_end = 0;
    while (name_end < rest.size() && !is_blank_code(rest[name_end])) ++name_end;
    const std::string name(rest.substr(0, name_end));
    const std::string_view operation = left_trimmed(rest.substr(name_end));
    bool holds = false;
    // A name alone asks only whether the variable is set, whatever its value.
    if (operation.empty()) {
      holds = get_variable(name).has_value();
    } else {
      const std::string_view op = operation.substr(0, 2);
      if (op != "==" && op != "!=") fail(LoadFault::bad_condition, line_, t);
      const std::string_view compared = left_trimmed(operation.substr(2));
      const std::optional<std::string> value = get_variable(name);
      // A comparison with an unknown variable is false for "!=" as well as for "==".
      if (!value) {
        warning(format_text("load_messages: file '%s' line %d, unknown variable : %s\n",
                            path_.c_str(), line_, std::string(t).c_str()));
      } else {
        // Equal texts satisfy "==" and unequal ones "!=", since both sides of the middle
        // comparison are truth values.
        holds = (*value == compared) == (op == "==");
      }
    }
    // Counted even when the condition is false, because its "/endif" takes one off in either case.
    ++depth_;
    if (!holds) {
      skipping_ = true;
      skipped_depth_ = 0;
    }
  }

  void open_section(std::string_view rest) {
    // Cut to the same length as in add_section, so that merging finds a section whose name was
    // shortened. Without ']' the rest of the line is taken, up to the limit.
    const std::string name(rest.substr(0, std::min(rest.find(']'), section_name_limit)));
    // Only merging looks for an existing section; in a new table, a name that appears twice makes
    // two sections.
    section_ = merging_ ? find_section(table_, name) : -1;
    if (section_ < 0) section_ = add_section(table_, name);
  }

  void entry(const std::string& text) {
    // The reference holds for this call, as adding an entry does not change the list of sections.
    MessageSection& section = table_->sections[static_cast<std::size_t>(section_)];
    if (!merging_) {
      if (add_message(table_, section, text, file_, line_) != 0) fail(LoadFault::refused, 0, "");
      return;
    }
    if (!is_parameter_text(text)) {
      warning(format_text(
          "load_messages: file '%s', trying to modify a non-parameter message: [%s] %s\n",
          path_.c_str(), section.name.c_str(), text.c_str()));
    }
    // For a text without '=' this gives -1, so loading ends after the warning above.
    if (modify_parameter(table_, section, text, file_, line_) != 0) fail(LoadFault::refused, 0, "");
  }

  MessageTable* table_;
  bool merging_;
  std::string path_;
  std::int32_t file_ = -1;
  int line_ = 0;
  int section_ = -1;
  int depth_ = 0;          // open conditions
  bool skipping_ = false;  // inside a false condition
  int skipped_depth_ = 0;  // conditions opened inside the skipped part
};

}  // namespace

MessageTable* new_messages() {
  auto* table = new MessageTable;
  table->text = dynamic_create(text_increment);
  if (table->text == nullptr) {
    delete table;
    return nullptr;
  }
  return table;
}

int free_messages(MessageTable* table) {
  if (table == nullptr) return 0;
  dynamic_destroy(table->text);
  delete table;
  return 0;
}

// A null table asks for a new one; otherwise the file is merged into the given table, which is
// also the one returned. A missing file is no error and returns the table as it came, null
// included.
MessageTable* load_messages(MessageTable* table, std::string_view path) {
  const std::string file(path);
  const std::optional<std::string> content = platform::read_file(file);
  if (!content) {
    if (!platform::path_exists(file)) return table;
    if (profile().messages_older_texts) {
      fatal(format_text("load_messages: Error opening file '%s', currently used ?", file.c_str()));
    }
    fatal(format_text("load_messages: file '%s', line %d : %s", file.c_str(), 0,
                      "Error opening file - currently used?"));
  }
  const bool merging = table != nullptr;
  MessageTable* target = merging ? table : new_messages();
  if (target == nullptr) {
    fatal(profile().messages_older_texts
              ? format_text("fatal error loading file %s\n", file.c_str())
              : format_text("load_messages: file '%s', line %d : %s", file.c_str(), 0,
                            "Error loading file."));
  }
  Loader(target, merging, file).run(*content);
  // Gives back the unused end of the last increment; later changes make the storage grow again.
  dynamic_shrink(target->text);
  return target;
}

// Gives the first section of that name. The comparison is exact, so a name longer than 31
// characters matches nothing, as stored names are cut.
int find_section(const MessageTable* table, std::string_view name) {
  if (table == nullptr) return -1;
  for (std::size_t i = 0; i < table->sections.size(); ++i) {
    if (table->sections[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::string> section_name(const MessageTable* table, int section) {
  const MessageSection* s = section_at(table, section);
  if (s == nullptr) return std::nullopt;
  return s->name;
}

// Does not look for an existing section of the same name. The list may move, so pointers from
// section_at are not valid after this call.
int add_section(MessageTable* table, std::string_view name) {
  if (table == nullptr) return -1;
  table->sections.push_back(MessageSection{std::string(name.substr(0, section_name_limit)), {}});
  return static_cast<int>(table->sections.size()) - 1;
}

int section_count(const MessageTable* table) {
  return table == nullptr ? -1 : static_cast<int>(table->sections.size());
}

int entry_count(const MessageTable* table, int section) {
  const MessageSection* s = section_at(table, section);
  return s == nullptr ? -1 : static_cast<int>(s->entries.size());
}

// An entry that does not exist gives no value, while an unset one gives an empty text. References
// in the text are returned unresolved.
std::optional<std::string> get_message(const MessageTable* table, int section, int entry) {
  const MessageSection* s = section_at(table, section);
  if (s == nullptr || entry < 0 || entry >= static_cast<int>(s->entries.size()))
    return std::nullopt;
  const std::int32_t offset = s->entries[static_cast<std::size_t>(entry)];
  if ((read_header(table, offset).flags & message_is_unset) != 0) return std::string();
  return text_at(table, offset);
}

std::optional<std::string> find_parameter(const MessageTable* table, int section,
                                          std::string_view key, std::int32_t* entry) {
  const MessageSection* s = section_at(table, section);
  if (s == nullptr) return std::nullopt;
  const int slot = find_parameter_slot(table, *s, key, true);
  if (slot < 0) return std::nullopt;
  const std::int32_t offset = s->entries[static_cast<std::size_t>(slot)];
  // Gives the text offset of the current version, which message_header and message_origin accept,
  // not its index in the section.
  if (entry != nullptr) *entry = offset;
  return resolve_value(table, offset, std::string(value_of(text_at(table, offset))));
}

std::optional<std::string> get_parameter(const MessageTable* table, int section,
                                         std::string_view key) {
  return find_parameter(table, section, key, nullptr);
}

std::int32_t parameter_version(const MessageTable* table, int section, std::string_view key) {
  const MessageSection* s = section_at(table, section);
  if (s == nullptr) return -1;
  const int slot = find_parameter_slot(table, *s, key, true);
  return slot < 0 ? -1 : s->entries[static_cast<std::size_t>(slot)];
}

int set_parameter(MessageTable* table, int section, std::string_view text) {
  MessageSection* s = section_at(table, section);
  if (s == nullptr) return -1;
  if (!is_parameter_text(text)) {
    warning(format_text(
        "set_parameter : The program is trying to modify a non-parameter message: [%s] %s\n",
        s->name.c_str(), std::string(text).c_str()));
    return -1;
  }
  // File -1 marks a version set by the program; message_origin and version_to_store test for it.
  return modify_parameter(table, *s, text, -1, 0);
}

int set_message(MessageTable* table, int section, int entry, std::string_view text) {
  MessageSection* s = section_at(table, section);
  if (s == nullptr || entry < 0) return -1;
  // Fills the gap up to entry: in a section of two entries, setting entry 4 first adds
  // placeholders 2 and 3, then appends the text as 4.
  while (static_cast<int>(s->entries.size()) < entry) {
    if (add_message(table, *s, "undefined message", -1, 0) != 0) return -1;
  }
  if (entry == static_cast<int>(s->entries.size())) return add_message(table, *s, text, -1, 0);
  std::int32_t& current = s->entries[static_cast<std::size_t>(entry)];
  // Unlike modify_parameter, this stores the text as given, without turning '+' into references.
  // The link to the old version is kept.
  const std::int32_t offset =
      store_version(table, MessageEntry{-1, current, 0, mode_flags()}, text);
  if (offset < 0) return -1;
  current = offset;
  return 0;
}

int unset_parameter(MessageTable* table, int section, std::string_view key) {
  MessageSection* s = section_at(table, section);
  if (s == nullptr) return -1;
  for (const std::int32_t current : s->entries) {
    if (key_of(text_at(table, current)) != key) continue;
    // Marks the whole chain, not just the current version, so that version_to_store cannot fall
    // back to an older one. The walk ends because previous offsets lie lower, down to -1.
    for (std::int32_t v = current; is_version(table, v); v = read_header(table, v).previous) {
      MessageEntry header = read_header(table, v);
      header.flags |= message_is_unset;
      write_header(table, v, header);
    }
    return 0;
  }
  // Tells an unknown key apart from an invalid table or section, which gives -1.
  return -2;
}

// Returns the old mode so that the caller can restore it afterwards.
bool set_parameter_mode(bool flag) {
  const bool previous = messages_state().parameter_mode;
  messages_state().parameter_mode = flag;
  return previous;
}

// The checked way to a header: an offset that names no stored version gives no value.
std::optional<MessageEntry> message_header(const MessageTable* table, std::int32_t text_offset) {
  if (!is_version(table, text_offset)) return std::nullopt;
  return read_header(table, text_offset);
}

int message_origin(std::string& out, const MessageTable* table, std::int32_t text_offset) {
  out.clear();
  const std::optional<MessageEntry> header = message_header(table, text_offset);
  if (!header) return -1;
  // Any other value is the offset of a file name in the same storage as the texts.
  if (header->file == -1) {
    out = "set by program";
  } else {
    out = format_text("from '%s' line %d", text_at(table, header->file).c_str(), header->line);
  }
  return 0;
}

void unescape_newlines(std::string& text) {
  std::size_t i = 0;
  while ((i = text.find("\\n", i)) != std::string::npos) text.replace(i++, 2, "\n");
}

// Rewrites the current versions in place, so their offsets and the references to them stay valid.
// Older versions are left as they are.
void unescape_messages(MessageTable* table) {
  if (table == nullptr) return;
  for (const MessageSection& section : table->sections) {
    for (const std::int32_t offset : section.entries) {
      std::string text = text_at(table, offset);
      unescape_newlines(text);
      auto* p = static_cast<char*>(dynamic_address(table->text, offset));
      std::memcpy(p, text.c_str(), text.size() + 1);  // never longer than before
    }
  }
}

namespace {

// Writes the table's chosen versions through messages.tmp beside the target.
class Storer {
 public:
  Storer(MessageTable* table, std::string target) : table_(table), target_(std::move(target)) {
    const std::size_t sep = target_.find_last_of("/\\");
    // Placed in the target's own directory, so that the final step is a rename within one
    // directory.
    temporary_ =
        sep == std::string::npos ? "messages.tmp" : target_.substr(0, sep + 1) + "messages.tmp";
  }

  void section(const MessageSection& s) {
    out_ += "[" + s.name + "]\n";
    ++line_;
  }

  void entry(std::int32_t version, std::int32_t file) {
    std::string text = text_at(table_, version);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+' && i + 1 < text.size() && text[i + 1] == '+') {
        // Passes over the second sign too, so that "++(00000034)" is not shortened as if it held a
        // reference.
        ++i;
      } else if (text[i] == '+' && reference_at(text, i)) {
        // Offsets mean something only in this table, so "+(00000034)" is written as "+"; merging
        // the file later makes a new reference from it.
        text.erase(i + 1, reference_length - 1);
      }
    }
    out_ += text + "\n";
    MessageEntry header = read_header(table_, version);
    header.line = line_field(++line_);
    // A negative file leaves the origin file in the header unchanged.
    if (file >= 0) header.file = file;
    write_header(table_, version, header);
  }

  int finish() {
    // The old target is removed only after the new content has been written, so a failure here
    // leaves it in place.
    if (!platform::write_file(temporary_, out_)) {
      fatal(format_text("Store messages : error opening file '%s'", temporary_.c_str()));
    }
    if (platform::path_exists(target_)) platform::remove_file(target_);
    return platform::rename_file(temporary_, target_) ? 0 : -1;
  }

 private:
  MessageTable* table_;
  std::string target_;
  std::string temporary_;
  std::string out_;
  int line_ = 0;
};

// The version of an entry that store_parameters writes, or -1.
std::int32_t version_to_store(const MessageTable* table, std::int32_t current,
                              const std::string& target) {
  const MessageEntry head = read_header(table, current);
  if (head.file == -1) {
    // A live parameter set by the program is written whichever file is the target.
    const bool live = (head.flags & message_is_unset) == 0;
    if ((head.flags & message_is_parameter) != 0 && live) return current;
  }
  // Otherwise the newest live version read from the target itself is chosen. With "P=a" from one
  // file overridden by "P=b" from another, storing to the first writes "P=a". Paths are compared
  // as text, so the spelling must be the one used on loading.
  for (std::int32_t v = current; is_version(table, v); v = read_header(table, v).previous) {
    const MessageEntry h = read_header(table, v);
    if (h.file != -1 && (h.flags & message_is_unset) == 0 && text_at(table, h.file) == target)
      return v;
  }
  return -1;
}

}  // namespace

int store_parameters(MessageTable* table, std::string_view path) {
  if (table == nullptr) return -1;
  const std::string target(path);
  const std::int32_t file = dynamic_store_string(table->text, target);
  Storer storer(table, target);
  for (const MessageSection& section : table->sections) {
    bool started = false;
    for (const std::int32_t current : section.entries) {
      const std::int32_t version = version_to_store(table, current, target);
      if (version < 0) continue;
      // The section line waits for the first chosen entry, so sections with nothing to write are
      // left out. If no entry is chosen at all, an empty file is still written.
      if (!started) storer.section(section);
      started = true;
      storer.entry(version, file);
    }
  }
  return storer.finish();
}

int store_messages(MessageTable* table, std::string_view path) {
  if (table == nullptr) return -1;
  const std::string target(path);
  if (dynamic_store_string(table->text, target) < 0) {
    fatal(format_text("Store messages : error saving file name '%s'", target.c_str()));
  }
  Storer storer(table, target);
  for (const MessageSection& section : table->sections) {
    // Unlike store_parameters, this writes each section line, even for an empty section, and the
    // current version of each entry, wherever it came from.
    storer.section(section);
    for (const std::int32_t current : section.entries) storer.entry(current, -1);
  }
  return storer.finish();
}

// Restores only the parameter mode, to true; tables are owned by their callers and are not
// touched.
void reset_messages() { messages_state() = MessagesState{}; }

}  // namespace zmt::sys
