// Line files: lines read and written one at a time, statuses, the table limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/units.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using testkit::ScratchDir;

// Writes and reads text files line by line through small integer handles and checks the status of
// each step. c2open fills in a handle, c2read and c2write use it, and c2close gives it back. The
// open files sit in one table shared by the whole process, so tests that leave slots taken end
// with reset_line_files, and tests that expect particular handle numbers rely on an empty table.
// Statuses below 0 are not all failures: some come with valid text.
std::string trimmed(const std::vector<char>& field) {
  std::string text(field.begin(), field.end());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Reads every line of the file content into fields of `width` bytes.
std::vector<std::pair<std::string, int>> read_all(const std::string& content, std::size_t width) {
  ScratchDir dir;
  testkit::write_file(dir / "f.txt", content);
  int handle = -1, status = 0;
  c2open(handle, dir / "f.txt", 1, status);
  EXPECT_EQ(status, 0);
  std::vector<std::pair<std::string, int>> lines;
  std::vector<char> field(width);
  for (;;) {
    c2read(handle, field, status);
    // -23 alone ends the loop, with no text to keep. Other statuses, such as -25 for an unfinished
    // last line or -42 for a partial one, arrive with text and are recorded beside it.
    if (status == -23) break;
    lines.emplace_back(trimmed(field), status);
  }
  c2close(handle, status);
  EXPECT_EQ(status, 0);
  return lines;
}

TEST(LineFileRead, LineEndsAndStatuses) {
  using Lines = std::vector<std::pair<std::string, int>>;
  // Every CR directly before the LF is dropped, so "cd\r\r\n" reads as "cd". An empty file has no
  // line at all, while each lone LF is an empty line with status 0.
  struct Case {
    std::string content;
    Lines expected;
  } cases[] = {
      {"ab\ncd\n", {{"ab", 0}, {"cd", 0}}},
      {"ab\r\ncd\r\r\n", {{"ab", 0}, {"cd", 0}}},
      {"ab\nlast", {{"ab", 0}, {"last", -25}}},  // a last line without its line end
      {"\n\n", {{"", 0}, {"", 0}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.content, 20), c.expected) << c.content;
}

TEST(LineFileRead, FieldCutOrBlankFilled) {
  // The characters that do not fit the field are lost: the second read gives "xy", not "efgh".
  // This differs from an overlong line, whose remainder is delivered by the next read.
  auto lines = read_all("abcdefgh\nxy\n", 4);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "abcd");
  EXPECT_EQ(lines[1].first, "xy");
}

TEST(LineFileRead, LongLineComesInPieces) {
  // 1023 bytes are delivered with -42 and the rest of the line follows.
  std::string long_line(1030, 'x');
  // The field of 1100 is wider than the line, so the cut comes from the reader's own limit: 1030 =
  // 1023 + 7.
  auto lines = read_all(long_line + "\n", 1100);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(std::string(1023, 'x'), -42));
  EXPECT_EQ(lines[1], std::make_pair(std::string(7, 'x'), 0));
  // 1022 characters and CR LF: the CR is dropped and the LF reads as an empty line.
  lines = read_all(std::string(1022, 'y') + "\r\n", 1100);
  ASSERT_EQ(lines.size(), 2u);
  // The 1022 characters and the CR fill the 1023-byte piece, so its status is -42 although no text
  // is missing. The LF is left for the next read.
  EXPECT_EQ(lines[0], std::make_pair(std::string(1022, 'y'), -42));
  EXPECT_EQ(lines[1], std::make_pair(std::string(), 0));
}

TEST(LineFileWrite, TrailingBlanksDroppedOneCharacterKept) {
  ScratchDir dir;
  int handle = -1, status = 0;
  c2open(handle, dir / "out.txt", 2, status);
  ASSERT_EQ(status, 0);
  const std::string long_text = std::string(1030, 'x');
  // Leading blanks are kept. An empty or all-blank text is written as one blank, so its line is
  // not empty.
  for (std::string_view text : {std::string_view("  value   "), std::string_view("      "),
                                std::string_view(""), std::string_view(long_text)}) {
    c2write(handle, text, status);
    EXPECT_EQ(status, 0);
  }
  c2close(handle, status);
  // A text longer than 1024 characters is cut to them.
  EXPECT_EQ(testkit::read_file(dir / "out.txt"), "  value\n \n \n" + std::string(1024, 'x') + "\n");
}

TEST(LineFileWrite, AppendKeepsWhatIsThere) {
  ScratchDir dir;
  testkit::write_file(dir / "out.txt", "first\n");
  int handle = -1, status = 0;
  // Mode 3 adds at the end of the file, mode 2 writes and mode 1 reads.
  c2open(handle, dir / "out.txt", 3, status);
  ASSERT_EQ(status, 0);
  c2write(handle, "second", status);
  c2close(handle, status);
  EXPECT_EQ(testkit::read_file(dir / "out.txt"), "first\nsecond\n");
}

