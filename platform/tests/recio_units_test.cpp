// Units: numbers, opening by status, inquiry, positioning, closing, and the
// runtime stop on a unit that is not open.
#include <gtest/gtest.h>

#include "platform/recio.h"
#include "tests/support/testkit.h"

namespace zmt::platform::rio {
namespace {

// gtest builds a new fixture object for each test, so every test works in its own dir_. Units are
// plain numbers passed to free functions, and the fixture itself keeps no record of which ones are
// open.
class RecioUnits : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ / name; }
  // Reads one record into a 20-character field and drops the padding. The check is EXPECT_EQ
  // because gtest's fatal ASSERT macros need a function returning void; after a failed read the
  // caller still gets whatever the field holds.
  std::string line_of(int unit) {
    FixedText line(20);
    EXPECT_EQ(read_fmt(unit, "(A)", {&line}), Io::ok);
    return line.trimmed();
  }
  testkit::ScratchDir dir_;
};

TEST_F(RecioUnits, FreeUnitsAndExplicitNumbers) {
  EXPECT_EQ(free_unit(), 3);
  ASSERT_TRUE(open_text(3, path("a")));
  ASSERT_TRUE(open_text(4, path("b")));
  EXPECT_EQ(free_unit(), 5);
  // Units 0 and 1 can be opened by number although free_unit() passed over them and gave 3. With 3
  // and 4 already taken, opening 5 and 6 moves the next free unit to 7.
  for (int unit : {0, 1, 5, 6})
    EXPECT_TRUE(open_text(unit, path("u" + std::to_string(unit)))) << unit;
  EXPECT_EQ(free_unit(), 7);
  EXPECT_FALSE(open_text(console, path("c")));
  EXPECT_EQ(opened(4), path("b"));
  EXPECT_FALSE(opened(7).has_value());
  ASSERT_TRUE(close(4));
  EXPECT_FALSE(is_open(4));
  EXPECT_TRUE(close(4));  // closing a closed unit is no error
  // The search takes the lowest closed unit from 3 up, so 4 comes back before 7.
  EXPECT_EQ(free_unit(), 4);
}

TEST_F(RecioUnits, OpenStatuses) {
  EXPECT_FALSE(open_text(11, path("absent"), Status::old));
  EXPECT_FALSE(exists(path("absent")));
  ASSERT_TRUE(open_text(11, path("made"), Status::new_file));
  EXPECT_TRUE(exists(path("made")));
  EXPECT_FALSE(exists(path("MADE")));  // the exact name only
  EXPECT_FALSE(open_text(12, path("made"), Status::new_file));
  EXPECT_FALSE(open_text(12, dir_.path()));  // a directory is no file
  // Unit 11 still holds this file, so two units may be open on one file at once.
  EXPECT_TRUE(open_text(12, path("made"), Status::old));
}

TEST_F(RecioUnits, OpeningAnOpenUnitClosesItFirst) {
  ASSERT_TRUE(open_text(11, path("first")));
  ASSERT_EQ(write_free(11, {"one"}), Io::ok);
  ASSERT_TRUE(open_text(11, path("second")));
  EXPECT_EQ(opened(11), path("second"));
  // No explicit close comes before this read: the text is on disk because reopening unit 11
  // flushed it. Free-format output puts a blank before the text.
  EXPECT_EQ(testkit::read_file(path("first")), " one\n");
}

TEST_F(RecioUnits, SequentialPositioning) {
  testkit::write_file(path("t"), "l1\nl2\nl3\n");
  ASSERT_TRUE(open_text(11, path("t")));
  EXPECT_EQ(line_of(11), "l1");
  // After l1 is read the position is before l2, so X replaces l2 and l3 is dropped, leaving l1 and
  // X.
  ASSERT_EQ(write_fmt(11, "(A)", {"X"}), Io::ok);  // a write ends the file after it
  FixedText line(5);
  EXPECT_EQ(read_fmt(11, "(A)", {&line}), Io::end);
  ASSERT_TRUE(rewind(11));
  EXPECT_EQ(line_of(11), "l1");
  EXPECT_EQ(line_of(11), "X");
  ASSERT_TRUE(seek_end(11));
  ASSERT_EQ(write_fmt(11, "(I3)", {5}), Io::ok);
  ASSERT_TRUE(close(11));
  EXPECT_EQ(testkit::read_file(path("t")), "l1\nX\n  5\n");

  ASSERT_TRUE(open_text(11, path("t")));
  // Opening with the default status keeps the old contents but does not position at their end; a
  // write without this step would not append.
  ASSERT_TRUE(seek_end(11));
  ASSERT_EQ(write_free(11, {"appended"}), Io::ok);
  ASSERT_TRUE(close(11));
  EXPECT_EQ(testkit::read_file(path("t")), "l1\nX\n  5\n appended\n");
  // Unlike close(), positioning a closed unit reports failure.
  EXPECT_FALSE(rewind(11));
  EXPECT_FALSE(seek_end(11));
}

