// levellinker on zones of known design, its toolpath replayed by the fixture
// side on a height map of its own (tests/fixtures/llreplay.py): no rapid move
// into stock, no approach into more than the level's own layer, no contour
// left out with stock under it, each contour cut once plus its overlap,
// nothing cut below its level and no move into the part's walls or islands.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "levellinker/tests/runzone.h"

namespace zmt::ll {
namespace {

namespace kit = testkit;

// The replay itself: its height map after single moves of each tool against
// cuts worked out apart from it (the fixture fails the test on a mismatch).
TEST(ReplayFixture, HeightMapAgreesWithCutsWorkedOutApart) {
  kit::fixture("llreplay.py", {"selftest"});
}

struct Design {
  const char* design;
  const char* tool;
  int levels;
};

void PrintTo(const Design& d, std::ostream* out) { *out << d.design << " " << d.tool; }

class LevellinkerReplay : public testing::TestWithParam<Design> {};

TEST_P(LevellinkerReplay, NothingGoesIntoStockOrPartAndEveryContourIsCutOnce) {
  const Design& d = GetParam();
  test::Zone zone(d.design, d.tool);
  const auto run = zone.run();
  ASSERT_EQ(run.status, 0) << run.out;
  auto found = zone.replay();
  EXPECT_EQ(found["levels"], std::to_string(d.levels));
  for (const char* finding : {"rapid_into_stock", "approach_too_deep", "stock_left", "gouges",
                              "below_level", "cut_twice", "cut_partly"}) {
    EXPECT_EQ(found[finding], "0")
        << finding << " (rapid depth " << found["rapid_depth"] << ", stock left "
        << found["stock_left_max"] << ", gouge " << found["gouge_max"] << ", cut ratio "
        << found["cut_ratio_max"] << ")";
  }
}

// Sloped walls (tool radius above the lateral step), nested rings of fine
// polylines, a pocket with islands, the example pocket (offsets that split
// into pieces round its island) and two pockets linked over the wall between
// them at a lateral step below twice the level step, entered from a drilling
// point or down a ramp (a slot's one contour then ends on its corner), with
// flat, ball and bull-nose ends.
INSTANTIATE_TEST_SUITE_P(Designs, LevellinkerReplay,
                         testing::Values(Design{"slopes", "flat", 6}, Design{"slopes", "ball", 6},
                                         Design{"slopes", "bull", 6}, Design{"rings", "flat", 6},
                                         Design{"rings", "ball", 6}, Design{"rings", "bull", 6},
                                         Design{"islands", "flat", 4}, Design{"islands", "ball", 4},
                                         Design{"pocket", "flat", 4}, Design{"twin", "flat", 4},
                                         Design{"twin", "ball", 4}, Design{"twin_ramp", "flat", 4},
                                         Design{"twin_ramp", "bull", 4}),
                         [](const testing::TestParamInfo<Design>& info) {
                           return std::string(info.param.design) + "_" + info.param.tool;
                         });

}  // namespace
}  // namespace zmt::ll
