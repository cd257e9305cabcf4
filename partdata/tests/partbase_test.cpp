// The part database: opening in the access modes, entity records, the
// satellite files, boxes, groups and split integers.
#include "partdata/partbase.h"

#include <gtest/gtest.h>

#include "partdata/tests/partdb_kit.h"

namespace zmt::data {
namespace {

using testing_kit::direct_record;
using testing_kit::record_count;
using testing_kit::ZoneKit;

// Expected pair for n: below five million a carries n itself and b is 0; from there on a is minus
// the thousands and b the remainder. The sign of a tells the two forms apart when the number is
// joined again. A float holds every integer exactly only up to 16777216, so a larger number kept
// whole in one real could come back changed.
struct SplitCase {
  int n;
  float a, b;
};

// 4999999 and 5000000 lie on either side of the change of form. For 12345678 the pair is -12345
// and 678, and 12345 * 1000 + 678 gives the number back.
TEST(SplitInteger, SplitsFromFiveMillionAndJoinsBack) {
  const SplitCase cases[] = {
      {4999999, 4999999.0f, 0.0f}, {5000000, -5000.0f, 0.0f}, {12345678, -12345.0f, 678.0f}};
  for (const SplitCase& c : cases) {
    float a = 0, b = 0;
    intsplit(c.n, a, b);
    EXPECT_EQ(a, c.a) << c.n;
    EXPECT_EQ(b, c.b) << c.n;
    int n = 0;
    intjoin(a, b, n);
    EXPECT_EQ(n, c.n);
  }
  int n = 0;
  // A first real that is not negative is the number itself; its fraction is cut off, not rounded,
  // so 17.9 gives 17.
  intjoin(17.9f, 0.0f, n);
  EXPECT_EQ(n, 17);
  intjoin(-1e30f, 5.0f, n);  // a damaged pair saturates instead of overflowing
  EXPECT_EQ(n, 2147483647);
}

// A failed open must leave nothing behind that would block or fake the next one: the second
// basread gets the same status 1 as the first, and basepart.bas still does not exist.
TEST(PartDatabase, ReadModeWithoutDatabaseCreatesNothing) {
  ZoneKit zone;
  PartWords words{};
  int status = -1;
  basread(1, words, status);
  EXPECT_EQ(status, 1);
  basread(1, words, status);  // the next access tries again
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(testkit::file_exists(zone.file("basepart.bas")));
}

// Record 1 is the header, record 2 the parameter block, and entities start at record 10, so the
// first basnew returns 10 even though the file is new. It also leaves the access mode at 3 without
// a basmode call.
TEST(PartDatabase, FirstNewEntityCreatesTheDatabase) {
  ZoneKit zone;
  int record = 0, status = -1;
  basnew(1, record, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(record, 10);
  EXPECT_EQ(basaccessmode(), 3);
  basnew(5, record, status);  // refused, the next free record is unchanged
  EXPECT_EQ(status, 1);
  basnew(2, record, status);
  EXPECT_EQ(record, 11);
  // The files are closed before their bytes are read directly, so the checks see the finished file
  // and not what the library still holds in memory.
  basecloseall();
  std::string path = zone.file("basepart.bas");
  EXPECT_EQ(record_count(path), 11);
  std::vector<float> head = direct_record(path, 1, 12);
  EXPECT_EQ(head[0], 11.0f);  // last record
  EXPECT_EQ(head[1], 1.0f);   // type 1 entities
  EXPECT_EQ(head[2], 1.0f);   // type 2 entities
  // A new database gets a parameter block of twelve zeros, which readpartpar later takes as a
  // block not in use.
  EXPECT_EQ(direct_record(path, 2, 12), std::vector<float>(12, 0.0f));
  EXPECT_EQ(direct_record(path, 11, 12)[0], 2.0f);
}

// The header's last record is set to 0, so counting on from it would hand out record 1. basnew
// must still start at record 10; the 4 in the block's fourth word shows that record 2 was not
// overwritten.
TEST(PartDatabase, DamagedHeaderNeverLetsAnEntityOverwriteTheBlock) {
  ZoneKit zone;
  zone.database(R"({"block": [1, 2, 3, 4], "header": {"1": 0}})");
  basmode(3);
  int record = 0, status = -1;
  basnew(2, record, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(record, 10);
  basecloseall();
  EXPECT_EQ(direct_record(zone.file("basepart.bas"), 2, 12)[3], 4.0f);
}

// The whole of stdout is compared, blanks included, so another message printed by basnew on this
// path would fail the test as well.
TEST(PartDatabase, UnknownEntityTypeIsNamedOnTheConsole) {
  ZoneKit zone;
  testing::internal::CaptureStdout();
  int record = 0, status = 0;
  basnew(5, record, status);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Unknown entity type \n");
}

// The JSON keys under "words" count from 1, while the arrays filled by basread and direct_record
// count from 0: word 10 is index 9.
TEST(PartDatabase, WordsOfAnEntityRecord) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"type": 2, "state": 1, "group": 3004, "kind": 3, "z": -2.5,
                     "w4": 7, "visu": [[1, 2, 3]], "words": {"10": -12345, "12": 678}}]})");
  int value = 0, status = -1;
  float real = 0;
  basgetstate(10, value, status);
  EXPECT_EQ(value, 1);
  basgetgroup(10, value, status);
  EXPECT_EQ(value, 3004);
  basgetkind(10, value, status);
  EXPECT_EQ(value, 3);
  basgetw4(10, value, status);
  EXPECT_EQ(value, 7);
  basgetz(10, real, status);
  EXPECT_EQ(real, -2.5f);
  // Record 1 of basevisu.bas is an end record, so the entity's first point is record 2.
  basgetvisu(10, value, status);
  EXPECT_EQ(value, 2);
  // This getter joins words 10 and 12: -12345 and 678 give 12345678.
  basgetusis(10, value, status);
  EXPECT_EQ(value, 12345678);
  basheadw(1, value, status);
  EXPECT_EQ(value, 10);
  basgetw(11, 1, value, real, status);  // beyond the last record
  EXPECT_EQ(status, 1);
  basgetw(10, 1, value, real, status);
  EXPECT_EQ(status, 0);
  // A record has twelve words, so word 13 is refused even though record 10 exists.
  basgetw(10, 13, value, real, status);
  EXPECT_EQ(status, 1);
}