TEST_F(RecioUnits, ALastLineWithoutLineEndStaysARecordOfItsOwn) {
  // Appending after it, and writing after reading it, start a new record.
  testkit::write_file(path("a"), "l1\nl2");
  ASSERT_TRUE(open_text(11, path("a")));
  ASSERT_TRUE(seek_end(11));
  ASSERT_EQ(write_fmt(11, "(A)", {"l3"}), Io::ok);
  ASSERT_TRUE(close(11));
  EXPECT_EQ(testkit::read_file(path("a")), "l1\nl2\nl3\n");

  testkit::write_file(path("b"), "l1\r\nl2");
  ASSERT_TRUE(open_text(11, path("b")));
  EXPECT_EQ(line_of(11), "l1");
  EXPECT_EQ(line_of(11), "l2");
  ASSERT_EQ(write_fmt(11, "(A)", {"l3"}), Io::ok);
  ASSERT_TRUE(rewind(11));
  EXPECT_EQ(line_of(11), "l1");
  EXPECT_EQ(line_of(11), "l2");
  EXPECT_EQ(line_of(11), "l3");
  ASSERT_TRUE(close(11));
  // The line end supplied after l2 is a plain LF, even though the first record ends in CR LF.
  EXPECT_EQ(testkit::read_file(path("b")), "l1\r\nl2\nl3\n");
}

TEST_F(RecioUnits, RecordsEndAtLfOrCrLf) {
  testkit::write_file(path("crlf"), "a\r\n\r\nb");
  ASSERT_TRUE(open_text(11, path("crlf"), Status::old));
  // The initial xyz makes leftovers visible: a short record must blank the rest of the field, and
  // an empty one all three characters.
  FixedText line(3, "xyz");
  ASSERT_EQ(read_fmt(11, "(A)", {&line}), Io::ok);
  EXPECT_EQ(line.str(), "a  ");
  ASSERT_EQ(read_fmt(11, "(A)", {&line}), Io::ok);
  EXPECT_EQ(line.str(), "   ");
  ASSERT_EQ(read_fmt(11, "(A)", {&line}), Io::ok);  // the last line needs no line end
  EXPECT_EQ(line.str(), "b  ");
  EXPECT_EQ(read_fmt(11, "(A)", {&line}), Io::end);
}

TEST_F(RecioUnits, CloseWithDeleteAndCloseAll) {
  ASSERT_TRUE(open_text(11, path("gone")));
  ASSERT_TRUE(open_text(12, path("kept")));
  ASSERT_EQ(write_free(12, {"k"}), Io::ok);
  ASSERT_TRUE(close(11, true));
  EXPECT_FALSE(exists(path("gone")));
  ASSERT_TRUE(close_all());
  EXPECT_FALSE(is_open(12));
  EXPECT_EQ(testkit::read_file(path("kept")), " k\n");
}

TEST_F(RecioUnits, AFailedWriteIsReportedAtClose) {
  // On Linux /dev/full can be opened but refuses written data for lack of space, so the error
  // appears only when the buffer is flushed.
  ASSERT_TRUE(open_text(11, "/dev/full", Status::old));
  ASSERT_EQ(write_free(11, {"lost"}), Io::ok);  // still buffered
  EXPECT_FALSE(close(11));
  ASSERT_TRUE(open_binary(11, "/dev/full", Status::old));
  ASSERT_EQ(write_record(11, {1}), Io::ok);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(close_all());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "*** I/O error: close unit 11 '/dev/full': the file could not be written or removed\n");

  // Opening the unit again closes it first, and says so when that fails.
  ASSERT_TRUE(open_text(11, "/dev/full", Status::old));
  ASSERT_EQ(write_free(11, {"lost"}), Io::ok);
  testing::internal::CaptureStderr();
  // The result speaks for the new file alone; the loss on the old one is told only on stderr.
  EXPECT_TRUE(open_text(11, path("next")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "*** I/O error: close unit 11 '/dev/full': the file could not be written or removed\n");
}

TEST_F(RecioUnits, ResetForgetsUnitsAndArguments) {
  const char* argv[] = {"prog", "x"};
  init_arguments(2, argv);
  ASSERT_TRUE(open_text(11, path("r")));
  reset();
  EXPECT_FALSE(is_open(11));
  EXPECT_EQ(arg_count(), 0);
}

TEST_F(RecioUnits, MisusedUnitsStopTheRun) {
  // EXPECT_EXIT runs the statement in a child process, so the exit with code 1 does not end the
  // test program.
  EXPECT_EXIT(write_free(42, {1}), ::testing::ExitedWithCode(1),
              "^\\*\\*\\* I/O error: write unit 42: unit is not open\n$");
  ASSERT_TRUE(open_binary(10, path("b.res")));
  // The item list is empty, so the stop comes from the unit's kind and not from any value read.
  EXPECT_EXIT(read_fmt(10, "(A)", {}), ::testing::ExitedWithCode(1),
              "read unit 10 '.*b.res': unit is open for another kind of record");
}

}  // namespace
}  // namespace zmt::platform::rio
