// Small file-state services of the lock protocol: bounded reads of a file's
// head, a type check that does not follow symbolic links, setting a file's
// modification time (tests age lock files with it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zmt::platform {

// At most max_bytes from the start of a regular file or nothing when it cannot
// be opened or read.
std::optional<std::string> read_file_head(const std::string& path, std::size_t max_bytes);

// A regular file itself, not a symbolic link to one and not a directory.
bool is_plain_file(const std::string& path);

// Sets the modification (and access) time, in seconds since the epoch.
bool set_modification_time(const std::string& path, std::int64_t seconds);

}  // namespace zmt::platform
