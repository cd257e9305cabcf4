#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "levellinker/param.h"
#include "levellinker/tests/runzone.h"

namespace zmt::ll {
namespace {

using test::Move;
using test::Zone;

TEST(LinkerGridStep, HalvedForSmallToolsThenQuarteredForSmallSteps) {
  struct Case {
    float radius, lateral, step;
  };
  const std::vector<Case> cases = {
      {5, 5, 1}, {0.8f, 1.2f, 0.4f}, {0.8f, 0.4f, 0.1f}, {3, 1, 0.25f}, {1, 2, 0.5f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(linker_grid_step(1.0f, c.radius, c.lateral), c.step)
        << c.radius << " " << c.lateral;
  }
}

const std::string kSquare =
    R"("levels": [{"z": -5, "g": 2, "contours": [{"rect": [0, 0, 20, 20]}]}])";

TEST(ReadLinkerParameters, ZeroRadiusParameterTakesTheCornerRadius) {
  Zone zone(R"({"params": {"3": 5, "4": 0}, "per": [0, 0, 0], )" + kSquare + "}");
  const auto result = zone.run();
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(" *** numtool : 12  *** \n"), std::string::npos);
  EXPECT_NE(result.out.find(" *** rayon :      5.000  rayon de coin :      5.000 *** \n"),
            std::string::npos);
  EXPECT_EQ(zone.toolpath().substr(0, 37), "     5.000         0         0     0\n");
}

// x extent of the stock grid written with the debug marker.
std::pair<float, float> grid_x_range(const Zone& zone) {
  const auto cells = test::parse_moves(test::kit::read_file(zone.work() + "/piece.res"), true);
  float lo = 1e9f, hi = -1e9f;
  for (const Move& m : cells) {
    if (m.x > 90000) continue;
    lo = std::min(lo, m.x);
    hi = std::max(hi, m.x);
  }
  return {lo, hi};
}

TEST(ReadLinkerParameters, WindowWiderInOneDirectionReplacesBoth) {
  // The window is narrower in x but wider in y: both ranges are taken.
  Zone zone(R"({"window": [10, 90, -20, 120], "debug": true, "levels": []})");
  ASSERT_EQ(zone.run().status, 0);
  const auto [lo, hi] = grid_x_range(zone);
  // Window +- the tool radius 3, on the cells of step 1.
  EXPECT_NEAR(lo, 7.0f, 1.0f);
  EXPECT_NEAR(hi, 93.0f, 1.0f);

  Zone narrower(R"({"window": [10, 90, 10, 90], "debug": true, "levels": []})");
  ASSERT_EQ(narrower.run().status, 0);
  const auto [lo2, hi2] = grid_x_range(narrower);
  EXPECT_NEAR(lo2, -3.0f, 1.0f);
  EXPECT_NEAR(hi2, 103.0f, 1.0f);
}

TEST(ReadLinkerParameters, GridCoversTheBoxWithTheToolsMargin) {
  // Radius 5, lateral step 2: step 1, margin 12.5 around the box 0..100;
  // the dump over the box enlarged by the radius takes the cells 9..119 in
  // both directions: a header, then 111 lines of 111 cells and an end mark,
  // once along each axis.
  Zone zone(R"({"params": {"4": 5, "7": 2}, "debug": true, "levels": []})");
  ASSERT_EQ(zone.run().status, 0);
  const std::string grid = test::kit::read_file(zone.work() + "/piece.res");
  EXPECT_EQ(std::count(grid.begin(), grid.end(), '\n'), 1 + 111 * 112 * 2);
}

TEST(ReadLinkerParameters, LevelFileRaisesTheStockTopOnlyAboveThePart) {
  struct Case {
    const char* niv;
    const char* final_line;
  };
  // Part top 0; level step 2 from the file; clearance 10 above the stock top.
  const std::vector<Case> cases = {{"[-50, 0, 2]", "     0.000     0.000    12.000 -1001\n"},
                                   {"[20, 0, 2]", "     0.000     0.000    32.000 -1001\n"},
                                   {"[0, 0, 4]", "     0.000     0.000    14.000 -1001\n"}};
  for (const Case& c : cases) {
    Zone zone(std::string(R"({"niv": )") + c.niv + R"(, "levels": []})");
    ASSERT_EQ(zone.run().status, 0);
    const std::string text = zone.toolpath();
    EXPECT_EQ(text.substr(text.find('\n') + 1), c.final_line) << c.niv;
  }
}

TEST(ReadLinkerParameters, MissingWindowOrPartStopsTheRun) {
  struct Case {
    const char* json;
    const char* message;
  };
  const std::vector<Case> cases = {
      {R"({"levels": [], "inactive_part": true})", "No part box"},
      {R"({"levels": [], "no_window": true})", "Cannot read the machining window"}};
  for (const Case& c : cases) {
    Zone zone(c.json);
    const auto result = zone.run();
    EXPECT_EQ(result.status, 255);
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_FALSE(test::kit::file_exists(zone.zone() + "/outil12.res"));
  }
}

}  // namespace
}  // namespace zmt::ll
