// File-system services. Names are std::string with the separator '/'.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zmt::platform {

bool path_exists(const std::string& path);  // file or directory, exact case

// What opening a path for reading would meet, learnt without opening
// anything but a regular file and without reading: only "no such file" is
// absent; a directory, a FIFO, a device or a file that cannot be opened for
// reading is refused before any read, so that nothing blocks.
enum class InputState { readable, absent, not_regular, unreadable };
struct InputCheck {
  InputState state = InputState::readable;
  std::string reason;  // strerror's text, or "is a directory", "is not a regular file"
  bool readable() const { return state == InputState::readable; }
  bool absent() const { return state == InputState::absent; }
};
InputCheck check_input(const std::string& path);
// A C stream open for reading on a regular file, or null with the check
// saying why there is none.
std::FILE* open_input(const std::string& path, const char* mode, InputCheck& check);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);
bool remove_file(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);
// Creates one directory; true when it exists afterwards.
bool make_directory(const std::string& path);
// Creates a directory and every missing parent; true when it exists afterwards.
bool make_directories(const std::string& path);
std::optional<std::int64_t> file_size(const std::string& path);
// Modification time in nanoseconds since the epoch.
std::optional<std::int64_t> modification_time(const std::string& path);

enum class CreateResult { created, exists, failed };
// Creates a file that must not exist yet and writes content into it.
CreateResult create_exclusive(const std::string& path, const std::string& content);

// Whole-file helpers. Only a regular file is read: nothing for a directory
// or a FIFO, which is never opened.
std::optional<std::string> read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& content);

// Wildcard match of a name against a pattern of '*' and '?', without regard
// to case.
bool wildcard_match(const std::string& pattern, const std::string& name);
// Entries of a directory (no "." or "..") whose names match the pattern,
// sorted by name.
std::vector<std::string> list_directory(const std::string& directory,
                                        const std::string& pattern = "*");

std::string current_directory();

}  // namespace zmt::platform
