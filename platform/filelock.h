// An existing file opened for reading and writing under an exclusive lock
// between processes (held until the object is destroyed).
#pragma once

#include <optional>
#include <string>

#include "platform/fs.h"

namespace zmt::platform {

// Creates a file that must not exist yet, with its whole content at once:
// other processes see either no file or the complete one.
CreateResult create_whole_exclusive(const std::string& path, const std::string& content);

class LockedFile {
 public:
  // Opens the file (it must exist) and waits for its exclusive lock.
  explicit LockedFile(const std::string& path);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // The whole content, read from the start.
  std::optional<std::string> read_all();
  // Writes the text over the start of the file, keeping what lies beyond it.
  bool write_at_start(const std::string& text);

 private:
  int fd_ = -1;
};

}  // namespace zmt::platform
