// The levellinker program run on whole zones laid by the independent fixture
// writer; the toolpaths are checked against hand-worked lines and against
// what every toolpath must satisfy (each contour cut at its level, nothing
// cut below it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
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

using test::kBreak;
using test::kCut;
using test::kPlunge;
using test::kRapid;

// The levels of a toolpath: the moves from one path break to the next; the
// rise that a level's first link writes just before its break belongs to
// that level, and the final rapid of the run belongs to none.
std::vector<std::vector<Move>> split_levels(std::vector<Move> moves) {
  std::vector<std::vector<Move>> levels;
  if (!moves.empty()) moves.pop_back();
  for (const Move& m : moves) {
    if (m.code == kBreak) {
      std::vector<Move> rise;
      if (!levels.empty() && levels.back().size() > 0 && levels.back().back().code == kRapid) {
        rise.push_back(levels.back().back());
        levels.back().pop_back();
      }
      levels.push_back(rise);
    } else if (!levels.empty()) {
      levels.back().push_back(m);
    }
  }
  return levels;
}

float segment_distance_to(const Move& a, const Move& b, float x, float y) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

// Every sample of the circle lies on a cutting segment at height z.
void expect_circle_cut(const std::vector<Move>& moves, float cx, float cy, float r, float z) {
  for (int k = 0; k < 36; ++k) {
    const float a = static_cast<float>(k * M_PI / 18.0);
    const float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    float best = 1e9f;
    for (std::size_t i = 1; i < moves.size(); ++i) {
      const Move& p = moves[i - 1];
      const Move& q = moves[i];
      if (q.code != kCut || std::fabs(p.z - z) > 1e-3f || std::fabs(q.z - z) > 1e-3f) {
        continue;
      }
      best = std::min(best, segment_distance_to(p, q, x, y));
    }
    EXPECT_LT(best, 0.05f) << "circle r " << r << " at angle " << k * 10;
  }
}

// Separate passes of the tool over the point at height z: runs of
// consecutive cutting segments that come within 0.05 of it.
int passes_over(const std::vector<Move>& moves, float x, float y, float z) {
  int passes = 0;
  bool on = false;
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const bool near = moves[i].code == kCut && std::fabs(moves[i].z - z) < 1e-3f &&
                      std::fabs(moves[i - 1].z - z) < 1e-3f &&
                      segment_distance_to(moves[i - 1], moves[i], x, y) < 0.05f;
    if (near && !on) ++passes;
    on = near;
  }
  return passes;
}

void expect_nothing_cut_below(const std::vector<Move>& moves, float z) {
  for (const Move& m : moves) {
    if (m.code == kCut || m.code == kPlunge) {
      EXPECT_GE(m.z, z - 1e-3f);
    }
  }
}

int count_code(const std::vector<Move>& moves, int code) {
  return static_cast<int>(
      std::count_if(moves.begin(), moves.end(), [code](const Move& m) { return m.code == code; }));
}

// Runs of consecutive rapid moves.
int rapid_runs(const std::vector<Move>& moves) {
  int runs = 0;
  bool in_run = false;
  for (const Move& m : moves) {
    if (m.code == kRapid && !in_run) ++runs;
    in_run = m.code == kRapid;
  }
  return runs;
}

std::string rings(float cx, float cy, std::initializer_list<float> radii) {
  std::string out;
  for (float r : radii) {
    if (!out.empty()) out += ", ";
    out += "{\"circle\": [" + std::to_string(cx) + ", " + std::to_string(cy) + ", " +
           std::to_string(r) + "]}";
  }
  return out;
}

const std::string kThreeRings =
    R"({"per": [85, 50, 0], "levels": [{"z": -5, "g": 1, "contours": [)" +
    rings(50, 50, {30, 25, 20}) + "]}]}";

TEST(LevellinkerRun, EmptyStreamGivesTheHeaderAndTheFinalRapid) {
  Zone zone(R"({"levels": []})");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 0) << result.out;
  // Stock top: part top 0 + level step 2; final rapid 10 above it.
  EXPECT_EQ(zone.toolpath(),
            "     3.000         0         0     0\n"
            "     0.000     0.000    12.000 -1001\n");
  EXPECT_FALSE(kit::file_exists(zone.tmp() + "/erreur.tmp"));
  EXPECT_TRUE(kit::file_exists(zone.work() + "/piece.mul"));
  EXPECT_FALSE(kit::file_exists(zone.work() + "/piece.res"));
}

