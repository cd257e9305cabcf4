// Record files: layouts, the table of file numbers, opening and closing both
// kinds, the header bytes against the independent writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/recfile.h"
#include "system/recvalue.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using rectest::dump;
using rectest::make_file;
using testkit::read_file;
using testkit::ScratchDir;

// Checks how layouts are parsed, how file numbers are given out, and which code each way of
// opening a file returns. A number of 0 asks the open call for a free one, which it stores in the
// variable; any other number is used as given. Mode 1 reads, 2 creates and 3 updates. A successful
// open leaves the error variable alone, so a test that goes on after a failure resets it first.
// Files made by the library are also compared byte for byte with those of an independent writer.
struct LayoutCase {
  const char* layout;
  const char* text;
  int record_length;
  int code;
};

TEST(RecLayout, ParsesMergesAndRefuses) {
  // Neighbouring groups of one type are merged, and each group is written as three digits, the
  // letter and a blank. Lengths are sums without padding: 1C,8D is 1 + 64 = 65. The twelve groups
  // add up to twice 1 + 1 + 2 + 4 + 4 + 8 = 40, and a thirteenth is refused.
  const LayoutCase cases[] = {
      {"3R", "003R ", 12, 0},
      {"2R,1R", "003R ", 12, 0},
      {"1C,8D", "001C 008D ", 65, 0},
      {" 2I ,, 7R ", "002I 007R ", 36, 0},
      {"R", "001R ", 4, 0},
      {"15R", "015R ", 60, 0},
      {"0I,2W", "002W ", 4, 0},
      {"1L1C1W1I1R1D1L1C1W1I1R1D", "001L 001C 001W 001I 001R 001D 001L 001C 001W 001I 001R 001D ",
       40, 0},
      {"1L1C1W1I1R1D1L1C1W1I1R1D1L", "", 0, WF_BADDESC},
      {"1234R", "", 0, WF_BADDESC},
      {"1S", "", 0, WF_BADDESC},
      {"3", "", 0, WF_BADDESC},
      {"**R", "", 0, WF_BADDESC},
      {"999D,999D", "", 0, WF_BADDESC},  // 1998 values in one group
      {"", "", 0, WF_BADDESC},
  };
  for (const LayoutCase& c : cases) {
    std::string text;
    // Starts at a value no layout gives, so a length left unset would show.
    int length = -1;
    int code = fb_parse_layout(c.layout, text, length);
    EXPECT_EQ(code, c.code) << c.layout;
    if (c.code == 0) {
      EXPECT_EQ(text, c.text) << c.layout;
      EXPECT_EQ(length, c.record_length) << c.layout;
    }
  }
}

TEST(RecOpen, FileNumbersComeFromBlocksOfSixteen) {
  ScratchDir dir;
  int error = 0;
  std::vector<int> numbers;
  for (int i = 0; i < 16; ++i) {
    int number = 0;
    fbopens(number, dir / ("f" + std::to_string(i)), 2, error);
    ASSERT_EQ(error, 0);
    numbers.push_back(number);
  }
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[1], 2);
  EXPECT_EQ(numbers[15], 16);
  // The first block is full, so the call adds one with base 16, whose first number is 17.
  EXPECT_EQ(fb_free_number(), 17);
  int free_number = 0;
  int free_error = -1;
  // Asking for a number does not reserve it, so the same one comes back.
  wfb_free_number(free_number, free_error);
  EXPECT_EQ(free_number, 17);
  EXPECT_EQ(free_error, 0);
  // The newest block (base 16, made by the call above) is searched first.
  EXPECT_EQ(fbclose(2), 0);
  EXPECT_EQ(fb_free_number(), 17);

  int hundred = 100;
  fbopend(hundred, dir / "d", 2, "1R", error);
  ASSERT_EQ(error, 0);
  // Number 100 belongs to the block for 97 to 112, whose base is 96. Its slot is 100 - 96 - 1 = 3.
  // The newest block is at the head of the list.
  EXPECT_EQ(record_file_table().head->base, 96);
  EXPECT_EQ(fb_descriptor(100), &record_file_table().head->descs[3]);
  EXPECT_EQ(fb_descriptor(0), nullptr);
  EXPECT_EQ(fbclose(0), WF_BADFILE);
  // A number that could be used but has no open file gives another code than 0, which is no file
  // number.
  EXPECT_EQ(fbclose(50), WF_NOTOPEN);
}

