/*
 * Gives the fuzz targets a scratch tree, the files in it, the cutting of an input and the guard
 * around the code under test. A target lays its files first and then calls guarded, which notes
 * the open descriptors, marks a return point and runs the body. An exit in the body lands in
 * __wrap_exit, which jumps back through guard_return if guard_active is set. On both ways out the
 * target's reset runs, so the next input starts from the same process state.
 */
#include "tests/fuzz/fuzzkit.h"

#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "platform/recio.h"
#include "system/environ.h"
#include "system/hooks.h"
#include "system/journal.h"
#include "system/lockfile.h"
#include "system/memory.h"
#include "system/messages.h"
#include "system/profile.h"
#include "system/recfile.h"
#include "system/reperes.h"
#include "system/runmark.h"
#include "system/units.h"
#include "system/zone.h"
#include "system/zonemem.h"

namespace {

// Where an exit inside a guarded body returns to.
std::jmp_buf guard_return;
// True only between the marking of guard_return and the end of the body; a jump at another time
// would go to a frame that may be gone.
bool guard_active = false;

std::set<int> open_descriptors() {
  std::set<int> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(dir)) {
      // Skips "." and "..", which atoi would turn into descriptor 0.
      if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
    }
    ::closedir(dir);
  }
  return fds;
}

// The constructor sets the variables that point the libraries at the scratch tree, so it has to
// run before they read their environment. The path functions below go through scratch(), which
// builds it on first use.
struct Scratch {
  std::string root;
  Scratch() {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/zmtfuzzXXXXXX";
    root = ::mkdtemp(pattern) ? pattern : "/tmp";
    for (const char* sub : {"/zone/tmp", "/home/config"}) {
      std::filesystem::create_directories(root + sub);
    }
    ::setenv("ZMTZONE", (root + "/zone").c_str(), 1);
    ::setenv("ZMTTMPDIR", (root + "/zone/tmp").c_str(), 1);
    ::setenv("ZMTHOME", (root + "/home").c_str(), 1);
    ::setenv("ZMTUNITS", "mm", 1);
    ::setenv("ZMTLANG", "ang", 1);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

}  // namespace

// The code under test reaches exit() through this wrapper (the fuzz targets
// are linked with --wrap=exit): inside a guarded body it returns to the guard.
extern "C" [[noreturn]] void __real_exit(int status);
// The flag is cleared before the jump, so an exit during the reset that follows ends the process
// instead of jumping again. The status is dropped, and the destructors of the frames between here
// and the guard do not run.
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (guard_active) {
    guard_active = false;
    std::longjmp(guard_return, 1);
  }
  __real_exit(status);
}

namespace zmt::fuzz {

const std::string& scratch() {
  static Scratch dir;
  return dir.root;
}

std::string zone_dir() { return scratch() + "/zone"; }
std::string tmp_dir() { return scratch() + "/zone/tmp"; }
std::string home_dir() { return scratch() + "/home"; }

void clear_zone() {
  std::error_code ignored;
  std::filesystem::remove_all(zone_dir(), ignored);
  std::filesystem::create_directories(tmp_dir(), ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void lay_setup(const std::string& target) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  static std::map<std::string, Files> cache;
  // An added entry is new and empty, so the disk is read only for the first input of a target;
  // later inputs write the files from memory.
  auto [found, added] = cache.try_emplace(target);
  if (added) {
    const std::filesystem::path root = std::filesystem::path(ZMT_FUZZ_SETUP_DIR) / target;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      found->second.emplace_back(std::filesystem::relative(entry.path(), root).string(),
                                 bytes.str());
    }
  }
  for (const auto& [name, bytes] : found->second) {
    const std::filesystem::path path = std::filesystem::path(scratch()) / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    write_file(path.string(), bytes);
  }
}

// For a count of one or more the result has exactly that many parts, some perhaps empty, so
// callers index it without a check. With count 2, the bytes 03 00 a b c d e give "abc" and "de".
// The parts are views into data and live no longer than it does.
std::vector<std::string_view> split(const std::uint8_t* data, std::size_t size, int count) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int k = 1; k < count; ++k) {
    std::size_t length = 0;
    if (rest.size() >= 2) {
      length = static_cast<std::size_t>(static_cast<unsigned char>(rest[0])) |
               static_cast<std::size_t>(static_cast<unsigned char>(rest[1])) << 8;
      rest.remove_prefix(2);
    } else {
      // A single leftover byte cannot hold a length; it is dropped, and this part and those after
      // it are empty.
      rest = {};
    }
    length = std::min(length, rest.size());
    parts.push_back(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  parts.push_back(rest);
  return parts;
}

bool guarded(const std::function<void()>& body, const std::function<void()>& reset) {
  // Static, so its value does not fall under the rule that lets automatic variables changed after
  // setjmp be lost by a longjmp.
  static std::set<int> before;
  before = open_descriptors();
  // setjmp gives 0 when the point is marked and 1 when __wrap_exit jumps back. The flag is set
  // only after that, when the point is valid.
  if (setjmp(guard_return) != 0) {
    reset();
    // The streams of the skipped frames are closed; nothing uses them again.
    for (int fd : open_descriptors()) {
      if (before.count(fd) == 0) ::close(fd);
    }
    return false;
  }
  guard_active = true;
  body();
  guard_active = false;
  reset();
  return true;
}

void reset_system() {
  sys::zone_reset();
  sys::journal_reset();
  sys::zone_memory_reset();
  sys::lock_reset();
  sys::reset_record_files();
  sys::reset_line_files();
  platform::rio::reset();
  sys::reset_messages();
  sys::reset_environment();
  sys::reset_axis_systems();
  sys::reset_run_marker();
  sys::reset_profile();
  sys::reset_hooks();
  sys::reset_memory();
}

}  // namespace zmt::fuzz
