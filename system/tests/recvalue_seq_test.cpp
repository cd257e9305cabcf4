// Values in sequential records: descriptors built by the puts, gets checked
// against them, strings, logicals, appends and the sticky last error.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/profile.h"
#include "system/recformat.h"
#include "system/recvalue.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using rectest::dump;
using rectest::make_file;
using testkit::ScratchDir;

// Checks sequential records, where the puts themselves build the descriptor and the gets must then
// follow it. start() creates a file and begins a record, the puts add to it, and finish() closes
// the file, which stores the last record; only then can it be dumped or opened for reading. Puts
// and gets report through the member error, which must outlive the open file. A failed get is
// reported again by the next record call, so tests clear error in between.
class RecSeq : public ::testing::Test {
 protected:
  // A new sequential file with one record being written.
  void start() {
    ASSERT_EQ(rectest::open_seq(number, dir / "s.inf", 2, error), 0);
    fbwritenext(number, error);
    ASSERT_EQ(error, 0);
  }
  void finish() { EXPECT_EQ(fbclose(number), 0); }

  ScratchDir dir;
  int number = 0;
  int error = 0;
};

TEST_F(RecSeq, GroupsFollowTheTypesPut) {
  start();
  const float three[] = {1.5f, 2, 3};
  const std::int32_t two[] = {4, 5};
  // A change of type opens a new group, so the later real does not join the first three.
  fbputar(three);
  fbputai(two);
  fbputr(6.0f);
  fbwritenext(number, error);
  // Two characters and then one more of the same type share a group, giving 003C.
  fbputac("ab");
  fbputc("xyz");  // the first character only
  fbputw(-7);
  fbputd(0.25);
  fbputl(1);
  // Trailing blanks are cut before storing, which leaves a length of 2.
  fbputs("hi  ");
  finish();
  EXPECT_EQ(error, 0);
  // Length 40 is 16 for the descriptor and 24 for six four-byte values. The second record starts
  // at 160 + 4 + 40 = 204.
  EXPECT_EQ(dump(dir / "s.inf"),
            "seq LE count=2 last=204 hlen=160 flags=0101010100 size=251\n"
            "#1 @160 L=40 prev=0 [003R 002I 001R ] R 1.5 2 3; I 4 5; R 6\n"
            "#2 @204 L=43 prev=40 [003C 001W 001D 001L 001S ] C \"abx\"; W -7; D 0.25; L 1; "
            "S 2 \"hi\"\n");
}

TEST_F(RecSeq, ThirteenthTypeIsRefusedAtItsPut) {
  start();
  // No two neighbours are alike, so each put needs a group of its own and the last asks for a
  // thirteenth.
  const char letters[] = "LCWIRDLCWIRDL";
  for (int i = 0; i < 13; ++i) {
    switch (letters[i]) {
      case 'L': fbputl(1); break;
      case 'C': fbputc("c"); break;
      case 'W': fbputw(2); break;
      case 'I': fbputi(3); break;
      case 'R': fbputr(4.0f); break;
      case 'D': fbputd(5.0); break;
    }
    EXPECT_EQ(error, i < 12 ? 0 : WF_BADDESC) << "type " << i + 1;
  }
  fbputd(6.0);  // the open twelfth group still takes values
  finish();
  EXPECT_EQ(rectest::records(dir / "s.inf"),
            "#1 @160 L=109 prev=0 [001L 001C 001W 001I 001R 001D 001L 001C 001W 001I 001R 002D ] "
            "L 1; C \"c\"; W 2; I 3; R 4; D 5; L 1; C \"c\"; W 2; I 3; R 4; D 5 6\n");
}

// field is the width of the receiving string and got its content after the get. Both are ignored
// when put_code is a failure, as nothing was stored.
struct StringCase {
  std::string put;
  int put_code;
  std::size_t field;
  std::string got;
  int get_code;
};

