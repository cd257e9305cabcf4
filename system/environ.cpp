#include "system/environ.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/filelock.h"
#include "platform/fs.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/fixtext.h"
#include "system/hooks.h"
#include "system/messages.h"
#include "system/profile.h"

namespace zmt::sys {
namespace {

// Room for the names formed here; wide enough for any path of the system, so
// that a long zone path is never cut or taken for an undefined variable.
constexpr std::size_t name_room = 4096;
constexpr std::size_t max_work_number_digits = 8;

struct EnvironmentState {
  MessageTable* table = nullptr;
  bool loading = false;   // the base file is being read: no second load
  std::string tmp_cache;  // the resolved TMP, empty until resolved
  MessageTable* list_table = nullptr;
  MessageTable* search_table = nullptr;
  std::string wanted;  // the variable whose look-up loads the configuration
};

// Never destroyed: exit handlers of other units may still expand names.
EnvironmentState& env_state() {
  static EnvironmentState* state = new EnvironmentState;
  return *state;
}

std::optional<std::string> process_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

MessageTable* table_for_lookup() {
  EnvironmentState& s = env_state();
  if (s.table == nullptr && !s.loading) load_environment();
  return s.table;
}

// The variable of the process environment that a look-up of the section
// stands for: the name itself, or the name and PATH for a path variable.
std::string environment_name(const char* section_name, std::string_view key) {
  return std::string(key) + (std::string_view(section_name) == "path" ? "PATH" : "");
}

std::optional<std::string> table_value(const char* section_name, std::string_view key) {
  if (env_state().table == nullptr) env_state().wanted = environment_name(section_name, key);
  MessageTable* table = table_for_lookup();
  const int section = find_section(table, section_name);
  if (section < 0) return std::nullopt;
  std::optional<std::string> value = get_parameter(table, section, key);
  if (value) value->resize(significant_length(*value));
  return value;
}

// The entry version holding a value of the table, for its origin (the value
// is not resolved again, so its traces are not repeated); -1 when none.
std::int32_t table_entry(const char* section_name, std::string_view key) {
  MessageTable* table = table_for_lookup();
  return parameter_version(table, find_section(table, section_name), key);
}

std::string expanded_name(std::string name, int& code) {
  code = expand_path_string(name, name_room);
  return name;
}

std::string first_line(const std::string& content) {
  return std::string(significant_text(content.substr(0, content.find('\n'))));
}

bool is_work_number(const std::string& text) {
  if (text.empty() || text.size() > max_work_number_digits) return false;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// The counter's first line read as "%x": blanks, an optional sign and "0x",
// then hexadecimal digits; 0 when none.
std::uint32_t parse_counter(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])) != 0) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) i += 2;
  std::uint32_t value = 0;
  for (; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])) != 0; ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return negative ? 0u - value : value;
}

// The zone's work number, read from its workzone.num; fatal when unreadable
// or not 1 to 8 hexadecimal digits (it becomes part of a path).
std::string read_zone_number(const std::string& zone_file) {
  const bool older = profile().tmp_single_read_text;
  const std::optional<std::string> content = platform::read_file(zone_file);
  if (!content) {
    fatal(format_text(
        older ? "Error reading '%s' file\n" : "Error opening file '%s' for read access\n",
        zone_file.c_str()));
  }
  const std::string number = first_line(*content);
  if (content->empty() || !is_work_number(number)) {
    fatal(format_text(older ? "Error reading '%s' file\n" : "Error reading file '%s'\n",
                      zone_file.c_str()));
  }
  return number;
}

std::string counter_path() {
  int code = 0;
  std::string path = expanded_name("$ZMTCONF/workzone.num", code);
  if (code == 0) return path;
  information(format_text("%s expansion error : %d", path.c_str(), code));
  path = expanded_name("$ZMTHOME/client/zmtconf/workzone.num", code);
  if (code != 0) fatal("ZMTHOME is not defined\n");
  return path;
}

// Draws a new number from the global counter and gives it to the zone. The
// counter stays locked until the zone's file exists, so that two processes
// never draw for one zone nor hand one number to two zones.
std::string draw_zone_number(const std::string& zone_file) {
  const std::string counter = counter_path();
  platform::LockedFile file(counter);
  const std::optional<std::string> content = file.read_all();
  if (!file.is_open() || !content || content->empty()) {
    fatal(format_text("Error reading '%s' file\n", counter.c_str()));
  }
  if (platform::path_exists(zone_file)) return read_zone_number(zone_file);
  const std::string line = format_text("%08x\n", parse_counter(first_line(*content)) + 1u);
  if (!file.write_at_start(line)) fatal(format_text("Error reading '%s' file\n", counter.c_str()));
  switch (platform::create_whole_exclusive(zone_file, line)) {
    case platform::CreateResult::created: return line.substr(0, max_work_number_digits);
    case platform::CreateResult::exists: return read_zone_number(zone_file);
    case platform::CreateResult::failed: break;
  }
  fatal(format_text("Error creating '%s' file\n", zone_file.c_str()));
}

