/*
 * Checks, reads, writes, creates and lists files, reporting failure through results and not
 * exceptions of its own. Reading goes through check_input, which sorts a path into absent,
 * unreadable, not regular or readable before open_input opens it. Creation comes in two kinds:
 * create_exclusive refuses an existing name, while write_file empties and overwrites it.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zmt::platform {
namespace {

bool stat_path(const std::string& path, struct stat& info) {
  // stat follows symbolic links, so the checks built on this judge the link's target, and a
  // dangling link does not exist.
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool write_all(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write is no failure: the loop goes on from the bytes already done.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool path_exists(const std::string& path) {
  struct stat info;
  return stat_path(path, info);
}

InputCheck check_input(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    const int error = path.empty() ? ENOENT : errno;
    // Only ENOENT means absent. Other errors, such as a directory that may not be searched, are
    // unreadable, so that callers do not take a hidden file for a missing one.
    return {error == ENOENT ? InputState::absent : InputState::unreadable, std::strerror(error)};
  }
  if (S_ISDIR(info.st_mode)) return {InputState::not_regular, "is a directory"};
  if (!S_ISREG(info.st_mode)) return {InputState::not_regular, "is not a regular file"};
  // Opening for a moment tests the access itself, which the mode bits from stat do not settle.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {InputState::unreadable, std::strerror(errno)};
  ::close(fd);
  return {};
}

std::FILE* open_input(const std::string& path, const char* mode, InputCheck& check) {
  check = check_input(path);
  if (!check.readable()) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), mode);
  // The file can vanish or change between the check and this open, so the check is replaced by the
  // later error.
  if (file == nullptr) check = {InputState::unreadable, std::strerror(errno)};
  return file;
}

bool is_directory(const std::string& path) {
  struct stat info;
  return stat_path(path, info) && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return stat_path(path, info) && S_ISREG(info.st_mode);
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Another process may have made the directory first, which counts as success; a file of that
  // name does not.
  return errno == EEXIST && is_directory(path);
}

bool make_directories(const std::string& path) {
  if (path.empty()) return false;
  if (is_directory(path)) return true;
  // The search starts at 1 to pass over a leading slash: "/a/b/c" makes "/a" and "/a/b" here and
  // the full path after the loop.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string parent = path.substr(0, slash);
    // A parent that ends in a slash comes from a doubled slash, as in "a//b", and was handled one
    // step before.
    if (!parent.empty() && parent.back() != '/' && !is_directory(parent) && !make_directory(parent))
      return false;
  }
  return make_directory(path);
}

std::optional<std::int64_t> file_size(const std::string& path) {
  struct stat info;
  if (!stat_path(path, info)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<std::int64_t> modification_time(const std::string& path) {
  struct stat info;
  if (!stat_path(path, info)) return std::nullopt;
  // In nanoseconds since the epoch, while set_modification_time takes whole seconds.
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

CreateResult create_exclusive(const std::string& path, const std::string& content) {
  // O_EXCL makes the test for an existing file and the creation one step, so only one of several
  // competing processes succeeds.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? CreateResult::exists : CreateResult::failed;
  bool written = write_all(fd, content);
  // Some write errors show up only at close, so a failed close also removes the file and frees its
  // name.
  bool closed = ::close(fd) == 0;
  if (written && closed) return CreateResult::created;
  ::unlink(path.c_str());
  return CreateResult::failed;
}

std::optional<std::string> read_file(const std::string& path) {
  InputCheck check;
  std::FILE* file = open_input(path, "rb", check);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells a complete text from a
  // broken one.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return content;
}

bool write_file(const std::string& path, const std::string& content) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // fclose writes out what is still buffered, so its result counts, and it comes first so that the
  // file is closed even after a short write.
  ok = (std::fclose(file) == 0) && ok;
  return ok;
}

// Ignores case and goes back only to the latest star, which takes one more character after each
// mismatch. With "*.mul" and "a.b.mul" the star first takes "a"; the "m" then fails against "b",
// and the star grows to "a.b", after which the rest matches.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> list_directory(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  // A directory that cannot be opened gives the same empty list as one without matches.
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (wildcard_match(pattern, name)) names.push_back(std::move(name));
  }
  ::closedir(dir);
  // readdir promises no order; sorting gives callers the same list each time for the same names.
  std::sort(names.begin(), names.end());
  return names;
}

std::string current_directory() {
  std::string path(4096, '\0');
  if (!::getcwd(path.data(), path.size())) return ".";
  path.resize(path.find('\0'));
  return path;
}

}  // namespace zmt::platform
