// zone.inf: entries of every kind through the file, the cursor rules, the
// removal of an empty file, damaged files, the lock around every access, and
// several processes sharing one zone.
#include "system/zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "system/lockfile.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using testkit::ScratchDir;

// A zone directory of its own for each test.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override { zone_set_directory(dir_.path()); }
  std::string inf() const { return dir_ / "zone.inf"; }
  std::string lck() const { return dir_ / "zone.lck"; }
  // The records as the independent reader sees them, one line each.
  std::string python_dump() const {
    testkit::RunOptions options;
    options.args = {testkit::source_dir() + "/tests/fixtures/zoneinf.py", "dump", inf()};
    return testkit::run(ZMT_PYTHON, options).out;
  }
  void python_write(const std::vector<std::string>& entries) const {
    std::vector<std::string> args = {"write", inf()};
    args.insert(args.end(), entries.begin(), entries.end());
    testkit::fixture("zoneinf.py", args);
  }
  ScratchDir dir_;
};

std::string text_of(int code, int& cursor, int length = 256) {
  std::string buffer(static_cast<std::size_t>(length), 'z');
  int got = zone_get_code(cursor, code, buffer.data(), length);
  return cursor > 0 ? buffer.substr(0, static_cast<std::size_t>(got)) : std::string();
}

void put_text(int code, int& cursor, const std::string& text) {
  wzone_put_code(cursor, code, text.data(), static_cast<int>(text.size()));
}

TEST_F(ZoneTest, FirstGetInAnEmptyZoneLeavesNoFile) {
  int cursor = 0;
  float ec = 7;
  wzone_get_ec(cursor, ec);
  EXPECT_EQ(cursor, -23);
  EXPECT_EQ(ec, 7);
  EXPECT_FALSE(platform::path_exists(inf()));
  EXPECT_FALSE(platform::path_exists(lck()));
}

TEST_F(ZoneTest, WritesTheGoldenFile) {
  int cursor = 0;
  wzone_put_ec(cursor, 1.5f);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(testkit::read_file(inf()),
            testkit::read_file(testkit::source_dir() + "/tests/fixtures/golden/zone_ec.inf"));
  EXPECT_FALSE(platform::path_exists(lck()));
}

// Files of the independent writer, in both byte orders, read entry by entry.
TEST_F(ZoneTest, ReadsEntriesOfTheIndependentWriter) {
  for (bool big : {false, true}) {
    std::vector<std::string> entries = {"PJ=Job A",
                                        "CN=7",
                                        "EC=0.5",
                                        "CB=3,4",
                                        "31=" + std::string(60, 'g'),
                                        "32=" + std::string(80, 'b'),
                                        "XCN=9",
                                        "xSU=reserved",
                                        "?\?=unknown",
                                        "ZZ=foreign"};
    if (big) entries.push_back("--big");
    python_write(entries);
    int cursor = 0;
    char text[100];
    EXPECT_EQ(zone_get_pj(cursor, text, sizeof text), 5);
    EXPECT_EQ(cursor, 1);
    EXPECT_STREQ(text, "Job A");
    std::int32_t cn = 0, a = 0, b = 0;
    cursor = 0;
    wzone_get_cn(cursor, cn);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(cn, 7);
    wzone_get_cn(cursor, cn);  // the deleted CN after record 2 is not found
    EXPECT_EQ(cursor, -23);
    float ec = 0;
    cursor = 0;
    wzone_get_ec(cursor, ec);
    EXPECT_EQ(ec, 0.5f);
    cursor = 0;
    wzone_get_cb(cursor, a, b);
    EXPECT_EQ(a * 10 + b, 34);
    cursor = 0;
    EXPECT_EQ(text_of(31, cursor), std::string(60, 'g'));
    EXPECT_EQ(cursor, 5);
    cursor = 0;
    EXPECT_EQ(text_of(32, cursor), std::string(80, 'b'));
    cursor = 0;
    zone_get_su(cursor, text, sizeof text);  // reserved reads as deleted
    EXPECT_EQ(cursor, -23);
    int size = 0;
    cursor = 6;
    wzone_record_size(cursor, size);
    EXPECT_EQ(size, 161);
  }
}

