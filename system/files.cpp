/*
 * Finds, lists, creates and deletes files whose names may hold variables and directory lists.
 * Names are mostly expanded first, then searched along a list or matched against a directory, and
 * the platform layer does the disk work. The functions that report through an error reference work
 * on blank-padded fields, while the others take strings. Results can also be written under a
 * temporary name beside their target: a process-wide map links beside_name to the later move, and
 * an exit handler removes what was not moved. The tool functions turn a tool number into a file
 * name and back.
 */
#include "system/files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>

#include "platform/console.h"
#include "platform/fs.h"
#include "system/expand.h"
#include "system/fixtext.h"
#include "system/hooks.h"

namespace zmt::sys {
namespace {

constexpr std::size_t short_name_room = 128;  // by-reference existence test, wdir_open
constexpr std::size_t search_list_limit = 384;
constexpr std::size_t search_list_room = 768;
constexpr std::size_t c_search_name_limit = 381;
constexpr std::size_t search_name_limit = 384;
constexpr std::size_t delete_name_room = 383;
constexpr std::size_t tool_path_room = 1024;
constexpr std::size_t shown_length = 80;

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_list_separator(char c) { return c == ' ' || c == ',' || c == ';'; }
bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

char fold(char c, bool exact_case) {
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
  return exact_case ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string shown(std::string_view text) {
  if (text.size() <= shown_length) return std::string(text);
  return std::string(text.substr(0, shown_length)) + "...";
}

// Cuts a text that is too long, so callers that must not lose characters compare the sizes first.
void fill_field(std::span<char> field, std::string_view text) {
  const std::size_t n = std::min(text.size(), field.size());
  std::fill(std::copy_n(text.begin(), n, field.begin()), field.end(), ' ');
}

std::string field_text(std::span<const char> field) {
  return std::string(significant_text(std::string_view(field.data(), field.size())));
}

std::size_t last_separator(std::string_view path) { return path.find_last_of("/\\"); }

// Splits a name at its last path element holding '?', when that element is
// not the last one: the directory list before, the file name after.
bool split_search_name(std::string_view name, std::string& list, std::string& file) {
  std::size_t end = name.size();
  bool last_element = true;
  // Elements are visited from the last to the first. "x/?DATA/sub/f" passes "f" and "sub", stops
  // at "?DATA", and gives the list "x/?DATA" and the file "sub/f". A '?' in the last element
  // returns false, which leaves it to the caller.
  while (true) {
    // The test for end == 0 covers a name that starts with a separator, where end - 1 would wrap.
    const std::size_t sep = end == 0 ? std::string_view::npos : name.find_last_of("/\\", end - 1);
    const std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
    if (name.substr(start, end - start).find('?') != std::string_view::npos) {
      if (last_element) return false;
      list = name.substr(0, end);
      file = name.substr(end + 1);
      return true;
    }
    if (sep == std::string_view::npos) return false;
    end = sep;
    last_element = false;
  }
}

std::string candidate_in(std::string directory, std::string_view name) {
  // An empty directory stands for the root: split_directory_list turns "/" into "", and the join
  // makes "/name" of it.
  if (!directory.empty() && is_separator(directory.back())) directory.pop_back();
  return directory + "/" + std::string(name);
}

// Reads an optionally signed decimal number at pos; false when none.
bool read_number(std::string_view text, std::size_t& pos, std::int64_t& value) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) ++pos;
  std::size_t start = pos;
  // from_chars accepts a minus sign but not a plus, so the plus is skipped by hand. A number too
  // large for the type counts as none.
  if (start < text.size() && text[start] == '+') ++start;
  const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (ec != std::errc{}) return false;
  pos = static_cast<std::size_t>(end - text.data());
  return true;
}

// A file written beside a result: its name as the caller opens it and its
// expanded path (empty when the name does not expand).
struct BesideFile {
  std::string name;
  std::string path;
};

// The files this run writes beside the results it replaces, by the
// unexpanded name of the result.
struct BesideNames {
  // The key is the spelling with trailing blanks cut, not the expanded path. "$ZMTZONE/a.res" and
  // the path it expands to are two separate entries, so the move must use the spelling given to
  // beside_name.
  std::map<std::string, BesideFile> by_target;
  bool cleanup_registered = false;
};

BesideNames& beside_names() {
  // Never deleted on purpose: a plain static object could be destroyed before the exit handler
  // reads it.
  static BesideNames* names = new BesideNames;  // alive while exit handlers run
  return *names;
}

constexpr int beside_attempts = 100;

// A run that ends before it moves a file written beside removes it.
void remove_beside_files() {
  for (const auto& [target, beside] : beside_names().by_target) {
    if (!beside.path.empty()) platform::remove_file(beside.path);
  }
  beside_names().by_target.clear();
}

}  // namespace

