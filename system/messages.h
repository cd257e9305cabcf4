// Message tables: named sections of text entries loaded from message files
// (comments, /if conditions, sections); parameters KEY = value keep every
// older version, and a '+' in a changed value refers to the previous one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zmt::sys {

// Header of one entry version in the table's text storage.
struct MessageEntry {
  std::int32_t file = -1;      // offset of the file name text, -1: set by program
  std::int32_t previous = -1;  // offset of the older version's text, -1: none
  std::int16_t line = 0;
  std::uint8_t flags = 0;
};
constexpr std::uint8_t message_is_parameter = 1;
constexpr std::uint8_t message_is_unset = 2;

class MessageTable;

// Loads a file into a new table (null table) or merges it; a missing file
// returns the table unchanged. Syntax errors are fatal.
MessageTable* load_messages(MessageTable* table, std::string_view path);
MessageTable* new_messages();
int free_messages(MessageTable* table);
int find_section(const MessageTable* table, std::string_view name);
std::optional<std::string> section_name(const MessageTable* table, int section);
int add_section(MessageTable* table, std::string_view name);
int section_count(const MessageTable* table);
int entry_count(const MessageTable* table, int section);
// The current version's text (empty when unset), or none.
std::optional<std::string> get_message(const MessageTable* table, int section, int entry);
// The first live parameter with this key: its value with references resolved;
// entry receives the offset of its current version's text.
std::optional<std::string> find_parameter(const MessageTable* table, int section,
                                          std::string_view key, std::int32_t* entry);
std::optional<std::string> get_parameter(const MessageTable* table, int section,
                                         std::string_view key);
// The text offset of the current version of the first live parameter with
// this key, its value left unresolved; -1 when none.
std::int32_t parameter_version(const MessageTable* table, int section, std::string_view key);
int set_parameter(MessageTable* table, int section, std::string_view text);
int set_message(MessageTable* table, int section, int entry, std::string_view text);
int unset_parameter(MessageTable* table, int section, std::string_view key);
bool set_parameter_mode(bool flag);
// The header of the entry version whose text lies at this offset.
std::optional<MessageEntry> message_header(const MessageTable* table, std::int32_t text_offset);
// "set by program" or "from '%s' line %d"; -1 and empty when no header.
int message_origin(std::string& out, const MessageTable* table, std::int32_t text_offset);
void unescape_newlines(std::string& text);
void unescape_messages(MessageTable* table);
int store_parameters(MessageTable* table, std::string_view path);
int store_messages(MessageTable* table, std::string_view path);
// Parameter mode back to on (tests).
void reset_messages();

}  // namespace zmt::sys