TEST(LineFileOpen, ModesAndFailures) {
  ScratchDir dir;
  struct Case {
    std::string name;
    int mode;
    int status;
  } cases[] = {
      {dir / "missing", 1, -12}, {dir / "missing", 0, -12}, {dir / "no/such/dir/file", 2, -22},
      {dir / "x", 4, -13},       {dir / "x", -5, -13},
  };
  for (const Case& c : cases) {
    // The handle starts at 7 so that the -1 checked below must have been set by the failed open.
    int handle = 7, status = 0;
    c2open(handle, c.name, c.mode, status);
    EXPECT_EQ(status, c.status) << c.name << " " << c.mode;
    EXPECT_EQ(handle, -1);
  }
  // A refused mode must not create the file on its way to the error.
  EXPECT_FALSE(testkit::file_exists(dir / "x"));
}

TEST(LineFileOpen, LongNamesAreNeverCut) {
  ScratchDir dir;
  std::string deep = dir.path();
  // Each directory name has 200 characters, which file systems commonly allow, and six of them
  // with their slashes add 1206, enough to pass 1024 in total.
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(200, static_cast<char>('a' + i));
  testkit::make_dirs(deep);
  std::string name = deep + "/lines.txt";
  ASSERT_GT(name.size(), 1024u);
  int handle = -1, status = 0;
  c2open(handle, name + "   ", 2, status);  // trailing blanks are no part of the name
  ASSERT_EQ(status, 0);
  c2write(handle, "kept", status);
  c2close(handle, status);
  EXPECT_EQ(testkit::read_file(name), "kept\n");
}

TEST(LineFileOpen, FullTableIsReportedAndFreedSlotsReused) {
  ScratchDir dir;
  testkit::write_file(dir / "f", "x\n");
  std::vector<int> handles;
  for (int i = 0; i < line_file_slots; ++i) {
    int handle = -1, status = 0;
    c2open(handle, dir / "f", 1, status);
    ASSERT_EQ(status, 0);
    // Slots are handed out from the lowest free one, so an empty table gives 0, 1, 2 and so on. A
    // slot left taken by an earlier test would break this check.
    EXPECT_EQ(handle, i);
    handles.push_back(handle);
  }
  int handle = 0, status = 0;
  c2open(handle, dir / "f", 1, status);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(status, -32);
  // Slot 42 is the one free place in a full table, so the next open has to return exactly that
  // number.
  c2close(handles[42], status);
  EXPECT_EQ(status, 0);
  c2open(handle, dir / "f", 1, status);
  EXPECT_EQ(handle, 42);
  reset_line_files();
}

TEST(LineFileHandles, ClosedOrForeignHandlesAreRefused) {
  std::vector<char> field(8);
  int status = 0;
  // -11 means a number outside the table, such as -1 or 100. -12 means a number inside it with no
  // open file, such as 3.
  c2read(-1, field, status);
  EXPECT_EQ(status, -11);
  c2read(100, field, status);
  EXPECT_EQ(status, -11);
  c2read(3, field, status);
  EXPECT_EQ(status, -12);
  c2write(3, "x", status);
  EXPECT_EQ(status, -12);
  c2close(3, status);
  EXPECT_EQ(status, -12);
}

TEST(LineFileHandles, FailedCloseKeepsTheSlotButNoStream) {
  // Writes to /dev/full are buffered and fail when the close flushes them.
  int handle = -1, status = 0;
  c2open(handle, "/dev/full", 2, status);
  ASSERT_EQ(status, 0);
  c2write(handle, "lost", status);
  c2close(handle, status);
  EXPECT_EQ(status, -12);
  // The stream is gone: every later call on the handle reports it not open.
  std::vector<char> field(8);
  c2read(handle, field, status);
  EXPECT_EQ(status, -12);
  c2write(handle, "x", status);
  EXPECT_EQ(status, -12);
  c2close(handle, status);
  EXPECT_EQ(status, -12);
  // The slot stays taken.
  int next = -1;
  c2open(next, "/dev/full", 2, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(next, handle);
  // The reset also frees the slot that the failed close had kept, so the next open gets handle 0
  // again.
  reset_line_files();
  c2open(next, "/dev/full", 2, status);
  EXPECT_EQ(next, 0);
  reset_line_files();
}

TEST(SystemQueries, ConstantsAndClock) {
  int code = 0;
  systype(code);
  EXPECT_EQ(code, 4);
  EXPECT_GE(processor_count(), 1);
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  // The clock cannot be compared with fixed values, so just plausible ranges are checked.
  ostime(hour, minute, second);
  osdate(day, month, year);
  EXPECT_LT(hour, 24);
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  EXPECT_GE(year, 2000);
}

}  // namespace
}  // namespace zmt::sys