TEST(LevellinkerRun, SingleSquareWithADrillingPoint) {
  Zone zone(R"({"per": [0, 0, 0], "levels": [{"z": -5, "g": 2,
                  "contours": [{"rect": [0, 0, 20, 20]}]}]})");
  ASSERT_EQ(zone.run().status, 0);
  const auto moves = zone.moves();
  // Path break, rapid to clearance and safety height above the approach
  // start (half a lateral step from the start), plunge 2.5 above the level,
  // the approach curve, the start, the square, the final rapid straight up
  // from the last point: 2.5 on along the last side would leave the square
  // from its corner. The square bounds the level, so the part stands
  // outside it: the approach comes down the square's last side, not from
  // beyond its first corner.
  ASSERT_GE(moves.size(), 12u);
  test::expect_move(moves[0], 99999, 99999, 99999, kBreak);
  test::expect_move(moves[1], 0, 2.5f, 5, kRapid);
  test::expect_move(moves[2], 0, 2.5f, -3, kRapid);
  test::expect_move(moves[3], 0, 2.5f, -2.5f, kPlunge);
  std::size_t i = 4;
  while (i < moves.size() && moves[i].code == kPlunge && moves[i].y > 1e-3f) {
    EXPECT_LT(moves[i].z, -2.5f);
    EXPECT_GT(moves[i].z, -5.0f);
    ++i;
  }
  ASSERT_EQ(moves.size(), i + 7);
  test::expect_move(moves[i], 0, 0, -5, kPlunge);
  const float corners[5][2] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
  for (int k = 0; k < 5; ++k)
    test::expect_move(moves[i + 1 + k], corners[k][0], corners[k][1], -5, kCut);
  test::expect_move(moves[i + 6], 0, 0, 12, kRapid);
}

TEST(LevellinkerRun, RingsAreLinkedWithoutRapidsInsideTheLevel) {
  Zone zone(kThreeRings);
  ASSERT_EQ(zone.run().status, 0);
  const auto moves = zone.moves();
  const auto levels = split_levels(moves);
  ASSERT_EQ(levels.size(), 1u);
  // One entry from above; the rings are joined by cutting S-links.
  EXPECT_EQ(rapid_runs(levels[0]), 1);
  for (float r : {30.0f, 25.0f, 20.0f}) {
    expect_circle_cut(levels[0], 50, 50, r, -5);
    // Away from the entries and their laps each ring is cut once.
    EXPECT_EQ(passes_over(levels[0], 50, 50 + r, -5), 1) << r;
    EXPECT_EQ(passes_over(levels[0], 50 - r, 50, -5), 1) << r;
    EXPECT_EQ(passes_over(levels[0], 50, 50 - r, -5), 1) << r;
  }
  expect_nothing_cut_below(moves, -5);
  // The outer ring is entered through its lead-in at its point nearest the
  // drilling point.
  const auto entry = std::find_if(levels[0].begin(), levels[0].end(), [](const Move& m) {
    return m.code == kCut && std::hypot(m.x - 80, m.y - 50) < 0.01f;
  });
  ASSERT_NE(entry, levels[0].end());
  EXPECT_LT(entry - levels[0].begin(), 60);
}

TEST(LevellinkerRun, SwappedStreamGivesTheSameToolpath) {
  Zone native(kThreeRings);
  std::string swapped_json = kThreeRings;
  swapped_json.insert(1, R"("big": true, )");
  Zone swapped(swapped_json);
  ASSERT_EQ(native.run().status, 0);
  ASSERT_EQ(swapped.run().status, 0);
  EXPECT_EQ(native.toolpath(), swapped.toolpath());
  EXPECT_FALSE(native.toolpath().empty());
}

TEST(LevellinkerRun, TwoRunsWriteTheSameFile) {
  Zone zone(kThreeRings);
  ASSERT_EQ(zone.run().status, 0);
  const std::string first = zone.toolpath();
  ASSERT_EQ(zone.run().status, 0);
  EXPECT_EQ(zone.toolpath(), first);
}