TEST(RecOpen, NameOfHundredTwentyEightFailsAndKeepsCurrentFile) {
  ScratchDir dir;
  int error = 0;
  int first = 0;
  fbopens(first, dir / "a", 2, error);
  ASSERT_EQ(error, 0);
  std::string base = dir.path() + "/";
  // Pads the name, directory included, to exactly 127 characters, the longest accepted.
  std::string name127 = base + std::string(127 - base.size(), 'n');
  std::string name128 = name127 + "x";
  int number = 0;
  // Trailing blanks are not part of the name: here 128 characters remain, one too many, while
  // name127 with blanks opens.
  fbopens(number, name128 + "   ", 2, error);
  EXPECT_EQ(error, WF_BADMODE);
  EXPECT_EQ(record_file_table().current_number, first);
  number = 0;
  error = 0;  // a successful open leaves the error variable alone
  fbopens(number, name127 + "  ", 2, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fbclose(number), 0);
  EXPECT_TRUE(testkit::file_exists(name127));
  number = 0;
  // Once its blanks are dropped nothing is left of the name, and the code differs from that of a
  // name too long.
  fbopens(number, "    ", 2, error);
  EXPECT_EQ(error, WF_OPENERR);
}

TEST(RecOpen, OpenNumberStaysAsItWas) {
  ScratchDir dir;
  int first_error = 0;
  int number = 0;
  fbopens(number, dir / "a", 2, first_error);
  int second_error = 0;
  // The number is already in use. The code goes to the variable of this call, while the descriptor
  // keeps the name, state and error variable of the first.
  fbopend(number, dir / "b", 2, "1R", second_error);
  EXPECT_EQ(second_error, WF_ISOPEN);
  EXPECT_EQ(fb_descriptor(number)->name, dir / "a");
  EXPECT_EQ(fb_descriptor(number)->last_error, 0);
  EXPECT_EQ(fb_descriptor(number)->error_variable, &first_error);
  // The refusal comes before a file is created.
  EXPECT_FALSE(testkit::file_exists(dir / "b"));
}

// The kind is how the file is opened. The fixture begins with the kind that is written, so the two
// can differ on purpose.
struct OpenCase {
  const char* title;
  std::vector<std::string> fixture;  // recfile.py arguments after the kind; the file is "f"
  const char* kind;                  // seq, direct
  int mode;
  const char* layout;
  int code;
};

TEST(RecOpen, OutcomesOnWrittenFiles) {
  // A patch is an offset, a colon and bytes in hexadecimal. The header of a sequential file is 160
  // bytes, so 160:0000 clears the length of its first record. Such a file with one integer is 174
  // bytes long, and cutting it to 170 damages that record.
  const OpenCase cases[] = {
      {"seq without record, read", {"seq"}, "seq", 1, "", WF_READERR},
      {"seq without record, update", {"seq"}, "seq", 3, "", 0},
      {"seq with a record, read", {"seq", "I:1"}, "seq", 1, "", 0},
      {"bad magic", {"seq", "I:1", "--patch", "0:5a4d5447"}, "seq", 1, "", WF_BADMAGIC},
      {"short header", {"seq", "--truncate", "100"}, "seq", 3, "", WF_READERR},
      {"direct file as sequential", {"direct", "3R"}, "seq", 3, "", WF_BADMODE},
      {"sequential file as direct", {"seq", "I:1"}, "direct", 3, "3R", WF_BADMODE},
      {"same layout text", {"direct", "3R", "1,2,3"}, "direct", 1, "2R,1R", 0},
      {"other layout", {"direct", "3R"}, "direct", 3, "3I", WF_BADTYPE},
      // The records are whole: the header follows them.
      {"last record offset beyond the end", {"seq", "I:1", "--last", "500"}, "seq", 3, "", 0},
      {"more records counted than held", {"seq", "I:1", "--count", "2"}, "seq", 3, "", WF_READERR},
      {"last record of no length", {"seq", "I:1", "--patch", "160:0000"}, "seq", 3, "", WF_READERR},
      {"last record cut short", {"seq", "I:1", "--truncate", "170"}, "seq", 3, "", WF_READERR},
      {"header length not 160", {"seq", "I:1", "--hlen", "0"}, "seq", 1, "", WF_READERR},
      {"direct header length wrong",
       {"direct", "3R", "--hlen", "900"},
       "direct",
       1,
       "3R",
       WF_READERR},
      {"direct layout without NUL",
       {"direct", "3R", "--patch", "160:" + std::string(128, '4')},
       "direct",
       1,
       "3R",
       WF_BADTYPE},
      {"direct count negative", {"direct", "3R", "--count", "-1"}, "direct", 3, "3R", WF_READERR},
  };
  for (const OpenCase& c : cases) {
    ScratchDir dir;
    rectest::make_file_at(dir / "f", c.fixture);
    int error = 0;
    int number = 0;
    rectest::open_kind(c.kind, number, dir / "f", c.mode, c.layout, error);
    EXPECT_EQ(error, c.code) << c.title;
    // A failed open still leaves a number with a descriptor, which must not be marked as open.
    EXPECT_EQ(fb_descriptor(number)->open, c.code == 0) << c.title;
    if (c.code == 0) {
      EXPECT_EQ(fbclose(number), 0) << c.title;
    }
  }
}