std::vector<std::string> split_directory_list(std::string_view list) {
  std::vector<std::string> directories;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && is_list_separator(list[i])) ++i;
    const std::size_t start = i;
    while (i < list.size() && !is_list_separator(list[i])) ++i;
    if (i == start) continue;
    std::string directory(list.substr(start, i - start));
    // Cuts one trailing separator. The text cannot be empty here, since an empty stretch was
    // skipped above.
    if (is_separator(directory.back())) directory.pop_back();
    directories.push_back(directory);
  }
  return directories;
}

// Greedy matching that remembers the latest '*'. On a mismatch that star takes one more character
// and matching resumes behind it; earlier stars need no retry. For "*.res" and "a.b.res" the first
// '.' matches, 'b' fails against 'r', and the star grows until it covers "a.b". A '?' needs
// exactly one character, while a '*' may match nothing.
int wildcard_match(std::string_view pattern, std::string_view name, bool exact_case) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || fold(pattern[p], exact_case) == fold(name[n], exact_case))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return 0;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size() ? 1 : 0;
}

// The handle returned is never null: an empty pattern or a missing directory gives an empty list.
// Names match without regard to case. With a directory in the pattern the entries carry it in
// front; in the current directory they are bare names.
NameListHandle dir_list(std::string_view pattern) {
  auto list = std::make_unique<NameList>();
  std::size_t first = 0;
  while (first < pattern.size() && pattern[first] != '\0' && is_blank_code(pattern[first])) ++first;
  const std::string_view path = significant_text(pattern.substr(first));
  if (path.empty()) return list;
  const std::size_t sep = last_separator(path);
  const std::string prefix = sep == std::string_view::npos ? "." : std::string(path.substr(0, sep));
  const std::string_view name_pattern = sep == std::string_view::npos ? path : path.substr(sep + 1);
  // The prefix is empty when the only separator comes first, as in "/x*", which means the root.
  const std::string directory = prefix.empty() ? "/" : normalise_separators(prefix);
  if (!platform::is_directory(directory)) return list;
  // Added by hand, so the pattern "*" also matches these two.
  std::vector<std::string> entries{".", ".."};
  for (std::string& entry : platform::list_directory(directory))
    entries.push_back(std::move(entry));
  for (const std::string& entry : entries) {
    if (wildcard_match(name_pattern, entry, false) == 0) continue;
    list->names.push_back(prefix == "." ? entry : normalise_separators(prefix + "/" + entry));
  }
  return list;
}

int dir_list_count(const NameList* list) {
  return list == nullptr ? -1 : static_cast<int>(list->names.size());
}

const std::string* dir_list_next(NameList* list) {
  if (list == nullptr || list->position >= list->names.size()) return nullptr;
  // The pointer refers into the list and dies with it, so it must not be used after dir_list_free.
  return &list->names[list->position++];
}

int dir_list_free(NameListHandle& list) {
  if (!list) return -1;
  list.reset();
  return 0;
}

void wdir_open(NameListHandle& handle, std::string_view pattern, int& error) {
  std::string field(short_name_room, ' ');
  wexpand_path(pattern, field, error);
  // An undefined variable (-43) stops the opening too, and the caller's handle is left as it was.
  if (error != 0) return;
  handle = dir_list(field_text(field));
  error = handle ? 0 : files_not_found;
}