// The highest rapid move of a level after it first cuts: the transits.
float highest_transit(const std::vector<Move>& level) {
  float top = -1e9f;
  bool entered = false;
  for (const Move& m : level) {
    entered = entered || m.code == kCut;
    if (entered && m.code == kRapid) top = std::max(top, m.z);
  }
  return top;
}

TEST(LevellinkerRun, LinksBetweenGroupsRiseAboveTheLevelOrTheUncutStock) {
  // Two ring groups 100 apart; stock top: part top -8 + level step 2.
  const std::string groups = rings(25, 50, {10, 5}) + ", " + rings(125, 50, {10, 5});
  Zone zone(R"({"box": [0, 150, 0, 100, -20, -8], "per": [5, 50, 0], "levels": [
        {"z": -10, "g": 1, "contours": [)" +
            groups + R"(]},
        {"z": -12, "g": 1, "contours": [)" +
            groups + "]}]}");
  ASSERT_EQ(zone.run().status, 0);
  const auto levels = split_levels(zone.moves());
  ASSERT_EQ(levels.size(), 2u);
  // First level: one lead length and a level step above the level.
  EXPECT_NEAR(highest_transit(levels[0]), -10 + 2.5f + 2, 0.01f);
  // Second level: a level step above the stock left between the groups.
  EXPECT_NEAR(highest_transit(levels[1]), -6 + 2, 0.01f);
}

TEST(LevellinkerRun, LinksOfTheSecondLevelRunAtTheCarvedHeight) {
  // Level 1 clears a disc of radius 46 around (50, 50); level 2 holds two
  // ring groups inside it. Stock top: part top -8 + level step 2 = -6.
  Zone zone(R"({"box": [0, 100, 0, 100, -20, -8], "levels": [
        {"z": -10, "g": 1, "contours": [)" +
            rings(50, 50, {43, 38, 33, 28, 23, 18, 13, 8, 3}) + R"(]},
        {"z": -12, "g": 1, "contours": [)" +
            rings(35, 50, {10, 5}) + ", " + rings(65, 50, {10, 5}) + "]}]}");
  ASSERT_EQ(zone.run().status, 0);
  const auto levels = split_levels(zone.moves());
  ASSERT_EQ(levels.size(), 2u);
  const auto& second = levels[1];
  const auto entered =
      std::find_if(second.begin(), second.end(), [](const Move& m) { return m.code == kCut; });
  float transit = -1e9f;
  for (auto m = entered; m != second.end(); ++m) {
    if (m->code == kRapid) transit = std::max(transit, m->z);
  }
  // The carved floor of level 1 plus a level step, not the uncut stock
  // top plus a level step (-4).
  EXPECT_NEAR(transit, -8.0f, 0.01f);
  for (float r : {10.0f, 5.0f}) {
    expect_circle_cut(second, 35, 50, r, -12);
    expect_circle_cut(second, 65, 50, r, -12);
  }
}

// The moves of runs on the zone without the path base and with it.
std::pair<std::vector<Move>, std::vector<Move>> runs_without_and_with(const std::string& base,
                                                                      const std::string& rest) {
  Zone without("{" + rest + "}");
  Zone with("{" + base + rest + "}");
  EXPECT_EQ(without.run().status, 0);
  EXPECT_EQ(with.run().status, 0);
  return {without.moves(), with.moves()};
}

TEST(LevellinkerRun, PathBaseWallLiftsTheLinkAcrossIt) {
  const std::string level = R"("per": [5, 50, 0], "levels": [{"z": -10, "g": 1, "contours": [)" +
                            rings(25, 50, {10, 5}) + ", " + rings(75, 50, {10, 5}) + "]}]";
  const std::string wall =
      R"("base": {"paths": [{"box": [49, 51, 0, 100, 39, 41], "entity": 10,
            "polylines": [{"vector": [0, 0, 1], "points": [[50, 0, 40], [50, 100, 40]]}]}]}, )";
  const auto [without, with] = runs_without_and_with(wall, level);
  auto highest_rapid = [](const std::vector<Move>& moves) {
    float top = -1e9f;
    bool entered = false;
    const auto levels = split_levels(moves);
    for (const Move& m : levels.at(0)) {
      entered = entered || m.code == kCut;
      if (entered && m.code == kRapid) top = std::max(top, m.z);
    }
    return top;
  };
  // Without the path base the link rises over the part's top (0) by the
  // safety distance: the ring groups bound the level, so the part stands
  // between them.
  EXPECT_NEAR(highest_rapid(without), 2.0f, 0.01f);
  // Above the wall by the safety distance.
  EXPECT_GE(highest_rapid(with), 42.0f - 0.05f);
}