void ensure_directory(const std::string& directory) {
  if (is_directory(directory) == 0 && make_path(directory) != 0) {
    fatal(format_text("Could not create temporary directory '%s'", directory.c_str()));
  }
}

std::optional<std::string> resolve_tmp() {
  if (std::optional<std::string> fixed = process_variable("ZMTTMPDIR")) return fixed;
  EnvironmentState& s = env_state();
  if (!s.tmp_cache.empty()) {
    ensure_directory(s.tmp_cache);
    return s.tmp_cache;
  }
  int code = 0;
  const std::string zone_file = expanded_name("$ZMTZONE/workzone.num", code);
  if (code != 0) fatal("ZMTZONE is not defined\n");
  const std::string number =
      platform::path_exists(zone_file) ? read_zone_number(zone_file) : draw_zone_number(zone_file);
  std::string directory = expanded_name("$ZMTTMP/" + number, code);
  if (code != 0) return std::nullopt;  // TMP stays undefined and is tried again
  ensure_directory(directory);
  s.tmp_cache = directory;
  return s.tmp_cache;
}

std::string config_file_in(const std::string& directory) { return directory + "/environ.cfg"; }

std::vector<std::string> env_directories() {
  std::string list(name_room, ' ');
  int code = 0;
  wexpand_path("?ENV", list, code);
  if (code != 0) fatal("Error loading 'environ.cfg' files\n");
  return split_directory_list(list);
}

MessageTable* load_or_die(MessageTable* table, const std::string& file) {
  information(format_text("loading configuration file '%s'", file.c_str()));
  MessageTable* loaded = load_messages(table, file);
  if (loaded == nullptr) fatal(format_text("Error loading '%s'\n", file.c_str()));
  return loaded;
}

void set_platform_variables(MessageTable* table) {
  const int section = find_section(table, "var");
  if (section < 0) return;
  const bool mode = set_parameter_mode(false);
  set_parameter(table, section, "WINDOWS = 1");
  set_parameter(table, section, "PC = 1");
  set_parameter_mode(mode);
}

std::string join_list(const std::vector<std::string>& directories, std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += (i == 0 ? "" : ";") + directories[i];
  return list;
}

// The layers after the base file: the last directory of ENV that is not the
// base is merged first; ENV is read again (that file may change it) and the
// rest merged from the last to the first, so the first directory wins.
void load_env_layers(MessageTable* table, const std::string& base) {
  std::vector<std::string> dirs = env_directories();
  std::string second;
  for (auto it = dirs.rbegin(); it != dirs.rend() && second.empty(); ++it) {
    if (config_file_in(*it) != base) second = config_file_in(*it);
  }
  if (second.empty()) return;
  load_or_die(table, second);
  dirs = env_directories();
  std::size_t remaining = dirs.size();
  while (remaining > 0) {
    const std::string file = config_file_in(dirs[remaining - 1]);
    if (file != base && file != second) break;
    --remaining;
  }
  if (remaining > 0) load_messages_dirs(table, join_list(dirs, remaining), "environ.cfg");
}

std::string base_file() {
  std::optional<std::string> home = process_variable("ZMTHOME");
  // The variable that is missing is named: the one looked up, which only a
  // configuration in ZMTHOME could define.
  const std::string& wanted = env_state().wanted;
  if (!home && wanted.empty()) fatal("The environment variable 'ZMTHOME' is not defined\n");
  if (!home) {
    fatal(
        format_text("The environment variable '%s' is not defined, and no ZMTHOME names a "
                    "configuration that defines it\n",
                    wanted.c_str()));
  }
  // Normalised like the directories of ENV, so that the base file is known
  // among them whatever separators ZMTHOME holds.
  std::string directory = normalise_path_text(*home);
  if (!directory.empty() && directory.back() == '/') directory.pop_back();
  return config_file_in(directory + "/config");
}

std::optional<std::string> table_lookup(MessageTable* table, std::string_view section_name,
                                        std::string_view key) {
  const int section = find_section(table, section_name);
  if (section < 0) return std::nullopt;
  return get_parameter(table, section, key);
}

void free_table(MessageTable*& table) {
  free_messages(table);
  table = nullptr;
}

}  // namespace

std::optional<std::string> get_variable(std::string_view name) {
  if (name == "TMP") return resolve_tmp();
  if (std::optional<std::string> value = process_variable(std::string(name))) return value;
  return table_value("var", name);
}

std::optional<std::string> get_path_variable(std::string_view name) {
  if (std::optional<std::string> value = process_variable(std::string(name) + "PATH")) return value;
  return table_value("path", name);
}

