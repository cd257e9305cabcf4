/*
 * Reads the head of a file, tells plain files from links and sets file times, each straight
 * through system calls.
 */
#include "platform/filestat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace zmt::platform {

std::optional<std::string> read_file_head(const std::string& path, std::size_t max_bytes) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string content(max_bytes, '\0');
  std::size_t done = 0;
  bool failed = false;
  while (done < max_bytes) {
    ssize_t n = ::read(fd, content.data() + done, max_bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  // A file shorter than max_bytes is no error: the text is cut to the bytes read.
  content.resize(done);
  return content;
}

bool is_plain_file(const std::string& path) {
  struct stat info;
  return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool set_modification_time(const std::string& path, std::int64_t seconds) {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  // Flag 0 follows a symbolic link, unlike the lstat in is_plain_file.
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace zmt::platform
