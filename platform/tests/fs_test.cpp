/*
 * Tries the file helpers on real directories under /tmp, and the staged run of exit handlers. Each
 * test that needs files builds its own tree and removes it with rm, so the tests share no files.
 * check_input and open_input are run on the same paths and must report the same state. The
 * permission case works in a forked child, because root can read a file whatever its mode.
 */
#include "platform/fs.h"
#include "platform/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zmt::platform {
namespace {

std::string scratch_directory() {
  // mkdtemp writes the chosen name over the six X's, so the template has to be a writable array
  // and not a string literal.
  char name[] = "/tmp/zmtfsXXXXXX";
  return mkdtemp(name);
}

}  // namespace

TEST(FileSystem, WildcardIgnoresCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.res", "OUTIL1.RES", true},
      {"outil?.inf", "outil7.inf", true},
      {"outil?.inf", "outil17.inf", false},
      {"*", "", true},
      {"a*b*c", "aXXbYc", true},
      {"a*b", "ab_", false},
      {"", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileSystem, DirectoriesFilesAndExclusiveCreate) {
  std::string root = scratch_directory();
  std::string deep = root + "/a/b/c";
  ASSERT_TRUE(make_directories(deep));
  EXPECT_TRUE(is_directory(deep));
  std::string lock = deep + "/zone.lck";
  EXPECT_EQ(create_exclusive(lock, "123"), CreateResult::created);
  // The second create is refused and leaves the first content in place, so "123" is still there
  // below.
  EXPECT_EQ(create_exclusive(lock, "456"), CreateResult::exists);
  EXPECT_EQ(read_file(lock).value(), "123");
  EXPECT_EQ(file_size(lock).value(), 3);
  EXPECT_TRUE(modification_time(lock).has_value());
  EXPECT_EQ(list_directory(deep, "*.LCK"), std::vector<std::string>{"zone.lck"});
  EXPECT_TRUE(rename_file(lock, deep + "/x"));
  EXPECT_FALSE(path_exists(lock));
  EXPECT_TRUE(remove_file(deep + "/x"));
  EXPECT_EQ(create_exclusive(root + "/none/x", ""), CreateResult::failed);
  std::system(("rm -rf " + root).c_str());
}

TEST(Console, ExitHandlersRunInStageOrder) {
  std::string order;
  // Registered as r, j, z but run as j, z, r: the stage decides, not the registration order. The
  // second run adds nothing, so a handler runs once.
  register_exit_handler(ExitStage::record_files, [&] { order += "r"; });
  register_exit_handler(ExitStage::journals, [&] { order += "j"; });
  register_exit_handler(ExitStage::zone, [&] { order += "z"; });
  run_exit_handlers();
  run_exit_handlers();
  EXPECT_EQ(order, "jzr");
}

// Only "no such file" is absent; whatever else is not a regular file that
// opens for reading is refused, found without opening a FIFO or a device.
TEST(FileSystem, InputCheckSaysWhatAReadWouldMeet) {
  std::string root = scratch_directory();
  ASSERT_TRUE(write_file(root + "/plain", "x"));
  ASSERT_TRUE(make_directory(root + "/folder"));
  ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0666), 0);
  // An empty path counts as absent, but a path that leads through a plain file is unreadable,
  // since the system answers ENOTDIR there and not ENOENT.
  struct Case {
    std::string path;
    InputState state;
    std::string reason;
  } cases[] = {
      {root + "/plain", InputState::readable, ""},
      {root + "/missing", InputState::absent, "No such file or directory"},
      {root + "/gone/missing", InputState::absent, "No such file or directory"},
      {"", InputState::absent, "No such file or directory"},
      {root + "/folder", InputState::not_regular, "is a directory"},
      {root + "/fifo", InputState::not_regular, "is not a regular file"},
      {"/dev/null", InputState::not_regular, "is not a regular file"},
      {root + "/plain/inside", InputState::unreadable, "Not a directory"},
  };
  for (const Case& c : cases) {
    InputCheck check = check_input(c.path);
    EXPECT_EQ(check.state, c.state) << c.path;
    EXPECT_EQ(check.reason, c.reason) << c.path;
    InputCheck opened;
    std::FILE* file = open_input(c.path, "r", opened);
    EXPECT_EQ(file != nullptr, c.state == InputState::readable) << c.path;
    EXPECT_EQ(opened.state, c.state) << c.path;
    if (file != nullptr) std::fclose(file);
  }
  EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

// A file without read permission, looked at by a user other than root (in
// a child that gives up root when the tests run as root).
TEST(FileSystem, InputCheckRefusesAFileWithoutReadPermission) {
  std::string root = scratch_directory();
  // mkdtemp gives the directory mode 0700. Without this the child would be denied at the
  // directory, and the test would pass without reaching the file's own mode.
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_TRUE(write_file(root + "/secret", "x"));
  ASSERT_EQ(::chmod((root + "/secret").c_str(), 0), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because setgid is refused once the user is no longer root. Status 2
    // tells the parent to skip.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    InputCheck check = check_input(root + "/secret");
    std::_Exit(check.state == InputState::unreadable && check.reason == "Permission denied" ? 0
                                                                                            : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Removed before the checks below, since a failed ASSERT or a skip leaves the test at once.
  EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace zmt::platform
