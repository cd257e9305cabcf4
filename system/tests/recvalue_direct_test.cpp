// Values in direct records: puts and gets against the layout, default
// records, records written beyond the end, the header record and the sticky
// last error.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "system/recvalue.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using rectest::make_file;
using rectest::records;
using testkit::ScratchDir;

// Checks direct records, whose fixed layout decides which puts and gets are accepted. Starting a
// record makes it current, and the values then go through it group by group. A record being
// written begins with no-value markers and is stored when the next one starts or the file closes.
// A failure stays with the file: later record calls report it again although they do their work,
// until the file is reopened. The tests therefore clear error after starting a record when they
// want the result of the puts or gets alone.
const std::int32_t two_ints[] = {1, 2};
const float seven[] = {1, 2, 3, 4, 5, 6, 7};
const float eight[] = {1, 2, 3, 4, 5, 6, 7, 8};

// puts runs on the record just started, and code is what error holds after its last call.
struct PutCase {
  const char* title;
  std::function<void()> puts;
  int code;
  const char* record;  // the record as the independent reader sees it
};

TEST(RecDirect, PutsFollowTheLayout) {
  // A refused put stores nothing: eight reals for a group of seven leave all seven as NV. Earlier
  // puts stay, and a group may be filled by several puts, as the two single integers show.
  const PutCase cases[] = {
      {"fills the record",
       [] {
         fbputai(two_ints);
         fbputar(seven);
       },
       0, "I 1 2; R 1 2 3 4 5 6 7"},
      {"more reals than the group",
       [] {
         fbputai(two_ints);
         fbputar(eight);
       },
       WF_OVERFLOW, "I 1 2; R NV NV NV NV NV NV NV"},
      {"past the layout",
       [] {
         fbputai(two_ints);
         fbputar(seven);
         fbputr(9.0f);
       },
       WF_ENDREC, "I 1 2; R 1 2 3 4 5 6 7"},
      {"real first", [] { fbputr(9.0f); }, WF_BADTYPE, "I NV NV; R NV NV NV NV NV NV NV"},
      {"a string", [] { fbputs("x"); }, WF_BADTYPE, "I NV NV; R NV NV NV NV NV NV NV"},
      {"in two puts",
       [] {
         fbputi(1);
         fbputi(2);
         fbputar(std::span(seven, 3));
       },
       0, "I 1 2; R 1 2 3 NV NV NV NV"},
  };
  ScratchDir dir;
  int number = 0;
  int error = 0;
  ASSERT_EQ(rectest::open_direct(number, dir / "d.bas", 2, "2I,7R", error), 0);
  std::string expected;
  int n = 0;
  for (const PutCase& c : cases) {
    fbwritenext(number, error);
    // fbwritenext has just reported the previous case's failure again, which must not count for
    // this one.
    error = 0;
    c.puts();
    EXPECT_EQ(error, c.code) << c.title;
    expected += "#" + std::to_string(++n) + " " + c.record + "\n";
  }
  EXPECT_EQ(fbclose(number), 0);
  // A record is 2 * 4 + 7 * 4 = 36 bytes.
  EXPECT_EQ(records(dir / "d.bas"), "layout [002I 007R ] record 36\nhdr \n" + expected);
}

TEST(RecDirect, WriteBeyondTheEndFillsDefaultRecords) {
  ScratchDir dir;
  make_file({"direct", dir / "d.bas", "3R", "1,2,3", "4,5,6"});
  int number = 0;
  int error = 0;
  ASSERT_EQ(rectest::open_direct(number, dir / "d.bas", 3, "3R", error), 0);
  // Only two records exist, so records 3 and 4 are created with no-value markers at once; record 5
  // follows at the close.
  fbwriterec(number, 5, error);
  const float values[] = {7, 8, 9};
  fbputar(values);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fb_descriptor(number)->header.record_count, 4);  // record 5 still pending
  EXPECT_EQ(fbclose(number), 0);
  // 354 is the header length 166, the 128-byte header record and 5 * 12 bytes.
  EXPECT_EQ(rectest::dump(dir / "d.bas"),
            "direct LE count=5 last=354 hlen=166 flags=0101000100 size=354\n"
            "layout [003R ] record 12\nhdr \n"
            "#1 R 1 2 3\n#2 R 4 5 6\n#3 R NV NV NV\n#4 R NV NV NV\n#5 R 7 8 9\n");
}