void wdir_count(const NameListHandle& handle, int& count, int& error) {
  count = handle ? dir_list_count(handle.get()) : 0;
  error = handle ? 0 : files_no_handle;
}

void wdir_next(NameListHandle& handle, std::span<char> name, int& error) {
  fill_field(name, "");
  const std::string* next = dir_list_next(handle.get());
  if (next == nullptr) {
    // The end of the list releases it, so no wdir_close is needed after a full walk; a close at
    // that point reports files_no_handle.
    handle.reset();
    error = files_no_handle;
    return;
  }
  // The position has already moved on, so the next call skips this entry and goes to the following
  // one. The field stays blank.
  if (next->size() > name.size()) {
    error = expand_too_small;
    return;
  }
  fill_field(name, *next);
  error = 0;
}

void wdir_close(NameListHandle& handle, int& error) {
  error = dir_list_free(handle) == 0 ? 0 : files_no_handle;
}

int file_exists(std::string_view path) {
  const std::size_t sep = last_separator(path);
  const std::string_view last = sep == std::string_view::npos ? path : path.substr(sep + 1);
  // One named file is tested in its exact case, as the open that follows.
  if (!has_wildcard(last)) return platform::path_exists(normalise_separators(path)) ? 1 : 0;
  return dir_list_count(dir_list(path).get()) > 0 ? 1 : 0;
}

void wfile_exists(std::string_view name, int& error) {
  const std::string_view text = significant_text(name);
  if (text.size() >= short_name_room) {
    error = expand_too_small;
    return;
  }
  std::string field(short_name_room, ' ');
  wexpand_path(text, field, error);
  if (error != 0) return;
  error = file_exists(field_text(field)) ? 0 : files_not_found;
}

int is_directory(std::string_view path) { return is_directory_raw(normalise_separators(path)); }

int is_directory_raw(std::string_view path) {
  return platform::is_directory(std::string(path)) ? 1 : 0;
}

// Turns backslashes into '/' and collapses runs, but keeps "./", which normalise_path_text drops
// after a separator.
std::string normalise_separators(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!is_separator(path[i])) {
      out += path[i];
    } else if (out.empty() || out.back() != '/' || !is_separator(path[i - 1])) {
      out += '/';
    }
  }
  return out;
}

int make_directory(std::string_view path) { return make_directory_raw(normalise_separators(path)); }

int make_directory_raw(std::string_view path) {
  return platform::make_directory(std::string(path)) ? 0 : -1;
}

int make_path(std::string_view path) {
  const std::string work = normalise_separators(path);
  // Creates the parents from the outside in: for "/a/b/c" the first separator gives an empty
  // parent, then "/a" and "/a/b" are made if absent, and the last element follows after the loop.
  // A failure leaves the parents made so far.
  for (std::size_t sep = work.find('/'); sep != std::string::npos; sep = work.find('/', sep + 1)) {
    const std::string parent = work.substr(0, sep);
    if (parent.empty() || is_directory_raw(parent)) continue;  // the root needs nothing
    if (make_directory_raw(parent) != 0) return -1;
  }
  if (is_directory_raw(work)) return 0;
  return make_directory_raw(work);
}

void wfbdel(std::string_view name, int& error) {
  std::string field(delete_name_room, ' ');
  wexpand_path(name, field, error);
  if (error != 0 && error != expand_undefined) return;
  // A comma in the expanded name means a directory list, so the original name is searched again
  // with wfind_file, and the first existing file is the one deleted.
  if (field_text(field).find(',') != std::string::npos) {
    wfind_file(name, field, error);
    if ((error != 0 && error != expand_undefined) ||
        field_text(field).find(',') != std::string::npos) {
      return;
    }
    error = 0;
  }
  // Without a list, a -43 from the expansion stays in error after a successful delete.
  if (!platform::remove_file(field_text(field))) error = files_not_found;
}

std::string zone_folder_problem() {
  std::string zone = "$ZMTZONE";
  // The code is not needed: if the expansion fails, the text stays "$ZMTZONE", and the message
  // shows whatever was tested.
  expand_path_string(zone, tool_path_room);
  if (platform::is_directory(zone)) return "";
  return "the zone folder " + zone + " does not exist";
}

