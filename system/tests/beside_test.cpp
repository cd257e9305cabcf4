// Results written beside their names and moved over them: a name unique to
// the run, created exclusively, never a leftover reused, and nothing left
// beside a result at the end of a run that did not kill itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "system/files.h"
#include "system/tests/system_kit.h"

namespace zmt::sys {
namespace {

// Gives the tests a directory `zone` under the kit's path and publishes it as $B, so one file can
// be asked for by its plain path or through a variable. The names handed out by beside_name are
// remembered between calls, so TearDown clears them; otherwise a test would start with the entries
// of the one before it.
class BesideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::make_dirs(dir());
    ::setenv("B", dir().c_str(), 1);
  }
  void TearDown() override { reset_beside_names(); }
  std::string dir() const { return kit_.path("zone"); }
  std::string path(const std::string& name) const { return dir() + "/" + name; }
  std::string id() const { return std::to_string(platform::process_id()); }
  testing_kit::EnvironmentKit kit_;
};

TEST_F(BesideTest, NameCarriesTheProcessIdAndIsCreatedOnce) {
  const std::string beside = beside_name(path("out.res"));
  EXPECT_EQ(beside, path("out.res." + id() + ".new"));
  ASSERT_TRUE(testkit::file_exists(beside));
  EXPECT_EQ(testkit::read_file(beside), "");
  // The text marks the file: if the second request created or truncated it again, the read below
  // would give an empty string.
  testkit::write_file(beside, "half written");
  // The run's later requests name the same file and leave it as it is.
  EXPECT_EQ(beside_name(path("out.res")), beside);
  EXPECT_EQ(testkit::read_file(beside), "half written");
  EXPECT_NE(beside_name(path("other.res")), beside);
}

TEST(BesideNames, TheTestKitTellsThemApart) {
  for (const char* name : {"out.res.12.new", "out.res.12.3.new"}) {
    EXPECT_TRUE(testkit::is_beside_name(name, "out.res")) << name;
  }
  // Refused are a missing or empty number, a letter inside a number, a third number, text after
  // the ending, another result name and a name cut short.
  for (const char* name : {"out.res.new", "out.res..new", "out.res.12.new.x", "out.res.1a.new",
                           "out.res.1.2.3.new", "out.resx.12.new", "out.res.12."}) {
    EXPECT_FALSE(testkit::is_beside_name(name, "out.res")) << name;
  }
}

TEST_F(BesideTest, LeftoverOfTheSameIdIsNeverReused) {
  const std::string leftover = path("out.res." + id() + ".new");
  const std::string second = path("out.res." + id() + ".1.new");
  testkit::write_file(leftover, "killed run");
  testkit::write_file(second, "killed run too");
  // With process id 12, out.res.12.new and out.res.12.1.new are both taken, so the counter goes on
  // to out.res.12.2.new.
  EXPECT_EQ(beside_name(path("out.res")), path("out.res." + id() + ".2.new"));
  EXPECT_EQ(testkit::read_file(leftover), "killed run");
  EXPECT_EQ(testkit::read_file(second), "killed run too");
}

TEST_F(BesideTest, ReplaceMovesTheWholeFileAndForgetsIt) {
  testkit::write_file(path("out.res"), "old");
  testkit::write_file(beside_name(path("out.res")), "new");
  ASSERT_EQ(replace_from_beside(path("out.res")), 0);
  EXPECT_EQ(testkit::read_file(path("out.res")), "new");
  EXPECT_TRUE(testkit::beside_files(dir()).empty());
  // Nothing beside it now: a second replace moves nothing.
  EXPECT_EQ(replace_from_beside(path("out.res")), files_not_found);
  EXPECT_EQ(testkit::read_file(path("out.res")), "new");
  EXPECT_TRUE(testkit::beside_files(dir()).empty());
}

TEST_F(BesideTest, NamesWithVariablesAreExpandedForTheFileOnly) {
  const std::string beside = beside_name("$B/out.res");
  EXPECT_EQ(beside, "$B/out.res." + id() + ".new");
  // The returned name keeps $B as it was written, while the file itself is created under the
  // expanded path. The replace below is asked for in the same unexpanded spelling.
  EXPECT_TRUE(testkit::file_exists(path("out.res." + id() + ".new")));
  testkit::write_file(path("out.res." + id() + ".new"), "new");
  ASSERT_EQ(replace_from_beside("$B/out.res"), 0);
  EXPECT_EQ(testkit::read_file(path("out.res")), "new");
}

TEST_F(BesideTest, MoveToAnotherNameLeavesTheResult) {
  testkit::write_file(path("out.res"), "old");
  testkit::write_file(beside_name(path("out.res")), "partial");
  // The new text goes to a third name, so the old result and the partial one both exist
  // afterwards.
  ASSERT_EQ(move_beside(path("out.res"), path("out.res.partial")), 0);
  EXPECT_EQ(testkit::read_file(path("out.res")), "old");
  EXPECT_EQ(testkit::read_file(path("out.res.partial")), "partial");
  EXPECT_TRUE(testkit::beside_files(dir()).empty());
}

TEST_F(BesideTest, FailedMoveKeepsBothFiles) {
  testkit::make_dirs(path("out.res"));  // a directory in the result's place
  const std::string beside = beside_name(path("out.res"));
  testkit::write_file(beside, "new");
  // A plain file cannot be renamed over a directory, so the move fails. The new contents must then
  // survive under the beside name, since they exist nowhere else.
  EXPECT_EQ(replace_from_beside(path("out.res")), files_not_found);
  EXPECT_EQ(testkit::read_file(beside), "new");
}

TEST_F(BesideTest, ExitRemovesWhatWasNotMoved) {
  testkit::write_file(beside_name(path("a.res")), "half written");
  testkit::write_file(beside_name(path("b.res")), "new");
  ASSERT_EQ(replace_from_beside(path("b.res")), 0);
  // Runs the exit handlers without ending the process. a.res was never moved, so its beside file
  // is deleted and no a.res appears; b.res was moved before, so the cleanup must leave it alone.
  platform::run_exit_handlers();
  EXPECT_TRUE(testkit::beside_files(dir()).empty());
  EXPECT_EQ(testkit::read_file(path("b.res")), "new");
  EXPECT_FALSE(testkit::file_exists(path("a.res")));
}

TEST_F(BesideTest, UnwritableDirectoryGivesTheNameForTheOpenToReport) {
  // The directory `missing` does not exist, so the file cannot be created, yet the caller still
  // gets the name it would have had and meets the failure when it opens it.
  const std::string beside = beside_name(path("missing/out.res"));
  EXPECT_EQ(beside, path("missing/out.res." + id() + ".new"));
  EXPECT_FALSE(testkit::file_exists(beside));
  EXPECT_EQ(replace_from_beside(path("missing/out.res")), files_not_found);
}

}  // namespace
}  // namespace zmt::sys