// What the library writes, as the independent reader decodes it.
TEST_F(ZoneTest, IndependentReaderDecodesTheLibraryFile) {
  int cursor = 0;
  zone_put_pj(cursor, "Job A");
  cursor = 0;
  wzone_put_cn(cursor, 7);
  cursor = 0;
  wzone_put_re(cursor, -1, 2);
  cursor = 0;
  put_text(31, cursor, "  0.500");
  cursor = 0;
  wzone_del_cn(cursor);
  EXPECT_EQ(python_dump(),
            "records 4 last 322\n"
            "1 [ ] PJ L=100 prev=0 Job A\n"
            "2 [X] CN L=23 prev=100 7\n"
            "3 [ ] RE L=27 prev=23 -1,2\n"
            "4 [ ] 31 L=100 prev=27   0.500\n");
}

TEST_F(ZoneTest, TextLimitsAndCuts) {
  int cursor = 0;
  zone_put_ge(cursor, std::string(239, 'a').c_str());
  EXPECT_EQ(cursor, 1);
  cursor = 0;
  zone_put_ge(cursor, std::string(240, 'a').c_str());
  EXPECT_EQ(cursor, -42);
  char field[80];
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, "by reference", 12);
  cursor = 0;
  wzone_put_cm(cursor, field, sizeof field);  // trailing blanks are kept
  EXPECT_EQ(cursor, 2);
  int size = 0;
  wzone_record_size(cursor, size);
  EXPECT_EQ(size, 161);
  char back[81];
  cursor = 0;
  EXPECT_EQ(zone_get_cm(cursor, back, sizeof back), 80);
  EXPECT_EQ(std::string(back), std::string(field, 80));
  char small[10];
  cursor = 0;
  EXPECT_EQ(zone_get_cm(cursor, small, sizeof small), 9);
  EXPECT_STREQ(small, "by refere");
  cursor = 0;
  wzone_get_cm(cursor, small, sizeof small);
  EXPECT_EQ(std::string(small, 10), "by refere ");
  std::memset(small, 'q', sizeof small);
  cursor = 0;
  wzone_get_pj(cursor, small, sizeof small);  // nothing found: all blank
  EXPECT_EQ(cursor, -23);
  EXPECT_EQ(std::string(small, 10), std::string(10, ' '));
}

TEST_F(ZoneTest, RewriteInPlaceKeepsTheRecordSize) {
  int cursor = 0;
  put_text(31, cursor, std::string(70, 'a'));
  cursor = 0;
  put_text(32, cursor, "second");
  auto before = platform::file_size(inf());
  cursor = 1;
  put_text(31, cursor, std::string(90, 'b'));  // pads to 160 bytes: no room
  EXPECT_EQ(cursor, -32);
  cursor = 1;
  put_text(31, cursor, "short");
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(platform::file_size(inf()), before);
  cursor = 0;
  EXPECT_EQ(text_of(31, cursor), "short");
  EXPECT_EQ(python_dump(),
            "records 2 last 264\n"
            "1 [ ] 31 L=100 prev=0 short\n"
            "2 [ ] 32 L=100 prev=100 second\n");
}

TEST_F(ZoneTest, PutWithNegativeCursorReusesDeletedRecords) {
  python_write({"XPJ=" + std::string(10, 'a'), "CN=1", "XPG=b", "XGE=c"});
  int cursor = -1;
  zone_put_su(cursor, "reuses the first");
  EXPECT_EQ(cursor, 1);
  cursor = -2;  // from record 2 on
  zone_put_su(cursor, "reuses the third");
  EXPECT_EQ(cursor, 3);
  cursor = -1;
  wzone_put_cn(cursor, 5);  // no deleted integer record: appended
  EXPECT_EQ(cursor, 5);
  EXPECT_EQ(python_dump(),
            "records 5 last 499\n"
            "1 [ ] SU L=100 prev=0 reuses the first\n"
            "2 [ ] CN L=23 prev=100 1\n"
            "3 [ ] SU L=100 prev=23 reuses the third\n"
            "4 [X] GE L=100 prev=100 c\n"
            "5 [ ] CN L=23 prev=100 5\n");
}

