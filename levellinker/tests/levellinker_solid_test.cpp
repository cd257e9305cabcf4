// levellinker on vertical-walled parts whose ribs, pins, strips and corners
// lie between the stock grid's nodes, or whose contours all turn the other
// way, entered down ramps and with no path base: the toolpath replayed by the
// fixture side (tests/fixtures/llsolid.py) against the part's exact geometry
// and a height map of its own finds no move into the part, no rapid into
// stock, no link into more than the level's own layer, nothing left beyond
// what the contours alone leave, no contour cut much more than once round,
// and every contour cut the way it is given.
#include <gtest/gtest.h>

#include <string>

#include "levellinker/tests/runzone.h"

namespace zmt::ll {
namespace {

// The fixture's own distances and contours against figures worked out by
// hand (the fixture fails the test on a mismatch).
TEST(SolidFixture, DistancesAndContoursAgreeWithFiguresWorkedOutApart) {
  testkit::fixture("llsolid.py", {"selftest"});
}

class LevellinkerSolid : public testing::TestWithParam<const char*> {};

TEST_P(LevellinkerSolid, NoMoveBetweenContoursCutsThePartOrMoreThanItsLayer) {
  test::Zone zone(test::Zone::Solid{GetParam()});
  const auto run = zone.run();
  ASSERT_EQ(run.status, 0) << run.out;
  auto found = zone.solid_replay();
  EXPECT_EQ(found["levels"], "3");
  for (const char* finding : {"gouges", "rapid_into_stock", "link_too_deep", "left_beyond",
                              "cut_over", "cut_reversed", "below_level"}) {
    EXPECT_EQ(found[finding], "0")
        << finding << " (gouge " << found["gouge_max"] << ", rapid depth " << found["rapid_depth"]
        << ", link depth " << found["link_depth"] << ", left " << found["left_area"]
        << " mm2, cut ratio " << found["cut_ratio_max"] << ", against the direction "
        << found["reversed_max"] << ")";
  }
}

// A rib between two node columns and one on a node column; ribs at 30
// degrees to the grid; islands with reflex corners (plus and C shapes);
// clockwise rings round concave corners (L and T shapes); pins of radius 0.4
// on and between nodes, also with a path base; round islands near the wall;
// strips narrower than a cell left between an outer contour's passes; the
// three-island pocket entered without its drilling point, and the same with
// every contour reversed.
INSTANTIATE_TEST_SUITE_P(Designs, LevellinkerSolid,
                         testing::Values("ribs", "slanted", "reflex", "hooks", "pins", "pins_base",
                                         "near_wall", "strips", "islands", "islands_reversed"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace zmt::ll
