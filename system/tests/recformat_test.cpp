// Whole records from format lists: normalising, reading, appending,
// rewriting in place (count and chain kept), record sizes and positioning.
#include "system/recformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "system/recvalue.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using rectest::make_file;
using rectest::records;
using testkit::read_file;
using testkit::ScratchDir;

// Exercises calls that move a whole record at once, driven by a format list such as this one, with
// one argument per value. Lists are first checked on their own. A fixture file from the
// independent writer is then read, appended to, rewritten and positioned in. Record number 0 asks
// for an append and receives the new number, while another number rewrites that record within its
// old length. After each close that follows a write, the bytes or the independent reader's dump
// show what reached the disk.
constexpr const char* text_entry = "001C 002C 001S ";

// text is the list expected back even when code is a failure: the groups accepted before the bad
// one remain.
struct ListCase {
  const char* list;
  const char* text;
  int code;
};

TEST(RecFormatList, Normalises) {
  // A missing or zero count becomes 1. After a group's letter the rest is skipped up to a
  // separator, so 3C1I gives only 003C; the x in 4xR is passed over. A count stops at 999 and a
  // list at twelve groups, so the thirteenth letter overflows.
  const ListCase cases[] = {
      {"1C,2C 1S", "001C 002C 001S ", 0},
      {"0C 2C S1", "001C 002C 001S ", 0},
      {"001C 002C 001S ", "001C 002C 001S ", 0},
      {"3C1I,4xR", "003C 004R ", 0},
      {"3R 12", "003R ", WF_BADDESC},
      {"1000R", "", WF_BADDESC},
      {"L C W I R D S L C W I R D", "001L 001C 001W 001I 001R 001D 001S 001L 001C 001W 001I 001R ",
       WF_OVERFLOW},
  };
  for (const ListCase& c : cases) {
    // The old content must go even when nothing is accepted, as with 1000R.
    std::string text = "old";
    EXPECT_EQ(fb_normalise_list(c.list, text), c.code) << c.list;
    EXPECT_EQ(text, c.text) << c.list;
  }
  ScratchDir dir;
  int number = 0;
  int error = 0;
  // fb_format_list takes no error argument, so a file must be open to receive its failure.
  ASSERT_EQ(rectest::open_seq(number, dir / "z.inf", 2, error), 0);
  EXPECT_EQ(fb_format_list("1I 2"), "001I ");
  EXPECT_EQ(error, WF_BADDESC);  // the current file's registered variable
}