TEST(LevellinkerRun, PathBaseLiftsLinksToThePointHeightsOfItsProfile) {
  // Two ring groups on two levels; the path base holds one short polyline
  // at z 30 beside the links, parallel to neither and crossing no link's
  // vertical plane: only its sampled points lift the profile along a link,
  // to 30 + 0.2 (the least radius of a sample). The level's first link, the
  // links within the first level and those within the later one (whose
  // height the stock grid gives) all cross at that height plus the safety
  // distance.
  const std::string groups = rings(25, 50, {10, 5}) + ", " + rings(75, 50, {10, 5});
  const std::string levels = R"("per": [5, 50, 0], "levels": [{"z": -10, "g": 1, "contours": [)" +
                             groups + R"(]}, {"z": -12, "g": 1, "contours": [)" + groups + "]}]";
  const std::string point =
      R"("base": {"paths": [{"box": [47, 53, 50, 52, 29, 31], "entity": 10,
            "polylines": [{"vector": [0, 0, 1], "points": [[48, 51, 30], [52, 51, 30]]}]}]}, )";
  const auto [without, with] = runs_without_and_with(point, levels);
  const auto plain = split_levels(without);
  const auto lifted = split_levels(with);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(lifted.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_LT(highest_transit(plain[k]), 30.0f) << k;
    EXPECT_NEAR(highest_transit(lifted[k]), 32.2f, 0.01f) << k;
  }
  // The rise that ends the first level and the rapid that starts the second.
  EXPECT_NEAR(lifted[1].front().z, 32.2f, 0.01f);
  EXPECT_EQ(lifted[1].front().code, kRapid);
}

TEST(LevellinkerRun, RampEntryDescendsAtTheRampAngle) {
  std::string json = kThreeRings;
  json.replace(json.find(R"("per": [85, 50, 0], )"), 20, "");
  Zone zone(json);
  ASSERT_EQ(zone.run().status, 0);
  const auto moves = zone.moves();
  expect_nothing_cut_below(moves, -5);
  const float slope = static_cast<float>(std::tan(5.0 * 3.14 / 180.0));
  int ramp_segments = 0;
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const Move& a = moves[i - 1];
    const Move& b = moves[i];
    if (a.code != kCut || b.code != kCut) continue;
    EXPECT_LE(b.z, -5.0f + 2.0f + 1e-3f);
    if (a.z > b.z + 0.01f) {
      const float run = std::hypot(b.x - a.x, b.y - a.y);
      if (run > 0.2f) {
        EXPECT_NEAR((a.z - b.z) / run, slope, 2e-3f) << i;
        ++ramp_segments;
      }
    }
  }
  EXPECT_GT(ramp_segments, 3);
  for (float r : {30.0f, 25.0f, 20.0f}) expect_circle_cut(moves, 50, 50, r, -5);
}

TEST(LevellinkerRun, TwoLinkedRingsWithoutDrillingPointAreRampedAndCut) {
  // Entered in the middle of a quarter: the S-link is measured on the
  // inner ring from a point of its chord.
  Zone zone(R"({"levels": [{"z": -5, "g": 1, "contours": [)" + rings(50, 50, {30, 25}) + "]}]}");
  ASSERT_EQ(zone.run().status, 0);
  const auto levels = split_levels(zone.moves());
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(rapid_runs(levels[0]), 1);
  expect_nothing_cut_below(levels[0], -5);
  for (float r : {30.0f, 25.0f}) {
    expect_circle_cut(levels[0], 50, 50, r, -5);
    // Away from the entry and its lap each ring is cut once.
    EXPECT_EQ(passes_over(levels[0], 50 - r, 50, -5), 1) << r;
    EXPECT_EQ(passes_over(levels[0], 50, 50 - r, -5), 1) << r;
  }
}