TEST_F(RecSeq, StringsAreCutAndFitted) {
  // A get pads a short value with blanks and cuts a long one with WF_OVERFLOW. The limit of 255
  // applies before blanks are cut, so 300 blanks are refused although they would shrink to
  // nothing.
  const StringCase cases[] = {
      {"abc   ", 0, 5, "abc  ", 0},
      {"abc", 0, 2, "ab", WF_OVERFLOW},
      {"abc", 0, 3, "abc", 0},
      {"", 0, 2, "  ", 0},
      {std::string(255, 'z'), 0, 255, std::string(255, 'z'), 0},
      {std::string(300, ' '), WF_OVERFLOW, 0, "", 0},
  };
  ASSERT_EQ(rectest::open_seq(number, dir / "s.inf", 2, error), 0);
  for (const StringCase& c : cases) {
    fbwritenext(number, error);
    error = 0;
    fbputs(c.put);
    EXPECT_EQ(error, c.put_code) << c.put;
    fbputi(9);  // a value after the string shows that the get kept its place
  }
  finish();
  int reader = 0;
  ASSERT_EQ(rectest::open_seq(reader, dir / "s.inf", 1, error), 0);
  for (const StringCase& c : cases) {
    fbreadnext(reader, error);
    std::int32_t after = 0;
    // After a refused put the record holds just the integer, so the string get must be skipped.
    if (c.put_code == 0) {
      // The filler would show through if the get left part of the field unwritten.
      std::string field(c.field, '#');
      error = 0;
      fbgets(field);
      EXPECT_EQ(error, c.get_code) << c.put;
      EXPECT_EQ(field, c.got) << c.put;
    }
    error = 0;
    fbgeti(after);
    EXPECT_EQ(after, 9) << c.put;
  }
  EXPECT_EQ(fbclose(reader), 0);
}

TEST_F(RecSeq, OlderBuildsAlsoCutHighCodesFromStrings) {
  start();
  fbputs("ab\xe9 ");
  // The profile applies to the puts that follow: the same text is first stored with 3 characters,
  // then with 2. Both strings still share one group.
  select_profile(ProgramId::compmark);
  fbputs("ab\xe9 ");
  // The selection is not tied to the file, so it is undone here to keep it from later tests.
  reset_profile();
  finish();
  EXPECT_EQ(rectest::records(dir / "s.inf"),
            "#1 @160 L=13 prev=0 [002S ] S 3 \"ab\xc3\xa9\"; S 2 \"ab\"\n");
}

TEST_F(RecSeq, GroupsHoldAtMost999Values) {
  start();
  const std::vector<std::int16_t> many(999, 1);
  fbputaw(many);
  fbputw(2);  // a new group of the same letter
  EXPECT_EQ(error, 0);
  const std::vector<std::int16_t> too_many(1000, 3);
  // Refused as a whole: the descriptor below still shows 999W 001W, with nothing of the 1000.
  fbputaw(too_many);
  EXPECT_EQ(error, WF_OVERFLOW);
  finish();
  const std::string text = rectest::records(dir / "s.inf");
  // 2011 is 11 for the descriptor and 1000 values of two bytes. The cut at 35 characters keeps the
  // values out of the comparison.
  EXPECT_EQ(text.substr(0, 35), "#1 @160 L=2011 prev=0 [999W 001W ] ");
}

TEST_F(RecSeq, LogicalsKeepBitZero) {
  start();
  // Only the lowest bit counts: 3 is odd and becomes 1, -2 is even and becomes 0.
  const std::int32_t logicals[] = {3, -2, 0, 1};
  fbputal(logicals);
  finish();
  int reader = 0;
  ASSERT_EQ(rectest::open_seq(reader, dir / "s.inf", 1, error), 0);
  fbreadnext(reader, error);
  std::int32_t got[4] = {9, 9, 9, 9};
  fbgetal(got);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::vector<std::int32_t>(got, got + 4), (std::vector<std::int32_t>{1, 0, 0, 1}));
}