TEST(RecDirect, HeaderRecordAndRecordNumbers) {
  ScratchDir dir;
  int number = 0;
  int error = 0;
  ASSERT_EQ(rectest::open_direct(number, dir / "d.bas", 2, "3R", error), 0);
  fbwriterec(number, -1, error);
  EXPECT_EQ(error, WF_NOREC);
  // Number 0 selects the header record, which lies before record 1 and is not counted.
  fbwriterec(number, 0, error);
  error = 0;
  fbputi(7);  // no type check in the header record, which starts as the default record
  EXPECT_EQ(error, 0);
  fbwriterec(number, 1, error);
  fbputar(std::span(seven, 3));
  EXPECT_EQ(fbclose(number), 0);
  // The integer 7 took the first four bytes. The other eight are two reals still at the no-value
  // marker, the largest float, low byte first.
  EXPECT_EQ(records(dir / "d.bas"),
            "layout [003R ] record 12\nhdr 07000000ffff7f7fffff7f7f\n#1 R 1 2 3\n");

  ASSERT_EQ(rectest::open_direct(number, dir / "d.bas", 1, "3R", error), 0);
  fbreadrec(number, 0, error);
  std::int32_t first = 0;
  float second = 0;
  fbgeti(first);
  fbgetr(second);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, std::numeric_limits<float>::max());
  // 30 integers are 120 bytes, which with the 8 already read use up the 128.
  std::int32_t rest[30];
  fbgetai(rest);
  EXPECT_EQ(error, 0);
  fbgeti(first);  // past its 128 bytes
  EXPECT_EQ(error, WF_ENDREC);
  fbreadrec(number, 2, error);
  EXPECT_EQ(error, WF_NOREC);
  fbreadrec(number, -1, error);
  EXPECT_EQ(error, WF_NOREC);
  error = 0;
  fbreadrec(number, 1, error);  // read, and the last failure reported again
  EXPECT_EQ(error, WF_NOREC);
  EXPECT_EQ(fbclose(number), 0);
}

TEST(RecDirect, FailedGetIsReportedUntilReopened) {
  ScratchDir dir;
  // The "-" makes a second record that holds only no-value markers.
  make_file({"direct", dir / "d.bas", "2I,7R", "1,-2,0.5,1,2,3,4,5,6", "-"});
  int number = 0;
  int error = 0;
  ASSERT_EQ(rectest::open_direct(number, dir / "d.bas", 3, "2I 7R", error), 0);
  fbreadrec(number, 1, error);
  std::int32_t ints[2] = {};
  float reals[8] = {};
  // The layout starts with integers. The refused get does not move the place, so fbgetai below
  // still finds both.
  fbgetar(std::span(reals, 1));
  EXPECT_EQ(error, WF_BADTYPE);
  error = 0;
  fbgetai(ints);
  fbgetar(std::span(reals, 8));
  EXPECT_EQ(error, WF_BADTYPE);  // more values than the group has left
  error = 0;
  // Succeeds because the refused get of eight took none of the seven.
  fbgetar(std::span(reals, 7));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ints[1], -2);
  EXPECT_EQ(reals[0], 0.5f);
  EXPECT_EQ(reals[6], 6.0f);
  fbgetr(reals[7]);
  EXPECT_EQ(error, WF_ENDREC);
  error = 0;
  // The record is read all the same, as the integer below shows. The code is that of the latest
  // failure, not the earlier type error.
  fbreadrec(number, 2, error);
  EXPECT_EQ(error, WF_ENDREC);
  fbgetai(ints);
  EXPECT_EQ(ints[0], std::numeric_limits<std::int32_t>::max());
  error = 0;
  // Starting a write repeats the old failure too, yet the put after it is stored.
  fbwriterec(number, 1, error);
  EXPECT_EQ(error, WF_ENDREC);
  fbputai(two_ints);
  EXPECT_EQ(fbclose(number), 0);

  // Reopening drops the remembered failure, so the same read now gives 0.
  ASSERT_EQ(rectest::open_direct(number, dir / "d.bas", 1, "2I,7R", error), 0);
  fbreadrec(number, 1, error);
  EXPECT_EQ(error, 0);
  fbreadnext(number, error);
  fbreadnext(number, error);
  EXPECT_EQ(error, WF_NOREC);
  EXPECT_EQ(fbclose(number), 0);
  // The rewritten record 1 started as the default record.
  EXPECT_EQ(records(dir / "d.bas"),
            "layout [002I 007R ] record 36\nhdr \n"
            "#1 I 1 2; R NV NV NV NV NV NV NV\n#2 I NV NV; R NV NV NV NV NV NV NV\n");
}

TEST(RecDirect, ReadingNeedsAnOpenFileAndTheRightKind) {
  ScratchDir dir;
  make_file({"seq", dir / "s.inf", "I:1"});
  int number = 0;
  int error = 0;
  ASSERT_EQ(rectest::open_seq(number, dir / "s.inf", 1, error), 0);
  // Three calls, one code: reading and writing by number need a direct file, and fbwritenext needs
  // a file not opened for reading only.
  fbreadrec(number, 1, error);
  EXPECT_EQ(error, WF_BADMODE);
  fbwritenext(number, error);
  EXPECT_EQ(error, WF_BADMODE);
  fbwriterec(number, 1, error);
  EXPECT_EQ(error, WF_BADMODE);
  EXPECT_EQ(fbclose(number), 0);
  // A closed file's number gives WF_NOTOPEN, while 0 is no file number at all and gives
  // WF_BADFILE.
  fbreadnext(number, error);
  EXPECT_EQ(error, WF_NOTOPEN);
  fbreadnext(0, error);
  EXPECT_EQ(error, WF_BADFILE);
  float value = 0;
  fbgetr(value);  // no open current file: nothing happens
  EXPECT_EQ(error, WF_BADFILE);
}

}  // namespace
}  // namespace zmt::sys
