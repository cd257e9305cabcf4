// The per-sample decision and the relinking: the escape directions, the
// choice among free ones, and scripts of samples on a small flat stock with
// the moves each writes, worked out by hand from the stock heights.
#include "airtrim/relink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "airtrim/htable.h"
#include "airtrim/toolprofile.h"
#include "stockgeom/zbuffer.h"
#include "tests/support/testkit.h"

namespace zmt::air {

bool operator==(const Move& a, const Move& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.code == b.code;
}
void PrintTo(const Move& m, std::ostream* os) {
  *os << m.x << " " << m.y << " " << m.z << " " << m.code;
}

namespace {

TEST(EscapeDirections, TenDegreesApartAtThreeFromThePoint) {
  const std::vector<EscapeProbe> d = direction_table(escape_directions);
  ASSERT_EQ(d.size(), 36u);
  EXPECT_NEAR(d[35].dx, 3, 1e-5);  // direction 36 along +X
  EXPECT_NEAR(d[35].dy, 0, 1e-4);
  EXPECT_NEAR(d[8].dx, 0, 1e-4);  // direction 9 along +Y
  EXPECT_NEAR(d[8].dy, 3, 1e-5);
  EXPECT_NEAR(d[17].dx, -3, 1e-5);
  for (const EscapeProbe& p : d) EXPECT_NEAR(std::hypot(p.dx, p.dy), 3, 1e-5);
  // pi is taken as 3.1416: direction 18 lies 2.2e-5 below the axis.
  EXPECT_NEAR(d[17].dy, -3 * std::sin(3.1416 - M_PI), 1e-6);
  EXPECT_EQ(direction_table(1000).size(), static_cast<std::size_t>(escape_table_limit));
}

std::vector<bool> free_directions(std::vector<std::pair<int, int>> runs) {
  std::vector<bool> free(36, false);
  for (auto [a, b] : runs) {
    for (int i = a; i <= b; ++i) free[static_cast<std::size_t>(i - 1)] = true;
  }
  return free;
}

TEST(EscapeDirections, TheMiddleOfTheFirstLongestFreeRunWins) {
  struct Case {
    std::vector<std::pair<int, int>> runs;
    int middle;
  };
  const Case cases[] = {
      {{}, 0},
      {{{3, 7}, {20, 30}}, 25},
      {{{1, 4}, {33, 36}}, 2},  // two runs of 3, no wrapping from 36 to 1
      {{{17, 17}}, 17},
      {{{5, 6}, {10, 11}}, 5},
      {{{1, 36}}, 18},
  };
  for (const Case& c : cases) EXPECT_EQ(widest_free_run(free_directions(c.runs)), c.middle);
}

// A flat end of radius 5 over a flat stock at 0 on the box 0..40 x 0..40
// (cells 0.5 apart, the margin 20 wide at -30), with the run's four profiles
// for a grid step of 0.5 and no allowance.
class RelinkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(geom::zbuf_create(0.5f, 0, 40, 0, 40, 20, -30), 0);
    geom::zbuf_fill(0);
    float shift = 0;
    const auto add = [&shift](float offset) {
      const OffsetTool t = offset_radii(0, 5, offset);
      shift = t.shift;
      return zbuf_add_tool(t.corner, t.radius);
    };
    setup_.cut = add(-0.5f);
    setup_.cut_shift = shift;
    setup_.clear = add(3.0f);
    setup_.air = add(0.0f);
    setup_.air_shift = shift;
    setup_.escape = add(0.0f);
    int32_t status = 0;
    htable_create(10000, 1000, status);
  }
  void TearDown() override {
    htable_destroy();
    reset_profiles();
    geom::zbuf_reset();
  }
  Trimmer trimmer() {
    return Trimmer(setup_, [this](float x, float y, float z, std::int32_t code) {
      written_.push_back({x, y, z, code});
    });
  }

  TrimSetup setup_{5, 0, 2.6f, 4, 12};
  std::vector<Move> written_;
  testkit::ScratchDir dir_;
};