// Gives the name under which to write a new version of a result; asking again for the same target
// returns the same name. The name is returned unexpanded, while the expanded path is kept for the
// move and the cleanup.
std::string beside_name(std::string_view name) {
  BesideNames& names = beside_names();
  const std::string target(significant_text(name));
  if (auto known = names.by_target.find(target); known != names.by_target.end()) {
    return known->second.name;
  }
  const std::string id = "." + std::to_string(platform::process_id());
  std::string path = target;
  const int error = expand_path_string(path, tool_path_room);
  const bool expanded = error == 0 || error == expand_undefined;
  // A file of the name is the leftover of a killed run whose process had the
  // same id, or of a run of another machine on a shared zone: never reused.
  std::string suffix;
  for (int k = 0; k <= beside_attempts; ++k) {
    suffix = k == 0 ? ".new" : "." + std::to_string(k) + ".new";
    // The exclusive creation reserves the name at once. For "a.res" in process 42 the tries are
    // "a.res.42.new", "a.res.42.1.new", "a.res.42.2.new" and so on. A name that does not expand
    // reserves nothing.
    if (!expanded ||
        platform::create_exclusive(path + id + suffix, "") != platform::CreateResult::exists) {
      break;
    }
  }
  if (!names.cleanup_registered) {
    platform::register_exit_handler(platform::ExitStage::beside_files, remove_beside_files);
    names.cleanup_registered = true;
  }
  const BesideFile file{target + id + suffix, expanded ? path + id + suffix : std::string()};
  names.by_target[target] = file;
  return file.name;
}

int move_beside(std::string_view name, std::string_view destination) {
  BesideNames& names = beside_names();
  const auto written = names.by_target.find(std::string(significant_text(name)));
  if (written == names.by_target.end() || written->second.path.empty()) return files_not_found;
  std::string target(significant_text(destination));
  const int error = expand_path_string(target, tool_path_room);
  // On this or a failed rename the entry stays in the map, so the move can be tried again and the
  // exit handler still removes the file.
  if (error != 0 && error != expand_undefined) return error;
  if (!platform::rename_file(written->second.path, target)) return files_not_found;
  // Forgotten only after the rename, so the exit handler no longer touches the path.
  names.by_target.erase(written);
  return 0;
}

int replace_from_beside(std::string_view name) { return move_beside(name, name); }

// Forgets the entries without deleting their files; the handler registration stays.
void reset_beside_names() { beside_names().by_target.clear(); }

// Tries the name in each directory in order and leaves the first existing path in the field. For
// "/a,/b/" and "f.trn" it tests "/a/f.trn" and then "/b/f.trn"; if neither exists, the field holds
// "/a/f.trn" with files_not_found. An undefined variable in the name or list ends the search
// before any directory is tried.
void find_in_dirs(std::string_view list, std::span<char> name, int& error) {
  if (list.size() > search_list_limit) {
    error = expand_no_room;
    return;
  }
  error = expand_path(name);
  if (error != 0) return;
  std::string dirs(search_list_room, ' ');
  std::copy(list.begin(), list.end(), dirs.begin());
  error = expand_path(dirs);
  if (error != 0) return;
  const std::string file = field_text(name);
  const std::string expanded_list = field_text(dirs);
  information("SEARCHING for '" + file + "' in '" + shown(expanded_list) + "'");
  const std::vector<std::string> directories = split_directory_list(expanded_list);
  for (const std::string& directory : directories) {
    const std::string candidate = candidate_in(directory, file);
    // A candidate too long for the field ends the whole search, even if a later directory is
    // shorter.
    if (candidate.size() > name.size()) {
      error = expand_too_small;
      return;
    }
    if (file_exists(candidate)) {
      information("  -'" + candidate + "' -> Exists");
      fill_field(name, candidate);
      error = 0;
      return;
    }
    information("  -'" + candidate + "' -> Not found");
  }
  error = files_not_found;
  // With no directory in the list the field keeps the expanded name alone.
  if (directories.empty()) return;
  const std::string first = candidate_in(directories.front(), file);
  if (first.size() > name.size()) {
    error = expand_too_small;
    return;
  }
  fill_field(name, first);
}

