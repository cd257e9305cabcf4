// File-system services over expanded names: wildcard matching, directory
// lists, existence tests, directory creation, deletion, the search along the
// directory list of a path variable, and the names of a tool's files.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zmt::sys {

// Result codes of the file services.
constexpr int files_no_handle = -12;
constexpr int files_not_found = -21;
constexpr int files_unreadable = -25;  // there, but no regular file that opens for reading
constexpr int files_last_element = -44;

// The directories of a list separated by blanks, commas or semicolons (empty
// elements skipped), each without one trailing '/' or '\'.
std::vector<std::string> split_directory_list(std::string_view list);

// 1 when the whole name matches the pattern of '*' and '?'.
int wildcard_match(std::string_view pattern, std::string_view name, bool exact_case);

// Names of a directory listing with a read position.
struct NameList {
  std::vector<std::string> names;
  std::size_t position = 0;
};
using NameListHandle = std::unique_ptr<NameList>;

// Entries of the directory part of the pattern matching its last element
// (without regard to case), "dir/name" unless the directory is ".".
NameListHandle dir_list(std::string_view pattern);
int dir_list_count(const NameList* list);
// The next name, or null at the end or for no list.
const std::string* dir_list_next(NameList* list);
int dir_list_free(NameListHandle& list);
void wdir_open(NameListHandle& handle, std::string_view pattern, int& error);
void wdir_count(const NameListHandle& handle, int& count, int& error);
void wdir_next(NameListHandle& handle, std::span<char> name, int& error);
void wdir_close(NameListHandle& handle, int& error);

// 1 when the path names an existing entry: exact case for a plain name, any
// match for a pattern of '*' and '?'.
int file_exists(std::string_view path);
void wfile_exists(std::string_view name, int& error);
int is_directory(std::string_view path);
int is_directory_raw(std::string_view path);
// Every run of '/' and '\' becomes one '/'.
std::string normalise_separators(std::string_view path);
int make_directory(std::string_view path);
// 0 when the directory exists afterwards, else -1.
int make_directory_raw(std::string_view path);
// Creates every missing directory of the path; 0 or -1.
int make_path(std::string_view path);
void wfbdel(std::string_view name, int& error);

// "" when $ZMTZONE names a folder, else a message that names what it names.
std::string zone_folder_problem();

// A result that a run replaces is written beside its name and moved over it
// only once the run has ended well, so that a run that fails or is killed
// leaves the previous result whole. The name to write the result under,
// unique to the run: "<name>.<process id>.new", created empty and
// exclusively on the first request ("<name>.<process id>.<k>.new" when a
// file of that name is already there), the same name on every later request
// until the file is moved. A file still beside its name when the process
// exits is removed; only a killed run leaves one.
std::string beside_name(std::string_view name);
// Moves the file written beside the name over it, both names expanded: 0,
// -21 when nothing was written beside it or it cannot be moved (both files
// stay), or the expansion's code.
int replace_from_beside(std::string_view name);
// The same move to another name than the one written beside.
int move_beside(std::string_view name, std::string_view destination);
// Forgets the files written beside (tests).
void reset_beside_names();

// Searches the name field in every directory of the list.
void find_in_dirs(std::string_view list, std::span<char> name, int& error);
// The C form over a name held in a buffer of size bytes; returns the code.
int find_file(std::string& name, std::size_t size);
void wfind_file(std::string_view name, std::span<char> result, int& error);

// "12", "12.1" from 10000 on, "" for tool 0.
std::string tool_number_text(int n);
std::string tool_file_name(int n, std::string_view extension);
// The expanded path of a tool's file in the zone ($TMP for tool 0).
std::string tool_file_path(int n, std::string_view extension);
int tool_number_of(std::string_view name);
// By-reference form: "$ZMTZONE/outil<N><ext>" searched into the field.
void toolfname(int n, std::span<char> result, std::string_view extension);

}  // namespace zmt::sys