TEST_F(RelinkTest, AirIsDroppedAndTheFirstKeptPointComesFromTheSafeHeight) {
  Trimmer t = trimmer();
  EXPECT_EQ(t.handle_point({-6, 20, -1}), PointResult::dropped);  // the disc reaches x = -1 only
  EXPECT_EQ(t.handle_point({20, 20, 0}), PointResult::dropped);   // on the stock, not in it
  EXPECT_TRUE(written_.empty());
  EXPECT_FALSE(t.started());
  // At the edge: the clear profile (a torus of corner 3) finds the stock 3 down.
  EXPECT_EQ(t.handle_point({-4, 20, -0.4f}), PointResult::kept);
  EXPECT_EQ(written_,
            (std::vector<Move>{{-4, 20, 12, -1001}, {-4, 20, 3, -1001}, {-4, 20, -0.4f, -1003}}));
  EXPECT_TRUE(t.started());
  EXPECT_EQ(t.updates(), 1);
  EXPECT_EQ(t.last_kept().x, -4.0f);
}

TEST_F(RelinkTest, ASampleBelowTheStockNearItsAxisIsACollision) {
  Trimmer t = trimmer();
  // The disc of 5 - 2.6 - 1 and a step about the point holds stock at 0: the
  // tool's height with the cut shift, -2 + 0.5, lies 1.5 below it.
  EXPECT_EQ(t.handle_point({20, 20, -2}), PointResult::collision);
  EXPECT_FLOAT_EQ(t.collision().depth, -1.5f);
  EXPECT_EQ(t.collision().at.z, -2.0f);
  EXPECT_TRUE(written_.empty());
  // Within the grid step of the cut shift the tool may stand below the stock.
  EXPECT_EQ(t.handle_point({20, 20, -0.45f}), PointResult::kept);
}

TEST_F(RelinkTest, TheEarlierPointRoutineHasNoCollisionTest) {
  Trimmer t = trimmer();
  EXPECT_EQ(t.handle_point_without_collision_test({20, 20, -2}), PointResult::kept);
  EXPECT_EQ(written_,
            (std::vector<Move>{{20, 20, 12, -1001}, {20, 20, 3, -1001}, {20, 20, -2, -1003}}));
  EXPECT_EQ(t.handle_point_without_collision_test({-6, 20, -1}), PointResult::dropped);
  EXPECT_EQ(t.updates(), 1);
}

TEST_F(RelinkTest, NoFreeDirectionRisesAtTheLastPoint) {
  setup_.sampling = 5;  // the collision disc is then empty
  Trimmer t = trimmer();
  ASSERT_EQ(t.handle_point({20, 20, -1}), PointResult::kept);
  written_.clear();
  Point e;
  // Every probe 3 away sees uncut stock at 0 within 4.5: 0 - 0.5 > -1 + 0.1.
  EXPECT_EQ(t.escape_direction({22, 20, -1}, e), Escape::none_free);
  for (const EscapeProbe& p : t.probes()) EXPECT_FLOAT_EQ(p.z, -0.5f);
  ASSERT_EQ(t.handle_point({22, 20, -1}), PointResult::kept);
  // The link at the stock (0) + the safety distance 4, down to the clear
  // height 0 + 3, then the cut.
  EXPECT_EQ(written_,
            (std::vector<Move>{
                {20, 20, 4, -1001}, {22, 20, 4, -1001}, {22, 20, 3, -1001}, {22, 20, -1, -1003}}));
  EXPECT_EQ(t.updates(), 2);
}

TEST_F(RelinkTest, ASampleStraightBelowTheLastPointIsLinkedAndCut) {
  Trimmer t = trimmer();
  ASSERT_EQ(t.handle_point({20, 20, -0.4f}), PointResult::kept);
  written_.clear();
  Point e;
  EXPECT_EQ(t.escape_direction({20, 20, -0.45f}, e), Escape::same_place);
  ASSERT_EQ(t.handle_point({20, 20, -0.45f}), PointResult::kept);
  EXPECT_EQ(
      written_,
      (std::vector<Move>{
          {20, 20, 4, -1001}, {20, 20, 4, -1001}, {20, 20, 3, -1001}, {20, 20, -0.45f, -1003}}));
  EXPECT_EQ(t.updates(), 2);
}