TEST(LevellinkerRun, SingleSquareWithoutDrillingPointIsCutAllRound) {
  Zone zone(R"({"levels": [{"z": -5, "g": 2, "contours": [{"rect": [0, 0, 20, 20]}]}]})");
  ASSERT_EQ(zone.run().status, 0);
  const auto moves = zone.moves();
  expect_nothing_cut_below(moves, -5);
  // Every side at the level, the first one included.
  const float sides[4][4] = {{0, 0, 20, 0}, {20, 0, 20, 20}, {20, 20, 0, 20}, {0, 20, 0, 0}};
  for (const auto& s : sides) {
    for (float f : {0.1f, 0.5f, 0.9f}) {
      const float x = s[0] + f * (s[2] - s[0]), y = s[1] + f * (s[3] - s[1]);
      float best = 1e9f;
      for (std::size_t i = 1; i < moves.size(); ++i) {
        if (moves[i].code == kCut && std::fabs(moves[i].z + 5) < 1e-3f &&
            std::fabs(moves[i - 1].z + 5) < 1e-3f) {
          best = std::min(best, segment_distance_to(moves[i - 1], moves[i], x, y));
        }
      }
      EXPECT_LT(best, 0.01f) << x << " " << y;
    }
  }
}

// Heights of the cutting lines that lie on the side x = 10 of the special
// contour.
std::set<int> special_pass_heights(const std::vector<Move>& moves) {
  std::set<int> heights;
  for (const Move& m : moves) {
    if (m.code == kCut && std::fabs(m.x - 10) < 1e-3f && m.y > 10 - 1e-3f && m.y < 90 + 1e-3f) {
      heights.insert(static_cast<int>(std::lround(m.z * 1000)));
    }
  }
  return heights;
}

std::string special_level(float z) {
  return R"({"z": )" + std::to_string(z) + R"(, "g": 1, "contours": [
        {"rect": [10, 10, 90, 90], "status": -2}, {"rect": [15, 15, 85, 85]}]})";
}

TEST(LevellinkerRun, SpecialContourIsCutInIntermediateSteps) {
  Zone zone(R"({"per": [5, 5, 0], "params": {"19": 3, "79": 1}, "levels": [)" + special_level(-5) +
            "]}");
  ASSERT_EQ(zone.run().status, 0);
  const auto moves = zone.moves();
  EXPECT_EQ(special_pass_heights(moves), (std::set<int>{-5000, -4000, -3000}));
  expect_nothing_cut_below(moves, -5);
}

TEST(LevellinkerRun, LevelStepFollowsTheLevelsWithALevelFile) {
  const std::string levels =
      "[" + special_level(10) + ", " + special_level(8) + ", " + special_level(5) + "]";
  const std::string common = R"("per": [5, 5, 0], "box": [0, 100, 0, 100, -20, 12],
                                  "params": {"19": 2, "79": 1}, "levels": )" +
                             levels;
  Zone with_file(R"({"niv": [0, 0, 2], )" + common + "}");
  Zone without_file("{" + common + "}");
  ASSERT_EQ(with_file.run().status, 0);
  ASSERT_EQ(without_file.run().status, 0);
  const auto with_levels = split_levels(with_file.moves());
  const auto without_levels = split_levels(without_file.moves());
  ASSERT_EQ(with_levels.size(), 3u);
  ASSERT_EQ(without_levels.size(), 3u);
  EXPECT_EQ(special_pass_heights(with_levels[0]), (std::set<int>{11000, 10000}));
  EXPECT_EQ(special_pass_heights(with_levels[1]), (std::set<int>{9000, 8000}));
  // The drop of 3 to the third level becomes its level step.
  EXPECT_EQ(special_pass_heights(with_levels[2]), (std::set<int>{7000, 6000, 5000}));
  EXPECT_EQ(special_pass_heights(without_levels[2]), (std::set<int>{6000, 5000}));
}

