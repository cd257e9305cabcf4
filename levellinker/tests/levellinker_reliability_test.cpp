// levellinker on zones that must neither hang it nor lose a file: contours
// too small to carry a ramp, level points no part has, a stock grid beyond
// the memory limit, a zone.inf whose header counts no record, and runs
// killed while the toolpath is being written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "levellinker/tests/movecheck.h"
#include "levellinker/tests/runzone.h"
#include "tests/support/testkit.h"

namespace zmt::ll {
namespace {

using test::Move;
using test::Zone;
namespace kit = testkit;

// Nothing is cut (moves at a level, ramps) below the lowest level.
void expect_nothing_below(const std::vector<Move>& moves, float z) {
  for (const Move& m : moves) {
    if (m.code == test::kBreak) continue;
    EXPECT_GE(m.z, z - 1e-3f) << m.x << " " << m.y;
  }
}

// A contour 1e-6 or 1e-5 wide cannot carry a ramp of 3 degrees that climbs
// the level step: its walk would add steps to a height they no longer change,
// or lap it millions of times. It is entered like any other contour. So is
// every ramp whose intermediate step is too small for the level step.
TEST(LevellinkerReliability, RampsThatCannotEndAreNotMade) {
  const std::string cases[] = {
      R"("params": {"42": 3}, "levels": [{"z": -5, "g": 2, "contours": [{"rect": [1, 1, 1.000001, 1.000001]}]}])",
      R"("params": {"42": 3}, "levels": [{"z": -5, "g": 2, "contours": [{"rect": [1, 1, 1.00001, 1.00001]}]}])",
      R"("params": {"42": 3, "79": 1e-6}, "levels": [{"z": -5, "g": 2, "contours": [{"rect": [10, 10, 30, 30]}]}])",
  };
  for (const std::string& levels : cases) {
    SCOPED_TRACE(levels);
    Zone zone(R"({"tool": 7, "params": {"4": 3, "7": 5}, )" + levels + "}");
    const auto result = zone.run();
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string path = kit::read_file(zone.zone() + "/outil7.res");
    EXPECT_LT(path.size(), 2000000u);
    expect_nothing_below(test::parse_moves(path, true), -5);
  }
}

// A level point of 1e30, or not finite, with a path base: the link heights
// along it are not asked in steps of 1 along 1e30 of length, and the run ends.
TEST(LevellinkerReliability, LevelPointNoPartHasEndsTheRun) {
  const std::string base =
      R"("base": {"paths": [{"box": [49, 51, 0, 100, 39, 41], "entity": 10,
            "polylines": [{"vector": [0, 0, 1], "points": [[50, 0, 40], [50, 100, 40]]}]}]}, )";
  for (const char* far : {"1e30", "NaN", "Infinity"}) {
    SCOPED_TRACE(far);
    Zone zone("{" + base + R"("levels": [{"z": -5, "g": 2, "contours": [{"rect": [10, 10, 30, 30]},
                  {"poly": [[)" +
              far + R"(, 10], [60, 10], [60, 20]]}]}]})");
    EXPECT_EQ(zone.run().status, 0);
  }
}

// A unit factor that makes the grid larger than the memory limit of the
// library stops the run before anything is allocated; the previous toolpath
// stays.
TEST(LevellinkerReliability, GridBeyondTheMemoryLimitStopsTheRun) {
  Zone zone(R"({"levels": [{"z": -5, "g": 2, "contours": [{"rect": [10, 10, 30, 30]}]}]})");
  kit::fixture("zoneinf.py", {"write", zone.zone() + "/zone.inf", "EC=3000"});
  kit::write_file(zone.zone() + "/outil12.res", "previous");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.out.find(" *** The stock grid needs "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("more than the memory limit"), std::string::npos) << result.out;
  EXPECT_EQ(zone.toolpath(), "previous");
}

// A directory in place of the level stream cannot be opened: the run stops
// and the previous toolpath stays.
TEST(LevellinkerReliability, DirectoryInPlaceOfTheLevelStreamStopsTheRun) {
  Zone zone(R"({"levels": []})");
  std::remove((zone.tmp() + "/ugv.bin").c_str());
  kit::make_dirs(zone.tmp() + "/ugv.bin");
  kit::write_file(zone.zone() + "/outil12.res", "previous");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.out.find("*** Cannot open file " + zone.tmp() + "/ugv.bin in mode r+b."),
            std::string::npos)
      << result.out;
  EXPECT_EQ(zone.toolpath(), "previous");
}

// zone.inf whose header counts no record: the run reads its scale factor and
// leaves every entry in place.
TEST(LevellinkerReliability, ZoneEntriesTheHeaderDoesNotCountAreKept) {
  Zone zone(R"({"levels": [{"z": -5, "g": 2, "contours": [{"rect": [10, 10, 30, 30]}]}]})");
  const std::string inf = zone.zone() + "/zone.inf";
  kit::fixture("zonefix.py", {"zone", zone.zone(), "--ec", "1", "--gap", "0.5", "PJ=Job", "CN=7"});
  const std::string sound = kit::read_file(inf);
  kit::patch_file(inf, 16, std::int32_t{0});
  ASSERT_EQ(zone.run().status, 0);
  EXPECT_EQ(kit::read_file(inf), sound);
}

// A run killed while it writes leaves the previous toolpath whole, or the
// whole new one: never a part of it.
TEST(LevellinkerReliability, KilledRunLeavesAWholeToolpath) {
  std::string levels;
  for (int k = 0; k < 40; ++k) {
    std::string contours;
    for (int i = 0; i < 12; ++i) {
      contours += std::string(i ? ", " : "") + R"({"circle": [)" +
                  std::to_string(20 + 25 * (i % 4)) + ", " + std::to_string(20 + 25 * (i / 4)) +
                  ", 8]}";
    }
    levels += std::string(k ? ", " : "") + R"({"z": )" + std::to_string(-1 - 0.5 * k) +
              R"(, "g": 1, "contours": [)" + contours + "]}";
  }
  Zone zone(R"({"box": [0, 110, 0, 90, -25, 0], "levels": [)" + levels + "]}");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(zone.run().status, 0);
  const auto whole_run = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  const std::string whole = zone.toolpath();
  ASSERT_GT(whole.size(), 100000u);
  int killed = 0;
  for (int percent : {20, 40, 60, 80}) {
    kit::write_file(zone.zone() + "/outil12.res", "previous");
    std::remove((zone.tmp() + "/erreur.tmp").c_str());
    const int after = std::max(1, static_cast<int>(whole_run.count() * percent / 100));
    const auto result = zone.run(after);
    if (result.status == -1) ++killed;
    const std::string left = zone.toolpath();
    EXPECT_TRUE(left == "previous" || left == whole) << percent << "%: " << left.size() << " bytes";
  }
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace zmt::ll
