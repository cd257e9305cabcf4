// A level that writes nothing (no contour left in it) does not count as the
// run's first level: the first level that cuts is entered from the clearance
// above it, since no earlier move has taken the tool anywhere.
#include <gtest/gtest.h>

#include <string>

#include "levellinker/tests/movecheck.h"
#include "levellinker/tests/runzone.h"

namespace zmt::ll {
namespace {

const std::string kSquareLevel = R"({"z": -5, "g": 2, "contours": [{"rect": [10, 10, 90, 90]}]})";

TEST(FirstLevelEntry, LevelsThatCutNothingLeaveItToTheFirstLevelThatCuts) {
  // Contours that are no contours (a single point, a curve of one point)
  // are left out of their level, leaving it empty.
  const std::string empty_levels[] = {R"({"z": -3, "g": 2, "contours": []})",
                                      R"({"z": -3, "g": 2, "contours": [{"curves": [[[5, 5]]]}]})"};
  test::Zone alone(R"({"per": [50, 50, 0], "levels": [)" + kSquareLevel + "]}");
  ASSERT_EQ(alone.run().status, 0);
  const std::string expected = alone.toolpath();
  // By hand: the path break, then the rapid 10 above the level at the
  // approach start, half a lateral step from the square's first corner. The
  // square bounds the level, so the part stands outside it: the approach
  // comes down the square's last side instead of from beyond its corner.
  const auto moves = alone.moves();
  ASSERT_GE(moves.size(), 2u);
  test::expect_move(moves[0], 99999, 99999, 99999, -1004);
  test::expect_move(moves[1], 10, 12.5f, 5, -1001);
  for (const std::string& empty : empty_levels) {
    SCOPED_TRACE(empty);
    test::Zone zone(R"({"per": [50, 50, 0], "levels": [)" + empty + ", " + kSquareLevel + "]}");
    const auto result = zone.run();
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(zone.toolpath(), expected);
    EXPECT_NE(result.out.find("Level 2 \r"), std::string::npos);
  }
}

}  // namespace
}  // namespace zmt::ll
