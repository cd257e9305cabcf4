// partsync end to end: zones with and without entry 32, with and without
// the part database; a second run changes nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "partdata/tests/partdb_kit.h"
#include "tests/support/testkit.h"

namespace {

using zmt::data::testing_kit::ZoneKit;
namespace testkit = zmt::testkit;

testkit::RunResult run_partsync(const ZoneKit& zone, bool as_nobody = false,
                                std::vector<std::string> args = {}) {
  testkit::RunOptions options;
  options.env = {{"ZMTZONE", zone.zone()}, {"ZMTTMPDIR", zone.tmp()}, {"ZMTUNITS", "mm"}};
  options.cwd = zone.tmp();
  options.as_nobody = as_nobody;
  options.args = std::move(args);
  options.timeout_seconds = 20;  // a FIFO that blocked would end the run here
  return testkit::run(testkit::program("partsync"), options);
}

std::string block(const std::string& fields) { return fields + std::string(30, ' '); }

struct SyncCase {
  const char* name;
  std::vector<std::string> entries;  // zone.inf before the run (none: no file)
  const char* database;              // part database JSON, or null for none
  std::string expected;              // the dump line of entry 32 after the run
};

TEST(PartsyncRun, ReconcilesEntry32AndIsStableOnASecondRun) {
  const SyncCase cases[] = {
      {"empty zone",
       {},
       nullptr,
       "1 [ ] 32 L=180 prev=0 " + block("         0         0       200      3000       100")},
      {"third value differs",
       {"32=" + block("         1         2         3         4       100")},
       R"({"block": [1, 2, 5, 4]})",
       "1 [ ] 32 L=180 prev=0 " + block("         1         2         0         4       100")},
      {"block only in the database",
       {"EC=1"},
       R"({"block": [7, 8, 9, 10]})",
       "2 [ ] 32 L=180 prev=23 " + block("         7         8         0         0       100")},
      {"short entry of another writer",
       {"32=1 2 3 4"},
       R"({"block": [1, 2, 3, 4]})",
       "2 [ ] 32 L=180 prev=100 " + block("         1         2         3         0       100")},
      {"entry without database",
       {"32=1 2 3 4 100"},
       nullptr,
       "2 [ ] 32 L=180 prev=100 " + block("         0         0       200      3000       100")},
  };
  for (const SyncCase& c : cases) {
    ZoneKit zone;
    if (!c.entries.empty()) zone.zone_entries(c.entries);
    if (c.database != nullptr) zone.database(c.database);
    std::string database = testkit::read_file(zone.file("basepart.bas"));

    testkit::RunResult first = run_partsync(zone);
    EXPECT_EQ(first.status, 0) << c.name << first.err;
    EXPECT_EQ(first.out, "") << c.name;
    std::string dump = zone.zone_dump();
    EXPECT_NE(dump.find(c.expected + "\n"), std::string::npos) << c.name << "\n" << dump;
    EXPECT_EQ(testkit::read_file(zone.file("basepart.bas")), database) << c.name;
    EXPECT_EQ(testkit::file_exists(zone.file("basepart.bas")), c.database != nullptr) << c.name;

    std::string after_first = testkit::read_file(zone.file("zone.inf"));
    testkit::RunResult second = run_partsync(zone);
    EXPECT_EQ(second.status, 0) << c.name;
    EXPECT_EQ(testkit::read_file(zone.file("zone.inf")), after_first) << c.name;
  }
}

// A zone.inf whose header counts no record (bytes 16 to 19 zero) still
// holds its entries: the run keeps every one of them beside entry 32.
TEST(PartsyncRun, EntriesThatTheHeaderDoesNotCountAreKept) {
  ZoneKit zone;
  zone.zone_entries({"EC=2", "31=gap", "PJ=Job", "CN=7"});
  testkit::patch_file(zone.file("zone.inf"), 16, std::int32_t{0});
  EXPECT_EQ(run_partsync(zone).status, 0);
  EXPECT_EQ(zone.zone_dump(),
            "records 5 last 422\n1 [ ] EC L=23 prev=0 2\n2 [ ] 31 L=100 prev=23 gap\n"
            "3 [ ] PJ L=100 prev=100 Job\n4 [ ] CN L=23 prev=100 7\n5 [ ] 32 L=180 prev=23 " +
                block("         0         0       200      3000       100") + "\n");
}

// A part database whose file header and header record count 44,000,000
// records that it does not hold is read as the records it holds, at once.
TEST(PartsyncRun, DatabaseCountBeyondItsRecordsIsCut) {
  ZoneKit zone;
  zone.database(R"({"block": [7, 8, 9, 10]})");
  const std::string base = zone.file("basepart.bas");
  std::int32_t header_length = 0;
  std::memcpy(&header_length, testkit::read_file(base).data() + 12, 4);
  testkit::patch_file(base, 16, std::int32_t{44000000});
  testkit::patch_file(base, static_cast<std::size_t>(header_length) + 128, 44000000.0f);
  testkit::RunOptions options;
  options.env = {{"ZMTZONE", zone.zone()}, {"ZMTTMPDIR", zone.tmp()}, {"ZMTUNITS", "mm"}};
  options.timeout_seconds = 10;
  EXPECT_EQ(testkit::run(testkit::program("partsync"), options).status, 0);
  EXPECT_EQ(zone.zone_dump(), "records 1 last 160\n1 [ ] 32 L=180 prev=0 " +
                                  block("         7         8         0         0       100") +
                                  "\n");
}

// Valid entries 32 of the zone's dump.
int live_blocks(const std::string& dump) {
  int count = 0;
  for (std::size_t at = dump.find("[ ] 32 "); at != std::string::npos;
       at = dump.find("[ ] 32 ", at + 1)) {
    ++count;
  }
  return count;
}

// Two entries 32, as a run killed between storing its new entry and
// dropping the short one leaves them: one is kept.
TEST(PartsyncRun, TwoEntries32BecomeOne) {
  ZoneKit zone;
  zone.zone_entries(
      {"32=1 2 3 4", "EC=1", "32=" + block("         1         2         3         4       100")});
  zone.database(R"({"block": [1, 2, 3, 4]})");
  EXPECT_EQ(run_partsync(zone).status, 0);
  const std::string dump = zone.zone_dump();
  EXPECT_EQ(live_blocks(dump), 1) << dump;
  EXPECT_NE(dump.find(block("         1         2         3         0       100")),
            std::string::npos)
      << dump;
}

// Runs at the same time on a zone whose entry 32 is stored short by another
// writer: whatever their order, one entry 32 stays.
TEST(PartsyncRun, RunsAtTheSameTimeLeaveOneEntry32) {
  for (int trial = 0; trial < 8; ++trial) {
    ZoneKit zone;
    zone.zone_entries({"32=1 2 3 4", "EC=1"});
    zone.database(R"({"block": [1, 2, 3, 4]})");
    std::vector<std::thread> runs;
    std::vector<int> statuses(8, -1);
    for (int& status : statuses)
      runs.emplace_back([&zone, &status] { status = run_partsync(zone).status; });
    for (std::thread& run : runs) run.join();
    for (int status : statuses) EXPECT_EQ(status, 0) << trial;
    const std::string dump = zone.zone_dump();
    EXPECT_EQ(live_blocks(dump), 1) << trial << "\n" << dump;
  }
}

TEST(PartsyncRun, UnwritableZoneIsReported) {
  ZoneKit zone;
  testkit::RunOptions options;
  options.env = {
      {"ZMTZONE", zone.zone() + "/missing"}, {"ZMTTMPDIR", zone.tmp()}, {"ZMTUNITS", "mm"}};
  testkit::RunResult result = testkit::run(testkit::program("partsync"), options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("partsync: zone entry 32 not stored"), std::string::npos) << result.err;
}

// A part database that is there but cannot be read holds no block to
// reconcile with: the run fails with partsync's status and entry 32 stays
// as it was.
TEST(PartsyncRun, ADatabaseThatCannotBeReadLeavesEntry32) {
  const std::string entry = "32=" + block("         1         2         3         4       100");
  const struct {
    const char* what;
    int spoil;  // a testkit::Spoil, or -1 for an empty file
  } cases[] = {
      {"empty file", -1},
      {"directory", static_cast<int>(testkit::Spoil::directory)},
      {"fifo", static_cast<int>(testkit::Spoil::fifo)},
      {"no permission", static_cast<int>(testkit::Spoil::no_permission)},
  };
  const bool nobody = testkit::can_drop_rights();
  for (const auto& c : cases) {
    const bool no_permission = c.spoil == static_cast<int>(testkit::Spoil::no_permission);
    if (no_permission && !nobody) continue;
    SCOPED_TRACE(c.what);
    ZoneKit zone;
    zone.zone_entries({entry});
    zone.database(R"({"block": [7, 8, 9, 10]})");
    const std::string before = testkit::read_file(zone.file("zone.inf"));
    testkit::open_to_all(zone.zone().substr(0, zone.zone().rfind('/')));
    if (c.spoil < 0) {
      testkit::write_file(zone.file("basepart.bas"), "");
    } else {
      testkit::spoil(zone.file("basepart.bas"), static_cast<testkit::Spoil>(c.spoil));
    }
    const testkit::RunResult r = run_partsync(zone, no_permission);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(
                  "partsync: cannot read the part database " + zone.file("basepart.bas") + ": ", 0),
              0u)
        << r.err;
    EXPECT_EQ(testkit::read_file(zone.file("zone.inf")), before);
  }
}

TEST(PartsyncRun, CommandLineTakesNoArgument) {
  ZoneKit zone;
  const testkit::RunResult help = run_partsync(zone, false, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: partsync\n", 0), 0u);
  const testkit::RunResult refused = run_partsync(zone, false, {"-x"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err.rfind("Usage: partsync\n", 0), 0u);
  EXPECT_FALSE(testkit::file_exists(zone.file("zone.inf")));
}

}  // namespace