TEST_F(ZoneTest, DeleteRules) {
  int cursor = 0;
  wzone_del_ds(cursor);  // a file that holds no record at all
  EXPECT_EQ(cursor, -25);
  EXPECT_FALSE(platform::path_exists(inf()));
  python_write({"CN=1", "DS=2", "CN=3"});
  cursor = 2;
  wzone_del_cn(cursor);  // record 2 is a DS
  EXPECT_EQ(cursor, -33);
  cursor = 0;
  wzone_del_cn(cursor);
  EXPECT_EQ(cursor, 0);
  cursor = 1;
  wzone_del_cn(cursor);  // deleted twice: no error
  EXPECT_EQ(cursor, 1);
  cursor = 0;
  wzone_del_ch(cursor);  // no entry of the kind
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(python_dump(),
            "records 3 last 214\n"
            "1 [X] CN L=23 prev=0 1\n"
            "2 [ ] DS L=23 prev=23 2\n"
            "3 [X] CN L=23 prev=23 3\n");
  int code = -1;
  cursor = 0;
  wzone_delete_code(cursor, code);
  EXPECT_EQ(cursor, 0);
  EXPECT_FALSE(platform::path_exists(inf()));
  EXPECT_FALSE(platform::path_exists(lck()));
}

// Numbered codes share one key text: the last numbered call's digits.
TEST_F(ZoneTest, NumberedCodesAndTheSharedKey) {
  python_write({"00=zero", "31=gap", "45=other"});
  struct Case {
    int code;
    int record;
  };
  const Case cases[] = {{0, 1},   {100, 1}, {31, 2},  {131, 2},
                        {113, 2}, {45, 3},  {113, 3}, {99, -23}};
  for (const Case& c : cases) {
    int cursor = 0;
    text_of(c.code, cursor);
    EXPECT_EQ(cursor, c.record) << c.code;
  }
  int cursor = 0, code = 31;
  wzone_next_code(cursor, code);
  EXPECT_EQ(cursor, 2);
  wzone_next_code(cursor, code);
  EXPECT_EQ(cursor, -23);
  cursor = 0;
  std::int32_t value = 0;
  EXPECT_EQ(zone_get_code(cursor, 105, reinterpret_cast<char*>(&value), 3), 4);
  EXPECT_EQ(cursor, -32);
}

// The plain code put takes a binary value from the first bytes of its text,
// whatever its C length: the values below hold zero bytes.
TEST_F(ZoneTest, PlainCodePutOfBinaryValues) {
  const std::int32_t count = 3;
  const std::int32_t pair[2] = {256, 0};
  const float factor = 2.0f;  // bytes 00 00 00 40
  int cursor = 0;
  zone_put_code(cursor, 105, reinterpret_cast<const char*>(&count));
  EXPECT_EQ(cursor, 1);
  cursor = 0;
  zone_put_code(cursor, 109, reinterpret_cast<const char*>(pair));
  EXPECT_EQ(cursor, 2);
  cursor = 0;
  zone_put_code(cursor, 106, reinterpret_cast<const char*>(&factor));
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(python_dump(),
            "records 3 last 218\n1 [ ] CN L=23 prev=0 3\n2 [ ] CB L=27 prev=23 256,0\n"
            "3 [ ] EC L=23 prev=27 2\n");
}

// The record count of the header, bytes 16 to 19, set to a value.
void patch_count(const std::string& path, std::int32_t count) {
  testkit::patch_file(path, 16, count);
}

// A file that is not a record file, or whose header counts records it does
// not hold, is kept aside before a new one replaces it, and that is said on
// the console and in the error journal.
TEST_F(ZoneTest, DamagedFileIsKeptAsideNotLost) {
  ScratchDir tmp;
  ::setenv("ZMTTMPDIR", tmp.path().c_str(), 1);
  python_write({"EC=2", "CN=7"});
  patch_count(inf(), 3);
  const std::string damaged[] = {std::string("NOTAZONEFILE") + std::string(200, 'x'), "ZMTF short",
                                 testkit::read_file(inf())};
  for (const std::string& content : damaged) {
    testkit::write_file(inf(), content);
    platform::remove_file(inf() + ".bad");
    platform::remove_file(tmp / "zmterror.prg");
    int cursor = 0;
    ::testing::internal::CaptureStdout();
    wzone_put_cn(cursor, 4);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(testkit::read_file(inf() + ".bad"), content);
    const std::string said =
        " *** " + inf() + " is damaged: kept as " + inf() + ".bad, a new one is started";
    EXPECT_EQ(console, said + "\n");
    EXPECT_EQ(testkit::read_file(tmp / "zmterror.prg"), said + "\n");
    cursor = 0;
    std::int32_t cn = 0;
    wzone_get_cn(cursor, cn);
    EXPECT_EQ(cn, 4);
  }
}