int variable_origin(std::string& out, std::string_view name) {
  out.clear();
  if (name == "TMP") {
    if (process_variable("ZMTTMPDIR")) {
      out = "from environment variable ZMTTMPDIR";
      return 0;
    }
    if (!env_state().tmp_cache.empty()) {
      out = "set by program";
      return 0;
    }
    return -1;
  }
  if (process_variable(std::string(name))) {
    out = "from environment";
    return 0;
  }
  const std::int32_t entry = table_entry("var", name);
  if (entry < 0) return -1;
  return message_origin(out, env_state().table, entry);
}

int path_variable_origin(std::string& out, std::string_view name) {
  out.clear();
  if (process_variable(std::string(name) + "PATH")) {
    constexpr std::size_t shown_name = 75;  // the trace's room for the name
    out = "from environment '" + std::string(name.substr(0, shown_name)) + "PATH'";
    return 0;
  }
  const std::int32_t entry = table_entry("path", name);
  if (entry < 0) return -1;
  return message_origin(out, env_state().table, entry);
}

void load_environment() {
  EnvironmentState& s = env_state();
  if (s.table != nullptr || s.loading) return;
  information("LOADING ENVIRONMENT FILES ....");
  const bool verbose = set_verbose(false);
  const std::string base = base_file();
  s.loading = true;
  MessageTable* table = load_or_die(nullptr, base);
  s.loading = false;
  s.table = table;
  set_platform_variables(table);
  load_env_layers(table, base);
  set_verbose(verbose);
  information("LOADING ENVIRONMENT FILES ....done.");
}

int for_each_variable(const std::function<int(const std::string&, const std::string&)>& routine) {
  MessageTable* table = table_for_lookup();
  const int section = find_section(table, "var");
  if (section < 0) return -1;
  for (int j = 0; j < entry_count(table, section); ++j) {
    std::string key, value;
    if (split_parameter(get_message(table, section, j).value_or(""), key, value) != 0) return 0;
    if (const int result = routine(key, value); result != 0) return result;
  }
  return 0;
}

MessageTable* load_messages_dirs(MessageTable* table, std::string_view list,
                                 std::string_view name) {
  int code = 0;
  const std::string dirs = expanded_name(std::string(list), code);
  const std::string file = expanded_name(std::string(name), code);
  const std::vector<std::string> directories = split_directory_list(dirs);
  for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
    table = load_messages(table, *it + "/" + file);
  }
  return table != nullptr ? table : new_messages();
}

int load_list_messages(std::string_view name, std::string_view list) {
  if (significant_length(name) == 0) return 0;
  int name_code = 0, list_code = 0;
  const std::string file = expanded_name(std::string(name), name_code);
  const std::string dirs = expanded_name(std::string(list), list_code);
  if (name_code != 0 || list_code != 0) return -1;
  EnvironmentState& s = env_state();
  s.list_table = load_messages_dirs(s.list_table, dirs, file);
  return s.list_table != nullptr ? 0 : -1;
}

int load_search_messages(std::string_view name, std::string_view directory) {
  constexpr std::size_t search_room = 384;
  if (name.size() + directory.size() + 2 > search_room) return -1;
  std::string found(search_room, ' ');
  int error = 0;
  wfind_file(std::string(directory) + "/" + std::string(name), found, error);
  if (error != 0) return -1;
  EnvironmentState& s = env_state();
  s.search_table = load_messages(s.search_table, std::string(significant_text(found)));
  return s.search_table != nullptr ? 0 : -1;
}

std::optional<std::string> get_list_parameter(std::string_view section, std::string_view key) {
  return table_lookup(env_state().list_table, section, key);
}

std::optional<std::string> get_search_message(std::string_view section, int entry) {
  MessageTable* table = env_state().search_table;
  return get_message(table, find_section(table, section), entry);
}

std::optional<std::string> get_search_parameter(std::string_view section, std::string_view key) {
  return table_lookup(env_state().search_table, section, key);
}

void free_environment() { free_table(env_state().table); }
void free_list_messages() { free_table(env_state().list_table); }
void free_search_messages() { free_table(env_state().search_table); }
MessageTable* environment_table() { return env_state().table; }

std::string& trim_blanks(std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] != '\0' && is_blank_code(text[first])) ++first;
  text.erase(0, first);
  text.resize(significant_length(text));
  return text;
}

int split_parameter(std::string_view text, std::string& key, std::string& value) {
  const std::size_t equal = text.find('=');
  if (equal == std::string_view::npos) {
    key.clear();
    value.clear();
    return -1;
  }
  key = text.substr(0, equal);
  value = text.substr(equal + 1);
  trim_blanks(key);
  trim_blanks(value);
  return 0;
}

void reset_environment() {
  EnvironmentState& s = env_state();
  free_messages(s.table);
  free_messages(s.list_table);
  free_messages(s.search_table);
  s = EnvironmentState{};
}

}  // namespace zmt::sys