int find_file(std::string& name, std::size_t size) {
  if (name.size() > c_search_name_limit) return expand_no_room;
  std::string list, file;
  if (split_search_name(name, list, file)) {
    if (file.size() > size) return expand_too_small;
    std::string field(size, ' ');
    fill_field(field, file);
    int error = 0;
    find_in_dirs(list, field, error);
    // Copied back on errors too, so after files_not_found the name holds the path in the first
    // directory.
    name = field_text(field);
    return error;
  }
  // The split has failed, so a '?' can only be in the last element, which this form refuses;
  // wfind_file expands it as a path variable instead.
  if (name.find('?') != std::string::npos) return files_last_element;
  const int code = expand_path_string(name, size);
  // The existence test is skipped after -43, whereas wfind_file makes it in that case as well.
  if (code == 0 && !file_exists(name)) return files_not_found;
  return code;
}

void wfind_file(std::string_view name, std::span<char> result, int& error) {
  const std::string_view text = significant_text(name);
  if (text.size() >= search_name_limit) {
    error = expand_no_room;
    return;
  }
  std::string list, file;
  if (split_search_name(text, list, file)) {
    if (file.size() > result.size()) {
      error = expand_too_small;
      return;
    }
    fill_field(result, file);
    find_in_dirs(list, result, error);
    return;
  }
  wexpand_path(text, result, error);
  if ((error == 0 || error == expand_undefined) && !file_exists(field_text(result))) {
    error = files_not_found;
  }
}

// The part below 10000 comes first, then the multiple of 10000 after a dot: 12 gives "12", 30012
// gives "12.3", and 0 gives no text.
std::string tool_number_text(int n) {
  if (n == 0) return "";
  if (n / 10000 == 0) return std::to_string(n);
  return std::to_string(n % 10000) + "." + std::to_string(n / 10000);
}

std::string tool_file_name(int n, std::string_view extension) {
  return "outil" + tool_number_text(n) + std::string(extension);
}

std::string tool_file_path(int n, std::string_view extension) {
  std::string path = std::string(n != 0 ? "$ZMTZONE" : "$TMP") + "/" + tool_file_name(n, extension);
  // The code is dropped: a path that cannot be expanded is returned with its variable still in it.
  expand_path_string(path, tool_path_room);
  return path;
}

// Reverses tool_file_name: "outil12.3.res" reads 12 and 3 and gives 30012. In "outil12.res" no
// number follows the dot, so the second part is 0 and the result is 12. No leading number, or a
// result outside int, gives 0.
int tool_number_of(std::string_view name) {
  const std::size_t sep = last_separator(name);
  const std::string_view last = sep == std::string_view::npos ? name : name.substr(sep + 1);
  const std::size_t outil = last.rfind("outil");
  // Without "outil" in the last element the numbers are read from the start
  // of the whole name.
  const std::string_view text = outil == std::string_view::npos ? name : last;
  std::size_t pos = outil == std::string_view::npos ? 0 : outil + 5;
  std::int64_t first = 0, second = 0;
  if (!read_number(text, pos, first)) return 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!read_number(text, pos, second)) second = 0;
  }
  const std::int64_t n = second * 10000 + first;
  return n >= INT32_MIN && n <= INT32_MAX ? static_cast<int>(n) : 0;
}

void toolfname(int n, std::span<char> result, std::string_view extension) {
  std::string name;
  if (n == 0) {
    name = "$TMP/outil";
  } else {
    name = "$ZMTZONE/outil" + std::to_string(n % 10000);
    if (n / 10000 != 0) name += "." + std::to_string(n / 10000);
  }
  name += extension;
  int ignored = 0;
  // The code is ignored because the expanded path is left in the result whether or not the file
  // exists.
  wfind_file(name, result, ignored);
  leftjust(result);
}

}  // namespace zmt::sys