// The header claims 40 records but the file ends at record 10. Record 30 passes a check against
// the header and can be refused only by the file's real length; the good read of record 10
// afterwards shows that the failure did not stick to the open file.
TEST(PartDatabase, HeaderBeyondTheFileSpoilsNoLaterRead) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"type": 1, "state": 1}], "header": {"1": 40}})");
  PartWords words{};
  int status = -1;
  basread(30, words, status);
  EXPECT_EQ(status, 1);
  basread(10, words, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(words[2], 1.0f);
}

// There is no basmode(3) here, so baswrite must refuse with -13. The raw read then finds 1 in the
// block's first word, not the 42 that was offered.
TEST(PartDatabase, ReadModeRefusesWritesAndSaysSo) {
  ZoneKit zone;
  zone.database(R"({"block": [1, 2, 3, 4], "entities": [{"type": 1}]})");
  PartWords words{};
  words[0] = 42;
  int status = 0;
  baswrite(2, words, status);
  EXPECT_EQ(status, -13);
  basecloseall();
  EXPECT_EQ(direct_record(zone.file("basepart.bas"), 2, 12)[0], 1.0f);
}

// The satellite holds end record 1 and points 2 and 3, and header word 8 names 3 as its last
// record. In mode 3 visuopen appends an end record as record 4 and raises the header word to 4; in
// mode 1 it succeeds as well but leaves the file at three records.
TEST(PartDatabase, UpdateModeRepairsASatelliteWithoutEndRecord) {
  for (int mode : {1, 3}) {
    // The library keeps its mode and open files between calls, so each pass clears them before it
    // moves to a new zone.
    reset_part_database();
    ZoneKit zone;
    zone.database(R"({"entities": [{"type": 1, "visu": [[1, 2, 3], [4, 5, 6]]}],
                      "visu_end": false, "header": {"8": 3}})");
    basmode(mode);
    int status = -1;
    visuopen(status);
    EXPECT_EQ(status, 0);
    basecloseall();
    std::string visu = zone.file("basevisu.bas");
    if (mode == 1) {
      EXPECT_EQ(record_count(visu), 3);
      continue;
    }
    EXPECT_EQ(record_count(visu), 4);
    EXPECT_EQ(direct_record(visu, 4, 3), std::vector<float>(3, 99998.0f));
    EXPECT_EQ(direct_record(zone.file("basepart.bas"), 1, 12)[7], 4.0f);
  }
}

// The order matters: basnew supplies the entity record and the database, visuopen prepares the
// satellite before points are added, and visuend closes the run for that entity. Header word 8
// ends up at 4, the last record of basevisu.bas.
TEST(PartDatabase, NewSatellitePointsEndInTheEntityWord) {
  ZoneKit zone;
  int record = 0, status = -1;
  basnew(1, record, status);
  visuopen(status);
  ASSERT_EQ(status, 0);
  visuadd(1, 2, 3);
  visuadd(4, 5, 6);
  visuend(record, status);
  visusync();
  int first = 0;
  basgetvisu(record, first, status);
  EXPECT_EQ(first, 5);  // end record 1, points 2 and 3, end record 4
  basecloseall();
  std::string visu = zone.file("basevisu.bas");
  EXPECT_EQ(record_count(visu), 4);
  EXPECT_EQ(direct_record(visu, 3, 3), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(direct_record(zone.file("basepart.bas"), 1, 12)[7], 4.0f);
}

// With one point the satellite has three records: end, point, end. Record 4 is the first one
// outside, and reading point 2 afterwards must still work.
TEST(PartDatabase, ReadPastTheFileEndLeavesLaterReadsIntact) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"type": 1, "visu": [[1, 2, 3]]}]})");
  int status = -1;
  visuopen(status);
  float x = 0, y = 0, z = 0;
  visuread(4, x, y, z, status);
  EXPECT_EQ(status, 1);
  visuread(2, x, y, z, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(z, 3.0f);
}

