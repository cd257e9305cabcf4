#include "platform/fs.h"
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zmt::platform {
namespace {

std::string scratch_directory() {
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
  register_exit_handler(ExitStage::record_files, [&] { order += "r"; });
  register_exit_handler(ExitStage::journals, [&] { order += "j"; });
  register_exit_handler(ExitStage::zone, [&] { order += "z"; });
  run_exit_handlers();
  run_exit_handlers();
  EXPECT_EQ(order, "jzr");
}

}  // namespace zmt::platform
