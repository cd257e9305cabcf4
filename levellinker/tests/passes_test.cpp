// The cuts of a level and what they leave between them.
#include "levellinker/passes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

TEST(LevelPasses, PointsWithinReachOfACutAreCovered) {
  LevelPasses passes;
  passes.reset(3.0f, Box2{-10, -10, 110, 50});
  EXPECT_FALSE(passes.covers({0, 0}, 3.0f));
  passes.add({0, 0}, {100, 0});
  passes.add({100, 0}, {100, 40});
  EXPECT_TRUE(passes.covers({50, 2.9f}, 3.0f));
  EXPECT_FALSE(passes.covers({50, 3.1f}, 3.0f));
  EXPECT_TRUE(passes.covers({102, 20}, 3.0f));
  EXPECT_FALSE(passes.covers({50, 20}, 3.0f));
  // Far from every bucket of the cuts, and not finite.
  EXPECT_FALSE(passes.covers({1e30f, 0}, 3.0f));
  passes.add({1e30f, 0}, {-1e30f, 0});
  passes.add({0, 0}, {std::numeric_limits<float>::infinity(), 0});
  EXPECT_TRUE(passes.covers({50, 1}, 3.0f));
}

TEST(LevelPasses, AStripBetweenTwoCutsIsLeftToTheContourBetweenThem) {
  // Cuts along y = 0 and y = 6.4 with a reach of 3 leave a strip 0.4 wide
  // along y = 3.2; a contour along it cuts it, one along y = 0 does not.
  LevelPasses passes;
  passes.reset(3.0f, Box2{-10, -10, 110, 50});
  passes.add({0, 0}, {80, 0});
  passes.add({0, 6.4f}, {80, 6.4f});
  const LevelRegion anywhere;
  EXPECT_TRUE(passes.leaves_uncut({{10, 3.2f}, {70, 3.2f}}, 3.0f, 0.25f, 0.02f, anywhere));
  EXPECT_FALSE(passes.leaves_uncut({{10, 0}, {70, 0}}, 2.9f, 0.25f, 0.02f, anywhere));
  // The strip lies in the part's material: nothing to cut there.
  LevelRegion region;
  int contour = 0;
  ASSERT_EQ(
      region.build(test::level_of({test::polygon({{-10, 4}, {90, 4}, {90, 20}, {-10, 20}}),
                                   test::polygon({{-10, -20}, {90, -20}, {90, 2}, {-10, 2}})}),
                   contour),
      RegionSides::bounded);
  EXPECT_FALSE(passes.leaves_uncut({{10, 3.2f}, {70, 3.2f}}, 3.0f, 0.25f, 0.02f, region));
}

}  // namespace
}  // namespace zmt::ll
