// File units: the free unit, opensq's modes and statuses, openunf, fexist.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/recio.h"
#include "system/files.h"
#include "system/runmark.h"
#include "system/tests/console_of_stop.h"
#include "system/units.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

namespace rio = platform::rio;
using testkit::ScratchDir;

// Gives each test its own scratch directory and points ZMTTMPDIR at a tmp folder in it, so a name
// such as $TMP/in.txt given to an opener and path("in.txt") given to the test helpers mean the
// same file.
class UnitsTest : public testing::Test {
 protected:
  void SetUp() override {
    testkit::make_dirs(tmp_);
    ::setenv("ZMTTMPDIR", tmp_.c_str(), 1);
    ::setenv("ZMTZONE", dir_.path().c_str(), 1);
  }
  // The free unit test ends with unit 4 still open, and other tests leave units 7 and 10 open.
  // Units are held by number outside the fixture, so they are reset here or a later test could
  // find its number taken.
  void TearDown() override { rio::reset(); }
  std::string path(const std::string& name) const { return tmp_ + "/" + name; }

  ScratchDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in the order of
  // their declaration.
  std::string tmp_ = dir_ / "tmp";
};

TEST_F(UnitsTest, FreeUnitIsTheFirstNotOpenFromThree) {
  EXPECT_EQ(freeunit(), 3);
  ASSERT_TRUE(rio::open_text(3, path("a")));
  ASSERT_TRUE(rio::open_text(4, path("b")));
  EXPECT_EQ(freeunit(), 5);
  // Unit 4 stays open, so the answer 3 shows that the search takes the lowest gap and not the
  // number after the highest open unit.
  rio::close(3);
  EXPECT_EQ(freeunit(), 3);
}

TEST_F(UnitsTest, ReadModeOnAMissingFileLeavesNoUnitOpen) {
  int status = -1;
  opensq(7, "$TMP/missing.txt", 1, status);
  EXPECT_EQ(status, opensq_missing);
  EXPECT_FALSE(rio::is_open(7));
}

TEST_F(UnitsTest, ReadModeStartsAtTheFirstRecord) {
  testkit::write_file(path("in.txt"), "first\nsecond\n");
  int status = -1;
  opensq(7, "$TMP/in.txt", 1, status);
  ASSERT_EQ(status, opensq_ok);
  // The field is wider than the five characters of the record, hence the comparison with the
  // trimmed text.
  platform::FixedText line(10);
  ASSERT_EQ(rio::read_fmt(7, "(a)", {&line}), rio::Io::ok);
  EXPECT_EQ(line.trimmed(), "first");
}

TEST_F(UnitsTest, NewModeTruncatesAndAppendModeKeepsWhatIsThere) {
  const std::string lines = "line one\nline two\n";
  // Each case holds the content before the open and the whole content after one record is written.
  // An empty file gains no blank line in front, and a file ending in CR LF counts as ended: its
  // line end is kept and the new record gets a plain LF.
  struct Case {
    int mode;
    std::string before, expected;
  } cases[] = {
      {2, lines, "new\n"},
      {3, lines, lines + "new\n"},
      {-3, lines, lines + "new\n"},
      // A last line without its line end stays a line of its own.
      {3, "line one\nline two", lines + "new\n"},
      {3, "line one\r\n", "line one\r\nnew\n"},
      {3, "", "new\n"},
  };
  for (const Case& c : cases) {
    testkit::write_file(path("f.txt"), c.before);
    int status = -1;
    opensq(8, "$TMP/f.txt", c.mode, status);
    ASSERT_EQ(status, opensq_ok) << c.mode;
    ASSERT_EQ(rio::write_fmt(8, "(a)", {std::string_view("new")}), rio::Io::ok);
    // Closed before the file is read back, so that the record is on disk, and so that unit 8 is
    // free for the next case.
    rio::close(8);
    EXPECT_EQ(testkit::read_file(path("f.txt")), c.expected) << c.mode;
  }
}

TEST_F(UnitsTest, AppendModeCreatesAMissingFile) {
  int status = -1;
  opensq(8, "$TMP/new.txt", 3, status);
  ASSERT_EQ(status, opensq_ok);
  rio::write_fmt(8, "(a)", {std::string_view("x")});
  rio::close(8);
  EXPECT_EQ(testkit::read_file(path("new.txt")), "x\n");
}

// With a negative mode the caller gets no status to handle: the failure prints a message with the
// expanded path, not the $TMP name, and stops the program.
TEST_F(UnitsTest, NegativeModeFailureIsAnInternalFatalError) {
  std::string expanded = path("missing.txt");
  std::string console = test_support::console_of_stop(dir_ / "console.txt", [] {
    int status = 0;
    opensq(9, "$TMP/missing.txt", -1, status);
  });
  EXPECT_EQ(console, " Fatal error in opensq : \n Cannot open " + expanded +
                         " for reading: No such file or directory\n Program terminated.\n"
                         "Stop - Program terminated.\n");
}