TEST_F(RecSeq, GetsFollowTheDescriptor) {
  // The writer can place two R groups side by side, where puts would have merged them into one.
  make_file({"seq", dir / "p.inf", "R:1,2/R:3/I:4", "C:ab/S:xyz/W:-3"});
  ASSERT_EQ(rectest::open_seq(number, dir / "p.inf", 1, error), 0);
  fbreadnext(number, error);
  float reals[3] = {};
  fbgetar(reals);  // three reals in a row, but from two groups
  EXPECT_EQ(error, WF_BADTYPE);
  error = 0;
  // Starts again from the first real, since the refused get did not move the place.
  fbgetar(std::span<float>(reals, 2));
  fbgetr(reals[2]);
  std::int32_t i = 0;
  fbgeti(i);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(reals[0] + reals[1] + reals[2], 6.0f);
  EXPECT_EQ(i, 4);
  // All three groups are used up, so there is no value left to take.
  fbgeti(i);
  EXPECT_EQ(error, WF_ENDREC);

  fbreadnext(number, error);
  EXPECT_EQ(error, WF_ENDREC);  // the failed get is reported again
  char two[2] = {};
  error = 0;
  fbgetac(two);
  std::string text(3, ' ');
  fbgets(text);
  std::int16_t w = 0;
  fbgetw(w);
  EXPECT_EQ(std::string(two, 2), "ab");
  EXPECT_EQ(text, "xyz");
  EXPECT_EQ(w, -3);
  EXPECT_EQ(error, 0);
  fbreadnext(number, error);
  EXPECT_EQ(error, WF_NOREC);
}

// The append goes after the last record, also when a run killed after its
// appends left a header that counts fewer records (none here, or one): the
// close then writes the header that counts them all.
TEST_F(RecSeq, UpdateAppendsAfterTheLastRecord) {
  // Each entry adds writer options that make the header's count and last position lag behind the
  // two records present.
  const std::vector<std::vector<std::string>> headers = {
      {}, {"--count", "0", "--last", "160"}, {"--count", "1", "--last", "160"}};
  for (const auto& header : headers) {
    std::vector<std::string> args = {"seq", dir / "p.inf", "I:1", "S:second"};
    args.insert(args.end(), header.begin(), header.end());
    make_file(args);
    ASSERT_EQ(rectest::open_seq(number, dir / "p.inf", 3, error), 0);
    // The new record must go to 191, which is 174 + 4 + 13, even when the header names 160 as the
    // last one.
    fbwritenext(number, error);
    fbputi(3);
    finish();
    // One expected text serves all three headers, so a stale count must leave no trace.
    EXPECT_EQ(dump(dir / "p.inf"),
              "seq LE count=3 last=191 hlen=160 flags=0101010100 size=205\n"
              "#1 @160 L=10 prev=0 [001I ] I 1\n"
              "#2 @174 L=13 prev=10 [001S ] S 6 \"second\"\n"
              "#3 @191 L=10 prev=13 [001I ] I 3\n")
        << header.size();
  }
}

TEST_F(RecSeq, ReadThenAppendMovesToTheEnd) {
  make_file({"seq", dir / "p.inf", "I:1", "I:2"});
  ASSERT_EQ(rectest::open_seq(number, dir / "p.inf", 3, error), 0);
  fbreadnext(number, error);
  EXPECT_EQ(error, WF_NOREC);  // update opens after the last record
  error = 0;
  // Goes back to record 1, since the file was opened at its end.
  fb_seek_record(number, 1, error);
  fbreadnext(number, error);
  std::int32_t v = 0;
  fbgeti(v);
  EXPECT_EQ(v, 1);
  // The place is now before record 2. The write must still go to the end, or it would overwrite
  // that record.
  fbwritenext(number, error);
  fbputi(3);
  finish();
  EXPECT_EQ(rectest::records(dir / "p.inf"),
            "#1 @160 L=10 prev=0 [001I ] I 1\n"
            "#2 @174 L=10 prev=10 [001I ] I 2\n"
            "#3 @188 L=10 prev=10 [001I ] I 3\n");
}

}  // namespace
}  // namespace zmt::sys
