/*
 * Publishes new files whole and gives locked access to existing ones. A LockedFile holds one
 * descriptor, whose flock lasts until the object is destroyed; reads and writes pass explicit
 * offsets, so neither depends on where the other stopped.
 */
#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

#include <string>

namespace zmt::platform {

CreateResult create_whole_exclusive(const std::string& path, const std::string& content) {
  // The process number keeps two processes from filling the same temporary file, and the shared
  // directory lets link work within one file system.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
  ::unlink(temporary.c_str());
  const CreateResult written = create_exclusive(temporary, content);
  if (written != CreateResult::created) return CreateResult::failed;
  // Unlike a rename, link fails when the path exists, so a file made by another process is not
  // replaced.
  const int linked = ::link(temporary.c_str(), path.c_str());
  // Saved because unlink may change errno.
  const int link_error = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) return CreateResult::created;
  return link_error == EEXIST ? CreateResult::exists : CreateResult::failed;
}

LockedFile::LockedFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::optional<std::string> LockedFile::read_all() {
  if (fd_ < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

bool LockedFile::write_at_start(const std::string& text) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n =
        ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  // EINVAL comes from files that cannot be synchronised, and counts as success.
  return ::fsync(fd_) == 0 || errno == EINVAL;
}

}  // namespace zmt::platform