TEST(LevellinkerRun, LevelStepBelowTheIntermediateStepEndsTheIntermediateSteps) {
  // Drops of 0.5 then 2: the second level's step 0.5 is below the
  // intermediate step 1, which is then dropped for the rest of the run.
  Zone zone(R"({"niv": [0, 0, 2], "per": [5, 5, 0], "box": [0, 100, 0, 100, -20, 12],
                  "params": {"79": 1}, "levels": [)" +
            special_level(10) + ", " + special_level(9.5f) + ", " + special_level(7.5f) + "]}");
  ASSERT_EQ(zone.run().status, 0);
  const auto levels = split_levels(zone.moves());
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(special_pass_heights(levels[0]), (std::set<int>{11000, 10000}));
  EXPECT_EQ(special_pass_heights(levels[1]), (std::set<int>{9500}));
  EXPECT_EQ(special_pass_heights(levels[2]), (std::set<int>{7500}));
}

TEST(LevellinkerRun, DebugFileAsksForTheStockGrid) {
  std::string json = kThreeRings;
  json.insert(1, R"("debug": true, )");
  Zone zone(json);
  ASSERT_EQ(zone.run().status, 0);
  const std::string grid = kit::read_file(zone.work() + "/piece.res");
  ASSERT_FALSE(grid.empty());
  const auto cells = test::parse_moves(grid, true);
  ASSERT_FALSE(cells.empty());
  bool cut_at_ring = false, uncut = false;
  for (const Move& m : cells) {
    if (m.x > 90000) continue;  // end of a grid line
    EXPECT_EQ(m.code, -1010);
    if (std::hypot(m.x - 50, m.y - 50) < 20 && m.z <= -5 + 0.01f) cut_at_ring = true;
    if (std::fabs(m.z - 2.0f) < 1e-3f) uncut = true;
  }
  EXPECT_TRUE(cut_at_ring);
  EXPECT_TRUE(uncut);
}

TEST(LevellinkerRun, OpenContourEndingOnTheWindowIsExtendedOutward) {
  Zone zone(R"({"per": [20, 110, 0], "levels": [{"z": -5, "g": 2, "contours": [
        {"status": 0, "open": [[20, 100], [20, 30], [80, 30], [80, 100]]}]}]})");
  ASSERT_EQ(zone.run().status, 0);
  const auto moves = zone.moves();
  bool start = false, end = false;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move& m = moves[i];
    if (m.code != kCut) continue;
    start = start || (std::fabs(m.x - 20) < 1e-3f && std::fabs(m.y - 103) < 1e-3f);
    end = end || (std::fabs(m.x - 80) < 1e-3f && std::fabs(m.y - 103) < 1e-3f);
    // No cut crosses the opening of the U.
    if (i > 0 && moves[i - 1].code == kCut && std::min(m.y, moves[i - 1].y) > 90) {
      EXPECT_LT(std::fabs(m.x - moves[i - 1].x), 1.0f) << i;
    }
  }
  EXPECT_TRUE(start);
  EXPECT_TRUE(end);
  expect_nothing_cut_below(moves, -5);
}