// A record number outside a file fails alone: the record layer would keep
// the error and fail every later read of the file.
TEST(PartDatabase, ReadsOutsideTheFilesFailAlone) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"type": 2, "box": [1, 2, 3, 4, 5, 6]}, {"type": 1}],
                    "dim_records": 10})");
  PartWords words{};
  int status = -1;
  basread(0, words, status);
  EXPECT_EQ(status, 1);
  basread(10, words, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(words[0], 2.0f);
  PartBox box{};
  // basedim.bas has ten records while the database has eleven, so entity 11 exists but its box
  // does not. Record 0 tests the lower bound.
  for (int outside : {11, 0}) {
    dimread(outside, box, status);
    EXPECT_EQ(status, 1) << outside;
  }
  dimread(10, box, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(box, (PartBox{1, 2, 3, 4, 5, 6}));
}

// The limit itself is allowed: -90000 keeps state 1, while -90001 and 90001 set state 2. The box
// is stored as given in each case and dimwrite still returns 0, so a caller learns of the mark
// only from the entity's state.
TEST(PartDatabase, BoxOutsideNinetyThousandMarksTheEntity) {
  struct Case {
    float xmin;
    int state;
  };
  for (Case c : {Case{-90000.0f, 1}, Case{-90001.0f, 2}, Case{90001.0f, 2}}) {
    reset_part_database();
    ZoneKit zone;
    zone.database(R"({"entities": [{"type": 1, "state": 1}]})");
    basmode(3);
    PartBox box{c.xmin, 1, 2, 3, 4, 5};
    int status = -1;
    dimwrite(10, box, status);
    EXPECT_EQ(status, 0);
    int state = 0;
    basgetstate(10, state, status);
    EXPECT_EQ(state, c.state) << c.xmin;
    PartBox back{};
    dimread(10, back, status);
    EXPECT_EQ(back, box);
  }
}

// The group is the group word divided by 1000: 2001 and 2999 belong to group 2, 3001 to group 3.
// groupoff sets state 3, and the bytes are read without basecloseall, so both calls must have
// brought their changes to the file by the time they return.
TEST(PartDatabase, GroupCallsChangeOnlyTheirGroup) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"type": 1, "group": 2001}, {"type": 1, "group": 3001},
                                  {"type": 2, "group": 2999}]})");
  groupoff(2);
  groupsetz(2, 7.5f);
  std::string path = zone.file("basepart.bas");
  const float states[] = {3, 1, 3};
  const float zs[] = {7.5f, 0, 7.5f};
  for (int i = 0; i < 3; ++i) {
    std::vector<float> words = direct_record(path, 10 + i, 12);
    EXPECT_EQ(words[2], states[i]) << i;
    EXPECT_EQ(words[6], zs[i]) << i;
  }
}

}  // namespace
}  // namespace zmt::data

namespace zmt::data {
namespace {

// basepart.bas of one entity, checked by hand: header length 166 ("012R "
// and its NUL after the 160 bytes), 128 zero bytes, ten records of 48 bytes;
// record 1 holds 10, 1 (entities of type 1) and the satellites' last records,
// record 2 the block 1, 2, 3, 4, 100, record 10 the entity 1, 0, 1 ... w8 2.
const char* golden_database =
    R"({"block": [1, 2, 3, 4], "entities": [{"type": 1, "visu": [[1, 2, 3]]}],
        "omit": ["baseface.bas", "basedim.bas", "basevisu.bas"]})";

// The writer's file is compared byte for byte before the library opens it, then the same file is
// read through the library, which ties writer and reader to one layout. The size is 166 + 128 + 10
// * 48 = 774 bytes.
TEST(PartDatabaseFile, WriterAndReaderAgreeWithTheGoldenFile) {
  ZoneKit zone;
  zone.database(golden_database);
  std::string golden =
      testkit::read_file(testkit::source_dir() + "/tests/fixtures/golden/basepart_one_entity.bas");
  ASSERT_EQ(golden.size(), 774u);
  EXPECT_EQ(testkit::read_file(zone.file("basepart.bas")), golden);
  int value = 0, status = -1;
  float real = 0;
  basheadw(1, value, status);
  EXPECT_EQ(value, 10);
  basgetw(2, 5, value, real, status);
  EXPECT_EQ(real, 100.0f);
  basgetvisu(10, value, status);
  EXPECT_EQ(value, 2);
  basgetstate(10, value, status);
  EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace zmt::data
