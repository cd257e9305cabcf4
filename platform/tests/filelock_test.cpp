// Files changed under a lock and files created whole, and the memory the
// system reports.
#include "platform/filelock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/meminfo.h"
#include "tests/support/testkit.h"

namespace zmt::platform {
namespace {

// Checks that rewriting the start of a locked file leaves the later bytes alone, that a path can
// be created whole only once, and that some memory is reported. The file tests work in scratch
// directories and read the results back.
TEST(LockedFile, RewritesTheStartAndKeepsTheRest) {
  testkit::ScratchDir dir;
  testkit::write_file(dir / "n", "0001\nrest\n");
  {
    LockedFile file(dir / "n");
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(*file.read_all(), "0001\nrest\n");
    EXPECT_TRUE(file.write_at_start("0002\n"));
  }
  EXPECT_EQ(testkit::read_file(dir / "n"), "0002\nrest\n");
  LockedFile missing(dir / "none");
  EXPECT_FALSE(missing.is_open());
  EXPECT_FALSE(missing.read_all().has_value());
}

TEST(CreateWhole, OnlyTheFirstCreationWins) {
  testkit::ScratchDir dir;
  EXPECT_EQ(create_whole_exclusive(dir / "f", "first"), CreateResult::created);
  EXPECT_EQ(create_whole_exclusive(dir / "f", "second"), CreateResult::exists);
  EXPECT_EQ(testkit::read_file(dir / "f"), "first");
  // The directory "no" does not exist, and this must be told apart from a file that is already
  // there.
  EXPECT_EQ(create_whole_exclusive(dir / "no/f", "x"), CreateResult::failed);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
    ++entries;
  // Counted after one success, one refusal and one failure.
  EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST(MemInfo, SomeMemoryIsAvailable) { EXPECT_GT(available_memory(), 0u); }

}  // namespace
}  // namespace zmt::platform