// Every side of the rectangle lies on cutting segments at height z.
void expect_rect_cut(const std::vector<Move>& moves, float x0, float y0, float x1, float y1,
                     float z) {
  const float sides[4][4] = {
      {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
  for (const auto& s : sides) {
    for (float f : {0.2f, 0.5f, 0.8f}) {
      const float x = s[0] + f * (s[2] - s[0]), y = s[1] + f * (s[3] - s[1]);
      float best = 1e9f;
      for (std::size_t i = 1; i < moves.size(); ++i) {
        if (moves[i].code == kCut && std::fabs(moves[i].z - z) < 1e-3f &&
            std::fabs(moves[i - 1].z - z) < 1e-3f) {
          best = std::min(best, segment_distance_to(moves[i - 1], moves[i], x, y));
        }
      }
      EXPECT_LT(best, 0.05f) << "rect " << x0 << " at " << x << " " << y;
    }
  }
}

TEST(LevellinkerRun, GeometryThreeLevelsCutTheSpecialAndEveryContour) {
  for (int status : {-1, -2}) {
    const std::string contours =
        R"({"rect": [5, 5, 95, 95], "status": )" + std::to_string(status) +
        R"(}, {"rect": [10, 10, 90, 90]}, {"rect": [15, 15, 85, 85]}, {"rect": [20, 20, 80, 80]})";
    Zone zone(R"({"params": {"19": 3, "79": 1}, "levels": [{"z": -5, "g": 3, "contours": [)" +
              contours + "]}]}");
    const auto result = zone.run();
    ASSERT_EQ(result.status, 0) << status;
    const auto moves = zone.moves();
    expect_nothing_cut_below(moves, -5);
    for (float inset : {5.0f, 10.0f, 15.0f, 20.0f}) {
      expect_rect_cut(moves, inset, inset, 100 - inset, 100 - inset, -5);
    }
  }
}

TEST(LevellinkerRun, PreviousErrorStopsTheRunBeforeAnything) {
  Zone zone(kThreeRings);
  kit::write_file(zone.tmp() + "/erreur.tmp", "other program\n");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find(" A previous error has been detected."), std::string::npos);
  EXPECT_NE(
      result.out.find(" To run again, mend that error and remove " + zone.tmp() + "/erreur.tmp\n"),
      std::string::npos)
      << result.out;
  EXPECT_FALSE(kit::file_exists(zone.zone() + "/outil12.res"));
}

TEST(LevellinkerRun, MissingLevelStreamKeepsThePreviousToolpath) {
  Zone zone(kThreeRings);
  kit::write_file(zone.zone() + "/outil12.res", "previous\n");
  std::remove((zone.tmp() + "/ugv.bin").c_str());
  const auto result = zone.run();
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.out.find("*** Cannot open file"), std::string::npos);
  EXPECT_EQ(zone.toolpath(), "previous\n");
  EXPECT_TRUE(kit::file_exists(zone.tmp() + "/erreur.tmp"));
}

TEST(LevellinkerRun, ToolThatGivesNoGridStopsWithStatusMinusOne) {
  for (const char* params : {R"({"4": 0, "3": 0})", R"({"7": 0})", R"({"7": -2})"}) {
    Zone zone(std::string(R"({"params": )") + params + R"(, "levels": []})");
    const auto result = zone.run();
    EXPECT_EQ(result.status, 255) << params;
    EXPECT_NE(result.out.find("Invalid tool parameters"), std::string::npos) << result.out;
    EXPECT_TRUE(kit::file_exists(zone.tmp() + "/erreur.tmp"));
  }
}

TEST(LevellinkerRun, BallEndGivenAsEqualRadiiIsBuilt) {
  Zone zone(R"({"params": {"3": 3, "4": 3}, "per": [0, 0, 0], "levels": [{"z": -5, "g": 2,
                  "contours": [{"rect": [0, 0, 20, 20]}]}]})");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(count_code(zone.moves(), kCut), 5);
}

TEST(LevellinkerRun, DamagedStreamsEndCleanlyAndAreReported) {
  struct Case {
    const char* tail;
    const char* message;
  };
  const std::vector<Case> cases = {
      {R"(["x", "n:-7,1", "e:0,0"])", "unknown record"},
      {R"(["n:-7,1", "c:0,0", "d:1", "p:1,1"])", "ends inside level 2"}};
  for (const Case& c : cases) {
    std::string json = kThreeRings;
    json.insert(1, std::string(R"("stream_tail": )") + c.tail + ", ");
    Zone zone(json);
    const auto result = zone.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_NE(kit::read_file(zone.tmp() + "/zmterror.prg").find(c.message), std::string::npos);
    EXPECT_EQ(split_levels(zone.moves()).size(), 1u);
  }
}