// A file that cannot be created is named whole, with the reason.
TEST_F(UnitsTest, NegativeModeFailureToCreateNamesTheFileAndWhy) {
  // The folder of 80 letters does not exist, which makes the creation fail, and it makes the path
  // long enough for a shortened name in the message to show.
  std::string expanded = path(std::string(80, 'd') + "/new.txt");
  std::string console = test_support::console_of_stop(dir_ / "console.txt", [] {
    int status = 0;
    opensq(9, "$TMP/" + std::string(80, 'd') + "/new.txt", -2, status);
  });
  EXPECT_EQ(console, " Fatal error in opensq : \n Cannot open " + expanded +
                         " for writing: No such file or directory\n Program terminated.\n"
                         "Stop - Program terminated.\n");
}

// Only a file that is not there is missing: a directory or a FIFO in an
// input's place is refused by every opener of the layer without being
// opened (a FIFO would block the read), and so is a file of a folder that
// cannot be looked at.
TEST_F(UnitsTest, AnInputThatIsThereButIsNoRegularFileIsRefused) {
  for (testkit::Spoil how : {testkit::Spoil::directory, testkit::Spoil::fifo}) {
    SCOPED_TRACE(testkit::spoil_name(how));
    testkit::spoil(path("input"), how);
    int status = -1;
    opensq(8, "$TMP/input", 1, status);
    EXPECT_EQ(status, opensq_open_failed);
    EXPECT_FALSE(rio::is_open(8));
    int error = 0;
    openunf(8, "$TMP/input", 1, error);
    EXPECT_EQ(error, files_unreadable);
    EXPECT_FALSE(rio::is_open(8));
    int handle = 0;
    c2open(handle, path("input"), 1, status);
    EXPECT_EQ(status, -12);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(inquire_input("$TMP/input").reason, testkit::spoil_reason(how));
  }
  // The contrast to the loop: with nothing at the path, opensq and openunf report a missing file
  // and not a failed open.
  int status = -1;
  opensq(8, "$TMP/absent", 1, status);
  EXPECT_EQ(status, opensq_missing);
  int error = 0;
  openunf(8, "$TMP/absent", 1, error);
  EXPECT_EQ(error, files_not_found);
}

TEST_F(UnitsTest, ModeOutsideOneToThreeIsFatal) {
  std::string console = test_support::console_of_stop(dir_ / "console.txt", [] {
    int status = 0;
    opensq(9, "$TMP/x.txt", 7, status);
  });
  // The message quotes at most the first 64 characters of the expanded path, so the expectation
  // cuts it the same way, whatever the length of the scratch directory.
  EXPECT_NE(console.find(" Fatal error in opensq(" + path("x.txt").substr(0, 64) +
                         ") : \n"
                         " mode=7\n"),
            std::string::npos)
      << console;
}

TEST_F(UnitsTest, UnformattedOpenFindsOrCreates) {
  int error = 0;
  openunf(10, "$TMP/none.res", 1, error);
  EXPECT_EQ(error, -21);
  EXPECT_FALSE(rio::is_open(10));

  // These 13 bytes are longer than the 8 bytes of the record written next, so leftovers would show
  // in the comparison if mode 2 did not empty the file.
  testkit::write_file(path("old.res"), "stale content");
  openunf(11, "$TMP/old.res", 2, error);
  ASSERT_TRUE(rio::is_open(11));
  ASSERT_EQ(rio::write_record(11, {std::int32_t{1}}), rio::Io::ok);
  rio::close(11);
  // The length 8 is passed because the literal holds zero bytes: without it the string would end
  // after three bytes. The four bytes from the third on are the integer 1, low byte first.
  EXPECT_EQ(testkit::read_file(path("old.res")), std::string("\x4b\x04\x01\0\0\0\x04\x82", 8));

  openunf(10, "$TMP/old.res", 1, error);
  EXPECT_EQ(error, 0);
  std::int32_t value = 0;
  ASSERT_EQ(rio::read_record(10, {&value}), rio::Io::ok);
  EXPECT_EQ(value, 1);
}

TEST_F(UnitsTest, UnformattedFileThatCannotBeCreatedStopsTheRun) {
  // The statement runs in a child process, since openunf ends the run. Should it return instead,
  // the exit code 4 tells that apart from the expected 1. The pattern is matched against the
  // standard error output.
  EXPECT_EXIT(
      {
        int error = 0;
        openunf(11, "$TMP/no/such/dir.res", 2, error);
        std::_Exit(4);
      },
      testing::ExitedWithCode(1), "dir.res");
}

TEST_F(UnitsTest, FexistUsesTheFileSearch) {
  testkit::write_file(path("dbug.dat"), "");
  // Only the second folder of the search path is created, so found.cfg is found only if the search
  // goes on past a folder that does not exist.
  testkit::make_dirs(dir_ / "second");
  testkit::write_file(dir_ / "second/found.cfg", "");
  ::setenv("PROBEPATH", (dir_ / "first" + ";" + dir_ / "second").c_str(), 1);
  struct Case {
    const char* name;
    int expected;
  } cases[] = {
      {"$TMP/dbug.dat", 1},
      {"$TMP/other.dat", 0},
      {"?PROBE/found.cfg", 1},  // searched along the path variable
      {"?PROBE/absent.cfg", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fexist(c.name), c.expected) << c.name;
    // Both forms of fexist must agree. The start value -1 is neither answer, so a result left
    // unset fails the check.
    int result = -1;
    fexist(c.name, result);
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zmt::sys
