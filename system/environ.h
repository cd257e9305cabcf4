// Values of variables and path variables: the process environment first, then
// the environment table loaded from the layered environ.cfg files. TMP names
// the zone temporary directory, resolved from the zone's work number.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zmt::sys {

class MessageTable;

// Value of a variable, or none.
std::optional<std::string> get_variable(std::string_view name);
// Value of a path variable (NAME followed by PATH in the environment), or none.
std::optional<std::string> get_path_variable(std::string_view name);
// Where a variable's value comes from, for traces; 0, or -1 with empty text.
int variable_origin(std::string& out, std::string_view name);
int path_variable_origin(std::string& out, std::string_view name);

// Loads the environment table (once per process); failures are fatal.
void load_environment();
// Calls routine(key, value) for each entry of section "var"; a non-zero
// result ends the walk and is returned; -1 without section "var".
int for_each_variable(const std::function<int(const std::string&, const std::string&)>& routine);
// Merges directory/name from every directory of the list, last first.
MessageTable* load_messages_dirs(MessageTable* table, std::string_view list, std::string_view name);
int load_list_messages(std::string_view name, std::string_view list);
int load_search_messages(std::string_view name, std::string_view directory);
std::optional<std::string> get_list_parameter(std::string_view section, std::string_view key);
std::optional<std::string> get_search_message(std::string_view section, int entry);
std::optional<std::string> get_search_parameter(std::string_view section, std::string_view key);
void free_environment();
void free_list_messages();
void free_search_messages();
// The environment table, or null while absent.
MessageTable* environment_table();

// Cuts leading codes 1..32 and trailing codes 0..32, in place.
std::string& trim_blanks(std::string& text);
// Splits at the first '=' into trimmed key and value; -1 when there is none.
int split_parameter(std::string_view text, std::string& key, std::string& value);

// Tables, TMP cache and load guard back to the start state (tests).
void reset_environment();

}  // namespace zmt::sys