TEST(RecOpen, MissingFilesAndBadModes) {
  ScratchDir dir;
  int error = 0;
  int number = 0;
  fbopens(number, dir / "none", 4, error);
  EXPECT_EQ(error, WF_BADMODE);
  EXPECT_FALSE(fb_descriptor(number)->open);
  // The number given out by the failed call above is not open, so it can be used again.
  fbopend(number, dir / "none", 0, "1R", error);
  EXPECT_EQ(error, WF_BADMODE);
  // Updating needs an existing sequential file, unlike a direct one.
  fbopens(number, dir / "none", 3, error);
  EXPECT_EQ(error, WF_OPENERR);
  EXPECT_FALSE(testkit::file_exists(dir / "none"));
  fbopend(number, dir / "none", 1, "1R", error);
  EXPECT_EQ(error, WF_OPENERR);
  error = 0;
  fbopend(number, dir / "none", 3, "1R", error);  // update creates a direct file
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fbclose(number), 0);
  // The layout text "001R " takes 6 bytes with its NUL, which makes the header length 166. Another
  // 128 bytes come before the first record, so the file has 294.
  EXPECT_EQ(read_file(dir / "none").size(), 294u);
}

TEST(RecOpen, FailedHeaderWriteIsReported) {
  if (!testkit::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  int error = 0;
  int number = 0;
  // The device can be opened but takes no data, so it is the writing of the header that fails.
  fbopens(number, "/dev/full", 2, error);  // every write fails: no space left
  EXPECT_EQ(error, WF_WRITEERR);
  EXPECT_FALSE(fb_descriptor(number)->open);
}

TEST(RecOpen, CreatedFilesMatchTheIndependentWriter) {
  ScratchDir dir;
  int error = 0;
  int seq = 0;
  fbopens(seq, dir / "lib.inf", 2, error);
  int direct = 0;
  fbopend(direct, dir / "lib.bas", 2, "2I,7R", error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(fbclose(seq), 0);
  EXPECT_EQ(fbclose(direct), 0);
  make_file({"seq", dir / "py.inf"});
  make_file({"direct", dir / "py.bas", "2I,7R"});
  // Compared after closing, when the header has its final content.
  EXPECT_EQ(read_file(dir / "lib.inf"), read_file(dir / "py.inf"));
  EXPECT_EQ(read_file(dir / "lib.bas"), read_file(dir / "py.bas"));
  // Five bytes more than with one group, since the layout text is "002I 007R ".
  EXPECT_EQ(read_file(dir / "lib.bas").size(), 299u);
}

TEST(RecOpen, GoldenDirectFileFromBothWriters) {
  ScratchDir dir;
  int error = 0;
  int number = 0;
  fbopend(number, dir / "lib.bas", 2, "2I 7R", error);
  const std::int32_t ints[] = {1, -2};
  const float reals[] = {0.5f, 1, 2, 3, 4, 5, 6};
  // Starts a record, which the puts below fill in the order of the layout: two integers, then
  // seven reals.
  fbwritenext(number, error);
  fbputai(ints);
  fbputar(reals);
  fbwritenext(number, error);  // a default record
  ASSERT_EQ(error, 0);
  EXPECT_EQ(fbclose(number), 0);
  make_file({"direct", dir / "py.bas", "2I,7R", "1,-2,0.5,1,2,3,4,5,6", "-"});
  // Both files are held against stored bytes, so a change made to both writers alike would show
  // too.
  EXPECT_EQ(read_file(dir / "lib.bas"), rectest::golden("rec_direct_2I7R.bas"));
  EXPECT_EQ(read_file(dir / "py.bas"), rectest::golden("rec_direct_2I7R.bas"));
}

TEST(RecOpen, CreateEmptiesAndReplaces) {
  ScratchDir dir;
  make_file({"seq", dir / "s", "I:1", "I:2"});
  make_file({"direct", dir / "d", "3R", "1,2,3"});
  int error = 0;
  int s = 0;
  int d = 0;
  // Mode 2 drops the old content. For the direct file that includes its layout, so opening it with
  // another one is no error.
  fbopens(s, dir / "s", 2, error);
  fbopend(d, dir / "d", 2, "1C,8D", error);
  ASSERT_EQ(error, 0);
  fbwritenext(d, error);  // the new default record
  EXPECT_EQ(fbclose(s), 0);
  EXPECT_EQ(fbclose(d), 0);
  EXPECT_EQ(dump(dir / "s"), "seq LE count=0 last=160 hlen=160 flags=0101010100 size=160\n");
  // The first record starts at 299 and takes 65 bytes, hence 364. A default record holds a star
  // for the character and NV for the numbers.
  EXPECT_EQ(dump(dir / "d"),
            "direct LE count=1 last=364 hlen=171 flags=0101000100 size=364\n"
            "layout [001C 008D ] record 65\n"
            "hdr \n"
            "#1 C \"*\"; D NV NV NV NV NV NV NV NV\n");
}

TEST(RecOpen, ExpandableNameOpens) {
  ScratchDir dir;
  testkit::make_dirs(dir / "b");
  testkit::make_dirs(dir / "config");
  setenv("RECDIR", dir.path().c_str(), 1);
  // Gives the expansion of names a configuration to find through the two variables set below, so
  // the test does not depend on the one of the machine.
  testkit::write_file(dir / "config/environ.cfg", "");  // an empty configuration
  setenv("ZMTHOME", dir.path().c_str(), 1);
  setenv("ENVPATH", (dir / "config").c_str(), 1);
  int error = 0;
  int number = 0;
  wfbopend(number, "$RECDIR/x.bas", 2, "3R", error);
  EXPECT_EQ(error, 0);
  int closed = -1;
  wfbclose(number, closed);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(testkit::file_exists(dir / "x.bas"));

  make_file({"direct", dir / "b/y.bas", "3R"});
  // Gives a list of two directories separated by a comma. The name ?RECLIST/ is searched for in
  // the list held by RECLISTPATH, and only the second one has the file.
  setenv("RECLISTPATH", (dir / "a," + dir / "b").c_str(), 1);
  number = 0;
  wfbopend(number, "?RECLIST/y.bas", 1, "3R", error);
  EXPECT_EQ(error, 0);
  // The descriptor keeps the name that was found, not the pattern.
  EXPECT_EQ(fb_descriptor(number)->name, dir / "b/y.bas");
  wfbclose(number, closed);

  number = 0;
  unsetenv("RECUNDEFINED");
  // Mode 3 creates the direct file, so the open can succeed under a name that did not exist
  // before.
  wfbopend(number, dir / "$RECUNDEFINED", 3, "3R", error);
  EXPECT_EQ(error, -43);  // opened all the same, under the substitute name
  EXPECT_TRUE(fb_descriptor(number)->open);
}

}  // namespace
}  // namespace zmt::sys
