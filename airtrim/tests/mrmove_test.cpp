// Moving a file: mrmove on names as given, and the file move over names that
// the file search expands.
#include "airtrim/mrmove.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/testkit.h"

namespace zmt::air {
namespace {

using testkit::ScratchDir;

// The two paths are built from dir_, so dir_ must stay declared before them: members are
// initialised in the order of their declaration.
class MoveTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("ZMTZONE", dir_.path().c_str(), 1); }

  ScratchDir dir_;
  std::string source_ = dir_ / "brx.res";
  std::string target_ = dir_ / "bry.res";
};

TEST_F(MoveTest, MrmoveReplacesTheTargetAndCutsTrailingBlanks) {
  testkit::write_file(source_, "new");
  testkit::write_file(target_, "old");
  EXPECT_TRUE(mrmove(source_ + "    ", target_ + "  "));
  EXPECT_FALSE(testkit::file_exists(source_));
  EXPECT_EQ("new", testkit::read_file(target_));
}

// A missing source must be noticed before the target is touched, or the old file would be lost for
// nothing.
TEST_F(MoveTest, MrmoveWithoutSourceKeepsTheTarget) {
  testkit::write_file(target_, "old");
  EXPECT_FALSE(mrmove(source_, target_));
  EXPECT_EQ("old", testkit::read_file(target_));
}

// The names go in with $ZMTZONE unexpanded, and the source also with trailing blanks.
TEST_F(MoveTest, FileMoveExpandsBothNames) {
  struct Case {
    bool source_there, target_there;
    int expected;
  } cases[] = {
      {true, false, 0},
      {true, true, 0},
      {false, true, -21},  // the source is not found: nothing moves
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.source_there) + std::to_string(c.target_there);
    // The cases share both names, so what the previous one left is removed first.
    std::remove(source_.c_str());
    std::remove(target_.c_str());
    if (c.source_there) testkit::write_file(source_, "new");
    if (c.target_there) testkit::write_file(target_, "old");
    EXPECT_EQ(c.expected, move_file("$ZMTZONE/brx.res   ", "$ZMTZONE/bry.res")) << what;
    EXPECT_FALSE(testkit::file_exists(source_)) << what;
    EXPECT_EQ(c.source_there ? "new" : "old", testkit::read_file(target_)) << what;
  }
}

TEST_F(MoveTest, FileMoveReportsAMoveThatFails) {
  testkit::write_file(source_, "new");
  // Here the source is found but the target's directory does not exist: the result is -1, not the
  // -21 of a missing source, and the source keeps its content.
  EXPECT_EQ(-1, move_file("$ZMTZONE/brx.res", "$ZMTZONE/missing/bry.res"));
  EXPECT_EQ("new", testkit::read_file(source_));
}

}  // namespace
}  // namespace zmt::air