// A header that counts fewer records than the file holds (a run killed
// before its close, or a damaged count) is brought up to them: the file is
// neither removed as empty after a get nor written over by a put.
TEST_F(ZoneTest, HeaderCountingTooFewRecordsFollowsTheRecords) {
  python_write({"EC=2", "31=gap", "PJ=Job", "CN=7"});
  const std::string sound = python_dump();
  for (std::int32_t lag : {0, 2}) {
    python_write({"EC=2", "31=gap", "PJ=Job", "CN=7"});
    patch_count(inf(), lag);
    int cursor = 0;
    float ec = 0;
    wzone_get_ec(cursor, ec);
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(ec, 2);
    EXPECT_EQ(python_dump(), sound) << lag;
    cursor = 0;
    wzone_put_cn(cursor, 8);
    EXPECT_EQ(cursor, 5);
    cursor = 0;
    EXPECT_EQ(text_of(131, cursor), "gap");
  }
}

// Without the lock the file is only read: gets work, puts change nothing.
TEST_F(ZoneTest, WithoutTheLockNothingIsWritten) {
  python_write({"CN=7"});
  std::string before = testkit::read_file(inf());
  testkit::make_dirs(lck());  // a lock that can never be taken or removed
  LockTiming timing;
  timing.poll_ms = 10;
  timing.stale_ms = 100;
  lock_set_timing(timing);
  int cursor = 0;
  std::int32_t cn = 0;
  wzone_get_cn(cursor, cn);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(cn, 7);
  cursor = 0;
  wzone_put_cn(cursor, 8);
  EXPECT_LT(cursor, 0);
  int whole_file = -1;
  cursor = 0;
  wzone_delete_code(cursor, whole_file);  // not removed: not reported as done
  EXPECT_EQ(cursor, -13);
  EXPECT_EQ(testkit::read_file(inf()), before);
  EXPECT_TRUE(platform::is_directory(lck()));
}

// A lock that another process holds survives an access that gave up on it.
TEST_F(ZoneTest, ForeignLockSurvivesAGivenUpAccess) {
  std::string foreign = std::string("1\0", 2);
  testkit::write_file(lck(), foreign);
  lock_set_wait_callback(
      [](void*, const std::string&, int seconds) { return seconds >= 0 ? 1 : 0; }, nullptr);
  LockTiming timing;
  timing.callback_interval_ms = 10;
  timing.poll_ms = 5;
  lock_set_timing(timing);
  int cursor = 0;
  wzone_put_cn(cursor, 8);
  EXPECT_LT(cursor, 0);
  EXPECT_EQ(testkit::read_file(lck()), foreign);
  EXPECT_FALSE(platform::path_exists(inf()));
}

TEST_F(ZoneTest, DirectoryWithBlanksIsNotCut) {
  std::string zone = dir_ / "My Zone";
  testkit::make_dirs(zone);
  testkit::write_file(dir_ / "My", "user data");
  zone_set_directory(zone);
  int cursor = 0;
  wzone_put_cn(cursor, 1);
  EXPECT_EQ(cursor, 1);
  EXPECT_TRUE(platform::path_exists(zone + "/zone.inf"));
  EXPECT_EQ(testkit::read_file(dir_ / "My"), "user data");
}

// A zone path too long for the record layer is refused, never cut, and
// the file there is left as it is.
TEST_F(ZoneTest, TooLongPathIsRefusedAndTheFileKept) {
  std::string zone = dir_.path();
  while (zone.size() < 130) zone += "/deeper";
  testkit::make_dirs(zone);
  zone_set_directory(zone);
  testkit::write_file(zone + "/zone.inf", "precious");
  int cursor = 0;
  wzone_put_cn(cursor, 1);
  EXPECT_EQ(cursor, -13);
  EXPECT_EQ(testkit::read_file(zone + "/zone.inf"), "precious");
  EXPECT_FALSE(platform::path_exists(zone + "/zone.inf.bad"));
  EXPECT_FALSE(platform::path_exists(zone + "/zone.lck"));
}