TEST_F(RelinkTest, AllFreeDirectionsRiseAtTheLastPointOverTheCutStock) {
  Trimmer t = trimmer();
  // The stock 0.5 down out to 8 from the point: every probe (3 away, 4.5
  // wide) finds -0.5 - 0.5 <= -1 + 0.1.
  zbuf_cut(20, 20, -0.5f, zbuf_add_tool(0, 8));
  ASSERT_EQ(t.handle_point({20, 20, -1}), PointResult::kept);
  written_.clear();
  Point e;
  EXPECT_EQ(t.escape_direction({21, 20, -1}, e), Escape::all_free);
  EXPECT_EQ(e.x, 20.0f);
  ASSERT_EQ(t.handle_point({21, 20, -1}), PointResult::kept);
  // The link query, 9.5 about the segment, reaches the stock at 0 beyond 8.
  EXPECT_EQ(written_[0], (Move{20, 20, 4, -1001}));
  EXPECT_EQ(written_[1], (Move{21, 20, 4, -1001}));
  EXPECT_EQ(written_.back(), (Move{21, 20, -1, -1003}));
}

TEST_F(RelinkTest, TheToolWhereItStandsReachingStockLeavesNoDirectionFree) {
  Trimmer t = trimmer();
  // At the stock's left edge, cut 1 deep: the cut (4.5 wide) reaches x 1.5,
  // the tool itself x 2: every move starts against the stock, though the
  // probes towards -X see only the margin.
  ASSERT_EQ(t.handle_point({-3, 20, -1}), PointResult::kept);
  Point e;
  EXPECT_EQ(t.escape_direction({-1, 20, -1}, e), Escape::none_free);
  EXPECT_EQ(e.x, -3.0f);
  for (const EscapeProbe& p : t.probes()) EXPECT_FLOAT_EQ(p.z, -0.5f);
  EXPECT_LE(zbuf_stock_under_tool(-6, 20, setup_.escape) + setup_.cut_shift, -0.9f);
}

TEST_F(RelinkTest, SomeFreeDirectionsLeaveSidewaysTowardsTheMiddleOfTheWidest) {
  // The stock cut 0.5 deep up to x 21, a pin 10 high at (12.5, 25), the
  // tool at (14, 20.1): the tool meets the uncut stock from probes 2.5 and
  // more towards +X (directions 33 to 36 and 1 to 3), the pin from probes
  // within 5 of it (4 to 17), and moving along direction 18 (to (11, 20.1))
  // the pin 4.9 beside its path, though 5.1 from both its ends.
  const geom::ZBuffer& grid = geom::zbuf_grid();
  for (float y = grid.y0; y < 61; y += 0.5f) {
    for (float x = grid.x0; x <= 21; x += 0.5f) geom::zbuf_lower_cell(x, y, -0.5f);
  }
  geom::zbuf_raise_cell(12.5f, 25, 10);
  Trimmer t = trimmer();
  ASSERT_EQ(t.handle_point({14, 20.1f, -1}), PointResult::kept);
  written_.clear();
  Point e;
  ASSERT_EQ(t.escape_direction({16, 20.1f, -1}, e), Escape::some_free);
  const std::vector<EscapeProbe>& p = t.probes();
  const float limit = -1 + 0.1f;
  EXPECT_LE(
      zbuf_stock_under_tool(14 + p[17].dx, 20.1f + p[17].dy, setup_.escape) + setup_.cut_shift,
      limit);
  EXPECT_FLOAT_EQ(p[17].z, 9.5f);  // the pin with the cut shift
  for (int k = 19; k <= 32; ++k) EXPECT_LE(p[k - 1].z, limit) << k;
  for (int k : {1, 3, 4, 17, 33, 36}) EXPECT_GT(p[k - 1].z, limit) << k;
  // The middle of 19 to 32: direction 25, 250 degrees.
  EXPECT_NEAR(e.x, 14 + 3 * std::cos(250 * 3.1416 / 180), 1e-4);
  EXPECT_NEAR(e.y, 20.1 + 3 * std::sin(250 * 3.1416 / 180), 1e-4);
  // The escape is a cut that rises 2 at once when the link runs higher
  // (over the pin).
  ASSERT_EQ(t.handle_point({16, 20.1f, -1}), PointResult::kept);
  ASSERT_EQ(written_.size(), 5u);
  EXPECT_EQ(written_[0], (Move{e.x, e.y, 1, -1003}));
  EXPECT_EQ(written_[1], (Move{e.x, e.y, 14, -1001}));
  EXPECT_EQ(written_[2], (Move{16, 20.1f, 14, -1001}));
  EXPECT_EQ(written_[3].code, -1001);
  EXPECT_EQ(written_[4], (Move{16, 20.1f, -1, -1003}));
}

