// The in-memory mode of zone.inf and of a journal: load, entry calls on the
// copy, flush of the changes, and the text dumps.
#include "system/zonemem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "system/journal.h"
#include "system/zone.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using testkit::ScratchDir;

class ZoneMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { zone_set_directory(dir_.path()); }
  std::string inf() const { return dir_ / "zone.inf"; }
  std::string python_dump(const std::string& file = "zone.inf") const {
    testkit::RunOptions options;
    options.args = {testkit::source_dir() + "/tests/fixtures/zoneinf.py", "dump", dir_ / file};
    return testkit::run(ZMT_PYTHON, options).out;
  }
  void python_write(const std::string& file, const std::vector<std::string>& entries) const {
    std::vector<std::string> args = {"write", dir_ / file};
    args.insert(args.end(), entries.begin(), entries.end());
    testkit::fixture("zoneinf.py", args);
  }
  ScratchDir dir_;
};

TEST_F(ZoneMemoryTest, PutThenDeleteReachTheFileAtTheFlush) {
  python_write("zone.inf", {"CN=7"});
  int err = -1;
  wzone_memory_load(err);
  ASSERT_EQ(err, 0);
  EXPECT_TRUE(zone_memory_mode());
  int cursor = 0, code = 31;
  wzone_put_code(cursor, code, "gap", 3);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(python_dump(), "records 1 last 160\n1 [ ] CN L=23 prev=0 7\n");  // not yet
  wzone_memory_flush(err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(zone_memory_mode());
  EXPECT_EQ(python_dump(),
            "records 2 last 187\n1 [ ] CN L=23 prev=0 7\n2 [ ] 31 L=100 prev=23 gap\n");

  wzone_memory_load(err);
  cursor = 2;
  wzone_delete_code(cursor, code);
  EXPECT_EQ(cursor, 2);
  wzone_memory_flush(err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(python_dump(),
            "records 2 last 187\n1 [ ] CN L=23 prev=0 7\n2 [X] 31 L=100 prev=23 gap\n");
  EXPECT_FALSE(platform::path_exists(dir_ / "zone.lck"));
}

// The copy serves the entry calls from the load on; a freed copy answers
// none of them (the file is not reached either) until the mode is left, and
// then the calls reach the file again.
TEST_F(ZoneMemoryTest, CopyServesTheCallsFromTheLoadUntilTheModeIsLeft) {
  python_write("zone.inf", {"CN=7"});
  const std::string dump = "records 1 last 160\n1 [ ] CN L=23 prev=0 7\n";
  int err = -1;
  wzone_memory_load(err);
  ASSERT_EQ(err, 0);
  int cursor = 1;
  wzone_put_cn(cursor, 8);
  EXPECT_EQ(cursor, 1);
  std::int32_t cn = 0;
  cursor = 0;
  wzone_get_cn(cursor, cn);
  EXPECT_EQ(cn, 8);
  wzone_memory_free(err);
  EXPECT_EQ(err, 0);
  cursor = 0;
  wzone_get_cn(cursor, cn);
  EXPECT_EQ(cursor, -13);
  EXPECT_EQ(python_dump(), dump);
  wzone_memory_flush(err);
  EXPECT_FALSE(zone_memory_mode());
  cursor = 0;
  wzone_get_cn(cursor, cn);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(cn, 7);
  EXPECT_EQ(python_dump(), dump);
}

TEST_F(ZoneMemoryTest, FlushWithoutChangesWritesNothing) {
  python_write("zone.inf", {"XCN=1", "XPJ=old"});
  std::string before = testkit::read_file(inf());
  int err = -1;
  wzone_memory_load(err);
  int cursor = 0;
  std::int32_t cn = 0;
  wzone_get_cn(cursor, cn);
  EXPECT_EQ(cursor, -23);
  wzone_memory_flush(err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(testkit::read_file(inf()), before);
}

TEST_F(ZoneMemoryTest, DeletingEveryEntryRemovesTheFile) {
  python_write("zone.inf", {"CN=1", "EC=2"});
  int err = -1;
  wzone_memory_load(err);
  int cursor = 0;
  wzone_del_cn(cursor);
  wzone_del_ec(cursor);
  wzone_memory_flush(err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(platform::path_exists(inf()));
}

TEST_F(ZoneMemoryTest, TooLongTextIsRefusedWithTheMessage) {
  python_write("zone.inf", {"31=" + std::string(40, 't'), "CN=7"});
  int err = -1;
  wzone_memory_load(err);
  char buffer[30];
  int cursor = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(zone_get_code(cursor, 31, buffer, sizeof buffer), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "(MemZone : WF_TOOLONG) nbcar = 40, chaine_len = 30\n");
  EXPECT_EQ(cursor, -42);
  // The by-reference get names the field's own length.
  int code = 31;
  cursor = 0;
  testing::internal::CaptureStdout();
  wzone_memory_get_code(cursor, code, buffer, sizeof buffer);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "(MemZone : WF_TOOLONG) nbcar = 40, chaine_len = 30\n");
  EXPECT_EQ(cursor, -42);
  char three[3];  // a field too short for an integer is refused, not passed
  code = 105;
  cursor = 0;
  wzone_memory_get_code(cursor, code, three, sizeof three);
  EXPECT_EQ(cursor, -42);
  wzone_memory_free(err);
  EXPECT_EQ(err, 0);
  wzone_memory_free(err);
  EXPECT_EQ(err, -13);
}

// A by-reference field needs no room for a NUL: a text of the field's
// length fills it in memory as it does in the file.
TEST_F(ZoneMemoryTest, ByReferenceTextFillsItsWholeField) {
  python_write("zone.inf", {"PJ=abcde"});
  python_write("outil2.inf", {"IP=vwxyz"});
  int err = -1, tool = 2;
  wzone_memory_load(err);
  ASSERT_EQ(err, 0);
  wjournal_memory_load(tool, err);
  ASSERT_EQ(err, 0);
  struct Case {
    int length;
    int cursor;
    const char* field;
  };
  const Case cases[] = {{5, 1, "abcde"}, {7, 1, "abcde  "}, {4, -42, "    "}};
  for (const Case& c : cases) {
    char field[8];
    std::memset(field, '#', sizeof field);
    int cursor = 0;
    testing::internal::CaptureStdout();
    wzone_get_pj(cursor, field, c.length);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cursor, c.cursor) << c.length;
    EXPECT_EQ(std::string(field, static_cast<std::size_t>(c.length)), c.field) << c.length;
  }
  char field[5];
  int cursor = 0;
  wjournal_get_ip(tool, cursor, field, sizeof field);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(std::string(field, sizeof field), "vwxyz");
  wzone_memory_free(err);
  wjournal_memory_free(err);
}

// The code-based calls pass a point as X, Y, Zmax, Zmin and the type, in
// memory as in the file: the same calls give the same bytes and the same file.
TEST_F(ZoneMemoryTest, PointByCodeAsInTheFile) {
  for (bool in_memory : {false, true}) {
    python_write("outil3.inf", {"PP=2,1,2,30,-4"});
    int tool = 3, err = -1, code = 101;
    if (in_memory) {
      wjournal_memory_load(tool, err);
      ASSERT_EQ(err, 0);
    }
    char bytes[21] = {};  // a binary get needs more room than the value
    int cursor = 0;
    wjournal_get_code(tool, cursor, code, bytes, sizeof bytes);
    EXPECT_EQ(cursor, 1) << in_memory;
    float got[4];
    std::int32_t type = 0;
    std::memcpy(got, bytes, sizeof got);
    std::memcpy(&type, bytes + 16, 4);
    EXPECT_EQ(got[0], 1.0f) << in_memory;
    EXPECT_EQ(got[3], -4.0f) << in_memory;
    EXPECT_EQ(type, 2) << in_memory;
    struct {
      float x = 5, y = 6, zmax = 7, zmin = 8;
      std::int32_t type = 9;
    } point;
    cursor = 1;
    wjournal_put_code(tool, cursor, code, reinterpret_cast<const char*>(&point), 20);
    EXPECT_EQ(cursor, 1) << in_memory;
    if (in_memory) {
      wjournal_memory_flush(err);
      EXPECT_EQ(err, 0);
    }
    EXPECT_EQ(python_dump("outil3.inf"), "records 1 last 160\n1 [ ] PP L=39 prev=0 9,5,6,7,8\n")
        << in_memory;
  }
}

// In memory as in the file, a numbered code leaves its digits as the key of
// code 113 (for the journals, code 107 of the next call).
TEST_F(ZoneMemoryTest, NumberedCodesSetTheSharedKey) {
  python_write("zone.inf", {"31=gap", "45=other"});
  int err = -1;
  wzone_memory_load(err);
  ASSERT_EQ(err, 0);
  const struct {
    int code;
    int record;
  } cases[] = {{113, -23}, {45, 2}, {113, 2}, {131, 1}, {113, 1}};
  for (const auto& c : cases) {
    char text[40];
    int cursor = 0;
    zone_get_code(cursor, c.code, text, sizeof text);
    EXPECT_EQ(cursor, c.record) << c.code;
  }
  wzone_memory_free(err);
}

TEST_F(ZoneMemoryTest, MemoryCursorRules) {
  python_write("zone.inf", {"XPJ=" + std::string(100, 'a'), "XPG=b", "CN=3"});
  int err = -1;
  wzone_memory_load(err);
  int cursor = -2, code = 104;  // the second free slot large enough
  wzone_put_code(cursor, code, "second", 6);
  EXPECT_EQ(cursor, 2);
  cursor = 3;
  code = 100;
  wzone_put_code(cursor, code, "x", 1);
  EXPECT_EQ(cursor, -33);
  cursor = 3;
  code = 104;
  wzone_delete_code(cursor, code);  // slot 3 holds CN
  EXPECT_EQ(cursor, -33);
  cursor = 9;
  wzone_delete_code(cursor, code);
  EXPECT_EQ(cursor, -25);
  cursor = 1;
  wzone_delete_code(cursor, code);  // a free slot
  EXPECT_EQ(cursor, 0);
  wzone_memory_flush(err);
  EXPECT_EQ(python_dump(),
            "records 3 last 448\n"
            "1 [X] PJ L=180 prev=0 " +
                std::string(100, 'a') +
                "\n"
                "2 [ ] SU L=100 prev=180 second\n"
                "3 [ ] CN L=23 prev=100 3\n");
}

TEST_F(ZoneMemoryTest, ZoneDump) {
  python_write("zone.inf", {"PJ=Job", "CN=7", "EC=0.5", "CB=3,4", "31=gap", "XGE=gone", "?\?=x"});
  int err = -1;
  wzone_memory_load(err);
  testing::internal::CaptureStdout();
  zone_dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nzone.inf : 7 records\n\n"
            "[  1] 'PJ' : Job\n"
            "[  2] 'CN' : 7\n"
            "[  3] 'EC' : 0.5000\n"
            "[  4] 'CB' : 3 4\n"
            "[  5] '31' : gap\n"
            "[  6]  --  : (81 bytes)\n"
            "[  7]  --  : (81 bytes)\n");
  wzone_memory_free(err);
}

TEST_F(ZoneMemoryTest, JournalMemoryAndDump) {
  python_write("outil7.inf", {"PP=2,1,2,30,-4", "CO=1,2", "41=height"});
  int tool = 7, err = -1;
  wjournal_memory_load(tool, err);
  ASSERT_EQ(err, 0);
  int cursor = 0;
  wjournal_put_cr(tool, cursor, 8, 9);
  EXPECT_EQ(cursor, 4);
  float x, y, zmax, zmin;
  std::int32_t type = 0;
  cursor = 0;
  wjournal_get_pp(tool, cursor, x, y, zmax, zmin, type);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(zmin, -4.0f);
  testing::internal::CaptureStdout();
  journal_dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\noutil7.inf : 4 records\n\n"
            "[  1] 'PP' : type 2, X = 1.0000, Y = 2.0000, Zmax = 30.0000, Zmin = -4.0000\n"
            "[  2] 'CO' : 1 2\n"
            "[  3] '41' : height\n"
            "[  4] 'CR' : 8 9\n");
  // A call for another tool writes tool 7's copy back first.
  int other = 8;
  cursor = 0;
  wjournal_put_co(other, cursor, 5, 5);
  EXPECT_EQ(python_dump("outil7.inf"),
            "records 4 last 338\n"
            "1 [ ] PP L=39 prev=0 2,1,2,30,-4\n"
            "2 [ ] CO L=27 prev=39 1,2\n"
            "3 [ ] 41 L=100 prev=27 height\n"
            "4 [ ] CR L=27 prev=100 8,9\n");
  wjournal_memory_flush(err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(python_dump("outil8.inf"), "records 1 last 160\n1 [ ] CO L=27 prev=0 5,5\n");
}

}  // namespace
}  // namespace zmt::sys