TEST_F(ZoneTest, BracketHoldsTheLockUntilItsEnd) {
  int err = -1;
  EXPECT_TRUE(zone_begin(err));
  EXPECT_TRUE(platform::path_exists(lck()));
  int cursor = 0;
  wzone_put_cn(cursor, 3);
  std::int32_t cn = 0;
  cursor = 0;
  wzone_get_cn(cursor, cn);
  EXPECT_EQ(cn, 3);
  EXPECT_TRUE(platform::path_exists(lck()));
  zone_end(err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(platform::path_exists(lck()));
  EXPECT_TRUE(platform::path_exists(inf()));
}

// A bracket whose lock was taken over by another process does not write its
// stale view of the file over what the other process wrote meanwhile.
TEST_F(ZoneTest, BracketThatLostItsLockLeavesTheOtherWriterAlone) {
  int err = -1;
  ASSERT_TRUE(zone_begin(err));
  int cursor = 0;
  wzone_put_cn(cursor, 1);
  EXPECT_EQ(cursor, 1);
  // Another process removed our lock as stale, took it, wrote and left a
  // lock of its own that is stale in turn.
  platform::remove_file(lck());
  python_write({"DS=5", "DS=6"});
  testkit::write_file(lck(), std::string("1\0", 2));
  LockTiming timing;
  timing.poll_ms = 10;
  timing.stale_ms = 100;
  lock_set_timing(timing);
  std::int32_t ds = 0;
  cursor = 1;
  wzone_get_ds(cursor, ds);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(ds, 6);
  zone_end(err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(python_dump(), "records 2 last 187\n1 [ ] DS L=23 prev=0 5\n2 [ ] DS L=23 prev=23 6\n");
  EXPECT_FALSE(platform::path_exists(lck()));
}

// A file of the other byte order keeps its order when entries are added.
TEST_F(ZoneTest, ByteSwappedFileKeepsItsOrder) {
  python_write({"CN=7", "--big"});
  int cursor = 0;
  wzone_put_ec(cursor, 2.5f);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(testkit::read_file(inf()).substr(0, 4), "FTMZ");
  EXPECT_EQ(python_dump(),
            "records 2 last 187\n1 [ ] CN L=23 prev=0 7\n2 [ ] EC L=23 prev=23 2.5\n");
}

// A process that ends inside a bracket still closes the file and releases
// its lock through the exit handlers.
TEST_F(ZoneTest, ExitClosesTheBracket) {
  int child = platform::fork_child([&] {
    int err = 0;
    zone_begin(err);
    int cursor = 0;
    wzone_put_cn(cursor, 11);
    platform::run_exit_handlers();
    return 0;
  });
  EXPECT_EQ(platform::wait_child(child), 0);
  EXPECT_FALSE(platform::path_exists(lck()));
  EXPECT_EQ(python_dump(), "records 1 last 160\n1 [ ] CN L=23 prev=0 11\n");
}

// Four processes add one to entry 33 under a bracket, many times each: the
// total is exact and the entry stays one record.
TEST_F(ZoneTest, FourProcessesIncrementOneEntry) {
  const int rounds = 25;
  std::vector<int> children;
  for (int i = 0; i < 4; ++i) {
    children.push_back(platform::fork_child([&] {
      lock_set_timing(LockTiming{5, 10000, 1000, 2000});
      for (int k = 0; k < rounds; ++k) {
        int err = 0;
        if (!zone_begin(err)) return 1;
        int cursor = 0;
        std::string value = text_of(33, cursor);
        int record = cursor > 0 ? cursor : 0;
        put_text(33, record, std::to_string(std::atoi(value.c_str()) + 1));
        zone_end(err);
        if (record <= 0 || err != 0) return 2;
      }
      return 0;
    }));
  }
  for (int child : children) EXPECT_EQ(platform::wait_child(child), 0);
  int cursor = 0;
  EXPECT_EQ(text_of(33, cursor), std::to_string(4 * rounds));
  EXPECT_EQ(python_dump(), "records 1 last 160\n1 [ ] 33 L=100 prev=0 100\n");
}

// Appends from several processes keep every record and a true count.
TEST_F(ZoneTest, ConcurrentAppendsKeepEveryRecord) {
  const int rounds = 20;
  std::vector<int> children;
  for (int i = 0; i < 4; ++i) {
    children.push_back(platform::fork_child([&, i] {
      lock_set_timing(LockTiming{5, 10000, 1000, 2000});
      for (int k = 0; k < rounds; ++k) {
        int cursor = 0;
        put_text(34, cursor, "p" + std::to_string(i) + "-" + std::to_string(k));
        if (cursor <= 0) return 1;
      }
      return 0;
    }));
  }
  for (int child : children) EXPECT_EQ(platform::wait_child(child), 0);
  std::istringstream dump(python_dump());
  std::string line;
  std::getline(dump, line);
  EXPECT_EQ(line.substr(0, 11), "records 80 ");
  std::set<std::string> seen;
  while (std::getline(dump, line)) seen.insert(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(seen.size(), 80u);
  EXPECT_TRUE(seen.count("p3-19"));
}

}  // namespace
}  // namespace zmt::sys