TEST_F(RelinkTest, ASampleMetBeforeIsHandledOnce) {
  Trimmer t = trimmer();
  EXPECT_TRUE(is_new_point({20, 20, -0.4f}));
  EXPECT_FALSE(is_new_point({20.0005f, 20, -0.4f}));
  EXPECT_EQ(t.visit_points({{10, 10, -0.4f}, {10, 10.0004f, -0.4f}, {12, 10, -0.4f}}),
            PointResult::kept);
  EXPECT_EQ(t.updates(), 2);
}

TEST_F(RelinkTest, APieceEndIsSharedByTheNextPieceAndVisitedOnce) {
  Trimmer t = trimmer();
  Level level;
  level.points = {{10, 20, 5}, {10, 20, -0.4f}, {14, 20, -0.4f}, {18, 20, -0.4f}, {18, 20, 5}};
  level.codes = {-1001, -1002, -1003, -1002, -1001};
  PointArray samples;
  // Pieces 2..3 and 3..4, each 4 long: samples 10, 12, 14 and 14, 16, 18.
  EXPECT_EQ(process_level(level, t, samples), LevelStatus::done);
  EXPECT_EQ(t.updates(), 5);
  EXPECT_EQ(t.last_kept().x, 18.0f);
}

TEST_F(RelinkTest, TheToolStandsAtEveryCornerOnceThroughThePointTable) {
  struct Case {
    float y, corner_x;
    std::int32_t updates;
  };
  // Along 10 -> corner -> 5 up at the sampling step 2.6: the corner at 15
  // is also where a step falls (samples 10, 12.5, 15, 17.5 and 20 along the
  // path), the corner at 16 is not (10, 12.2, 14.4 and 16.6, 18.8 beyond it).
  const Case cases[] = {{8, 15, 5}, {26, 16, 7}};
  Trimmer t = trimmer();
  std::int32_t before = 0;
  for (const Case& c : cases) {
    Level level;
    level.points = {
        {10, c.y, 5}, {10, c.y, -0.4f}, {c.corner_x, c.y, -0.4f}, {c.corner_x, c.y + 5, -0.4f}};
    level.codes = {-1001, -1002, -1003, -1003};
    PointArray samples;
    EXPECT_EQ(process_level(level, t, samples), LevelStatus::done);
    EXPECT_EQ(t.updates() - before, c.updates) << c.corner_x;
    before = t.updates();
    EXPECT_TRUE(std::any_of(written_.begin(), written_.end(), [&c](const Move& m) {
      return m.x == c.corner_x && m.y == c.y && m.code == -1003;
    })) << c.corner_x;
  }
}

TEST_F(RelinkTest, TheStockIsCutAtEveryPointOfAToolpathFile) {
  const std::string path = dir_ / "cut.res";
  testkit::fixture("zonefix.py", {"res", path, "5", "0", "10,10,-1,-1001",
                                  "RAW:  99999.00  99999.00  99999.00 -1004", "30,30,-2,-1003"});
  EXPECT_EQ(cut_stock_along_toolpath(setup_, path), 0);
  // The cut profile (a flat end of 4.5) at the points' heights less the cut shift.
  EXPECT_FLOAT_EQ(geom::zbuf_max_in_disc(10, 10, 3.5f), -0.5f);
  EXPECT_FLOAT_EQ(geom::zbuf_max_in_disc(30, 30, 3.5f), -1.5f);
  EXPECT_FLOAT_EQ(geom::zbuf_max_in_disc(20, 20, 1), 0);
  EXPECT_EQ(cut_stock_along_toolpath(setup_, dir_ / "none.res"), -1);
  testkit::fixture("zonefix.py", {"res", path, "5", "0", "RAW:  1.0 2.0"});
  EXPECT_EQ(cut_stock_along_toolpath(setup_, path), -1);
  std::ofstream(dir_ / "empty.res").close();
  EXPECT_EQ(cut_stock_along_toolpath(setup_, dir_ / "empty.res"), -1);
}

TEST_F(RelinkTest, ACollisionStopsTheLevel) {
  Trimmer t = trimmer();
  Level level;
  level.points = {{10, 20, 5}, {10, 20, -3}, {14, 20, -3}};
  level.codes = {-1001, -1002, -1003};
  PointArray samples;
  EXPECT_EQ(process_level(level, t, samples), LevelStatus::collision);
  EXPECT_EQ(t.collision().at.x, 10.0f);
}

}  // namespace
}  // namespace zmt::air