TEST(LevellinkerRun, RampAnglesAndStepsThatGiveNoRampEndCleanly) {
  // Ramp entries (no drilling point) and stepped special passes with ramp
  // angles and steps that cannot make a ramp or a step.
  for (const char* params : {R"({"42": 0})", R"({"42": 90})", R"({"42": 120})",
                             R"({"19": 0, "79": 0})", R"({"79": -1})", R"({"79": 5})"}) {
    Zone zone(std::string(R"({"params": )") + params + R"(, "levels": [{"z": -5, "g": 1,
            "contours": [)" +
              rings(50, 50, {30, 25, 20}) + "]}, " + special_level(-7) + "]}");
    const auto result = zone.run();
    EXPECT_EQ(result.status, 0) << params;
    const auto moves = zone.moves();
    const auto levels = split_levels(moves);
    ASSERT_EQ(levels.size(), 2u) << params;
    expect_nothing_cut_below(levels[0], -5);
    expect_nothing_cut_below(levels[1], -7);
    for (float r : {30.0f, 25.0f, 20.0f}) expect_circle_cut(levels[0], 50, 50, r, -5);
  }
}

TEST(LevellinkerRun, ContoursFarOutsideTheGridAreCutWithoutTouchingIt) {
  Zone zone(R"({"per": [0, 0, 0], "levels": [{"z": -5, "g": 1, "contours": [
        {"rect": [0, 0, 20, 20]}, {"rect": [300, 300, 320, 320]},
        {"rect": [5000, -4000, 5020, -3980]}]}]})");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 0) << result.out;
  const auto moves = zone.moves();
  expect_rect_cut(moves, 0, 0, 20, 20, -5);
  expect_rect_cut(moves, 300, 300, 320, 320, -5);
  expect_rect_cut(moves, 5000, -4000, 5020, -3980, -5);
}

TEST(LevellinkerRun, LevelOfMoreThan5000ContoursIsReportedAndLeftOut) {
  std::string contours;
  for (int i = 0; i < 5001; ++i) {
    if (i > 0) contours += ", ";
    const int x = i % 100, y = i / 100;
    contours += "{\"rect\": [" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                std::to_string(x) + ".5, " + std::to_string(y) + ".5]}";
  }
  Zone zone(R"({"levels": [{"z": -5, "g": 1, "contours": [)" + contours + "]}]}");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("more than 5000"), std::string::npos) << result.out;
  EXPECT_TRUE(split_levels(zone.moves()).empty());
}

TEST(LevellinkerRun, LevelWhoseMaterialSideCannotBeToldIsReportedAndLeftOut) {
  // Two pockets side by side, the second one's contour given clockwise: the
  // outermost contours of the level turn both ways, so the side on which the
  // part stands cannot be told. The level names that contour and is left
  // out; the level after it, both turning one way, is machined.
  Zone zone(R"({"per": [0, 0, 0], "levels": [
        {"z": -5, "g": 1, "contours": [{"rect": [10, 10, 40, 40]},
                                       {"poly": [[60, 10], [60, 40], [90, 40], [90, 10]]}]},
        {"z": -7, "g": 1, "contours": [{"rect": [10, 10, 40, 40]}, {"rect": [60, 10, 90, 40]}]}]})");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 0) << result.out;
  const std::string message = "Level 1: the material side of contour 2 cannot be told";
  EXPECT_NE(result.out.find(message), std::string::npos) << result.out;
  EXPECT_NE(kit::read_file(zone.tmp() + "/zmterror.prg").find(message), std::string::npos);
  const auto levels = split_levels(zone.moves());
  ASSERT_EQ(levels.size(), 1u);
  expect_nothing_cut_below(levels[0], -7);
  for (const Move& m : levels[0]) {
    if (m.code == kCut) {
      EXPECT_NEAR(m.z, -7, 1e-3f);
    }
  }
}

TEST(LevellinkerRun, DegenerateCurvesAndContoursAreLeftOut) {
  // A one-point curve, an empty contour and a level without contours.
  Zone zone(R"({"per": [0, 0, 0], "levels": [{"z": -5, "g": 2, "contours": [
        {"curves": [[[0, 0]], [[0, 0], [20, 0]], [[20, 0], [20, 20]], [[20, 20], [0, 20]],
                    [[0, 20], [0, 0]]]}]},
        {"z": -6, "g": 2, "contours": []}],
        "stream_tail": ["n:-7,1", "c:0,0", "e:0,0"]})");
  const auto result = zone.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(count_code(zone.moves(), kCut), 5);
}

}  // namespace
}  // namespace zmt::ll