// Starts each test with three closed records, at 160, 264 and 368. The first two have an
// 80-character string field, the third a real.
class RecFields : public ::testing::Test {
 protected:
  void SetUp() override {
    make_file({"seq", path, "C: /C:PJ/S:Job A~80", "C: /C:32/S:second~80", "C:X/C:EC/R:0.5"});
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void open(int mode) { ASSERT_EQ(rectest::open_seq(number, path, mode, error), 0); }

  ScratchDir dir;
  // Must be declared after dir, which its initialiser uses.
  std::string path = dir / "zone.inf";
  int number = 0;
  // Stays registered with the open file, so it is a member and not a local of open().
  int error = 0;
};

TEST_F(RecFields, ReadNeedsTheStoredDescriptorExactly) {
  open(1);
  // Markers that show whether a refused read has stored anything.
  char status = '?';
  char key[2] = {'?', '?'};
  char text[256] = "untouched";
  // The read compares the list as given, without normalising it, so the short form fails although
  // it means the same. The write calls do accept short forms.
  fb_read_fields(number, 1, "1C 2C 1S", error, &status, &key[0], &key[1], text);
  EXPECT_EQ(error, WF_BADDESC);
  fb_read_fields(number, 1, "001C 002C 001I ", error, &status, &key[0], &key[1], text);
  EXPECT_EQ(error, WF_BADDESC);
  EXPECT_EQ(status, '?');
  EXPECT_STREQ(text, "untouched");
  // A good call sets error back to 0 by itself. The 2C group takes two arguments, one per
  // character.
  fb_read_fields(number, 1, text_entry, error, &status, &key[0], &key[1], text);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(status, ' ');
  EXPECT_EQ(std::string(key, 2), "PJ");
  EXPECT_STREQ(text, "Job A");  // the counted characters, not the padding
  // The record stays in the buffer for the gets.
  char again = 0;
  fbgetc({&again, 1});
  EXPECT_EQ(again, ' ');

  float real = 0;
  char x = 0, e = 0, c = 0;
  fb_read_fields(number, 3, "001C 002C 001R ", error, &x, &e, &c, &real);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(real, 0.5f);
  std::int32_t wrong = 0;
  // The argument's type is checked too: an integer cannot receive an R value.
  fb_read_fields(number, 3, "001C 002C 001R ", error, &x, &e, &c, &wrong);
  EXPECT_EQ(error, WF_BADTYPE);
  // Four values are described but only three arguments are given.
  fb_read_fields(number, 3, "001C 002C 001R ", error, &x, &e, &c);
  EXPECT_EQ(error, WF_OVERFLOW);

  int size = 0;
  // 81 is the record length of 100 less 16 for the descriptor and 3 for the leading characters;
  // record 3 gives 23 - 16 - 3 = 4.
  fb_record_size(number, 1, size);
  EXPECT_EQ(size, 81);
  fb_record_size(number, 3, size);
  EXPECT_EQ(size, 4);
  // There is no error argument, so the failure code comes back in size.
  fb_record_size(number, 4, size);
  EXPECT_EQ(size, WF_READERR);
  EXPECT_EQ(fbclose(number), 0);
}

TEST_F(RecFields, AppendsChainTheRecords) {
  ScratchDir other;
  number = 0;
  ASSERT_EQ(rectest::open_seq(number, other / "zone.inf", 2, error), 0);
  int record = 0;
  const float ec = 1.5f;
  fb_write_fields(number, record, "001C 002C 001R ", error, " ", "E", "C", &ec);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(record, 1);
  EXPECT_EQ(fbclose(number), 0);
  // Compares every byte, including those the dump does not print.
  EXPECT_EQ(read_file(other / "zone.inf"), rectest::golden("zone_ec.inf"));

  ASSERT_EQ(rectest::open_seq(number, other / "zone.inf", 3, error), 0);
  const std::int32_t cn = 7;
  // The first append left 1 here; without the reset this call would address record 1 and not
  // append.
  record = 0;
  fb_write_fields(number, record, "1C,2C 1I", error, " ", "C", "N", &cn);
  EXPECT_EQ(record, 2);
  EXPECT_EQ(fbclose(number), 0);
  // The second record starts at 160 + 4 + 23 = 187, which the header keeps as last, and its prev
  // repeats the first record's length.
  EXPECT_EQ(rectest::dump(other / "zone.inf"),
            "seq LE count=2 last=187 hlen=160 flags=0101010100 size=214\n"
            "#1 @160 L=23 prev=0 [001C 002C 001R ] C \" \"; C \"EC\"; R 1.5\n"
            "#2 @187 L=23 prev=23 [001C 002C 001I ] C \" \"; C \"CN\"; I 7\n");
}

TEST_F(RecFields, RewriteInPlaceKeepsCountChainAndLength) {
  // The three refused writes below, two rewrites and an append, must leave the file unchanged to
  // the byte.
  const std::string before = read_file(path);
  open(3);
  int record = 2;
  // Within the 255 limit for a string, but longer than the 80 characters record 2 has room for.
  const std::string long_text(90, 'g');
  fb_write_fields(number, record, text_entry, error, " ", "3", "2", long_text.c_str());
  EXPECT_EQ(error, WF_OVERFLOW);
  record = 2;
  const std::int32_t value = 5;
  fb_write_fields(number, record, "001C 001I ", error, " ", &value);
  EXPECT_EQ(error, WF_BADTYPE);  // another descriptor length
  record = 0;
  const std::string too_long(256, 'x');
  fb_write_fields(number, record, "001S ", error, too_long.c_str());
  EXPECT_EQ(error, WF_OVERFLOW);  // a string holds at most 255 characters
  EXPECT_EQ(fbclose(number), 0);
  EXPECT_EQ(read_file(path), before);

  open(3);
  const std::string short_text(30, 'g');
  record = 2;
  fb_write_fields(number, record, text_entry, error, " ", "3", "2", short_text.c_str());
  EXPECT_EQ(error, 0);
  EXPECT_EQ(record, 2);
  record = 0;
  fb_write_fields(number, record, "001C 002C 001I ", error, " ", "C", "N", &value);
  EXPECT_EQ(record, 4);
  EXPECT_EQ(fbclose(number), 0);
  // The writer filled the 75 characters after "Job A" with bytes of 1, shown as 01. The rewrite
  // leaves 50 zero bytes after its 30 characters, shown as 100 digits.
  std::string padding;
  for (int i = 0; i < 75; ++i) padding += "01";
  std::string zeros(100, '0');
  // The rewritten record keeps length 100, so record 3 stays at 368 with prev 100. Only the append
  // moves count to 4 and last to 395.
  EXPECT_EQ(rectest::dump(path),
            "seq LE count=4 last=395 hlen=160 flags=0101010100 size=422\n"
            "#1 @160 L=100 prev=0 [001C 002C 001S ] C \" \"; C \"PJ\"; S 5 \"Job A\" | rest " +
                padding + "\n#2 @264 L=100 prev=100 [001C 002C 001S ] C \" \"; C \"32\"; S 30 \"" +
                short_text + "\" | rest " + zeros +
                "\n#3 @368 L=23 prev=100 [001C 002C 001R ] C \"X\"; C \"EC\"; R 0.5\n"
                "#4 @395 L=23 prev=23 [001C 002C 001I ] C \" \"; C \"CN\"; I 5\n");
}

TEST_F(RecFields, PositioningAndKinds) {
  open(3);
  // Valid numbers run from 1 to the record count, here 3, so both 4 and 0 fail.
  fb_seek_record(number, 4, error);
  EXPECT_EQ(error, WF_READERR);
  error = 0;
  fb_seek_record(number, 0, error);
  EXPECT_EQ(error, WF_READERR);
  error = 0;
  // Seeking only positions; the following fbreadnext loads the record.
  fb_seek_record(number, 2, error);
  EXPECT_EQ(error, 0);
  fbreadnext(number, error);
  char status = 0;
  char key[2] = {};
  fbgetc({&status, 1});
  fbgetac(key);
  EXPECT_EQ(std::string(key, 2), "32");
  fb_seek_end(number, error);
  // 395 is 368 + 4 + 23, just past the third record.
  EXPECT_EQ(fb_descriptor(number)->position, 395);
  EXPECT_EQ(fbclose(number), 0);

  open(1);
  int record = 0;
  const std::int32_t value = 1;
  fb_write_fields(number, record, "001I ", error, &value);
  EXPECT_EQ(error, WF_BADMODE);
  EXPECT_EQ(fbclose(number), 0);

  int direct = 0;
  ASSERT_EQ(rectest::open_direct(direct, dir / "d.bas", 2, "1I", error), 0);
  // Direct files have no seek to the end and no reading by format list; both give the mode error.
  fb_seek_end(direct, error);
  EXPECT_EQ(error, WF_BADMODE);
  std::int32_t got = 0;
  fb_read_fields(direct, 1, "001I ", error, &got);
  EXPECT_EQ(error, WF_BADMODE);
  fb_seek_end(99, error);
  EXPECT_EQ(error, WF_NOTOPEN);
}

}  // namespace
}  // namespace zmt::sys
