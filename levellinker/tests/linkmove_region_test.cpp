// Link moves against the part's material as the level's contours bound it:
// what the stock grid cannot see (a rib between its nodes, an island's arm
// beside a retract) is not taken as free.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "levellinker/linkmove.h"
#include "levellinker/region.h"
#include "levellinker/runvalues.h"
#include "levellinker/tests/movecheck.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::kCut;
using test::Move;
using test::MoveSink;

// Distance from p to the polygon's sides, negative inside it.
float signed_distance(const std::vector<Point2>& polygon, Point2 p) {
  float d = 1e9f;
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    Point2 q = p;
    int flag = 0;
    d = std::min(d, segment_distance(polygon[j], polygon[i], q, flag));
    const Point2 a = polygon[i], b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
      inside = !inside;
    }
  }
  return inside ? -d : d;
}

TEST(LinkMoveRegion, RetractPastAClockwiseRingsConcaveCornerTurnsAwayFromTheIsland) {
  // An L-shaped island inside a pocket; its ring at the tool radius runs
  // clockwise. The tool ends the ring at (31, 33) going down, 2 before the
  // ring's concave corner (31, 31): straight on, the retract would end 2.5
  // from the island's arm (y = 28), the tool 0.5 into it.
  const std::vector<Point2> island = {{20, 20}, {45, 20}, {45, 28}, {28, 28}, {28, 50}, {20, 50}};
  const Contour ring = test::polygon({{17, 17}, {17, 53}, {31, 53}, {31, 31}, {48, 31}, {48, 17}});
  LevelRegion region;
  int contour = 0;
  ASSERT_EQ(
      region.build(test::level_of({test::polygon({{3, 3}, {97, 3}, {97, 67}, {3, 67}}), ring}),
                   contour),
      RegionSides::bounded);
  test::flat_tool_over_stock(0.0f);
  MoveSink sink;
  WriterState state{31, 33, -5, 0, -1, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  level.region = &region;
  write_link_move(sink.out(), run_values(), state, LinkTarget{{80, 50}, {80, 60}, -5, 2.5f, 0.01f},
                  level);
  const auto moves = sink.moves();
  ASSERT_FALSE(moves.empty());
  for (const Move& m : moves) {
    if (m.z < 0.0f) {
      EXPECT_GE(signed_distance(island, {m.x, m.y}), 3.0f - 0.02f) << m.x << " " << m.y;
    }
  }
}

TEST(LinkMoveRegion, ShortLinkAcrossARibBetweenGridNodesRisesOverIt) {
  // Two pockets parted by a rib from x 40.6 to 41.4, which holds no node of
  // the grid (nodes at whole millimetres); their contours at the tool
  // radius, 6.8 apart across the rib. The grid holds the level's floor
  // everywhere: a link within a diameter is no longer cut straight across
  // the rib, but rises over the part's top (0) by the safety distance.
  LevelRegion region;
  int contour = 0;
  ASSERT_EQ(
      region.build(test::level_of({test::polygon({{7, 7}, {37.6f, 7}, {37.6f, 53}, {7, 53}}),
                                   test::polygon({{44.4f, 7}, {77, 7}, {77, 53}, {44.4f, 53}})}),
                   contour),
      RegionSides::bounded);
  test::flat_tool_over_stock(-5.0f);
  run_values().material_top = 0.0f;
  MoveSink sink;
  WriterState state{37.6f, 30, -5, 0, 1, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  level.region = &region;
  write_link_move(sink.out(), run_values(), state,
                  LinkTarget{{44.4f, 30}, {44.4f, 20}, -5, 1.0f, 0.01f}, level);
  const auto moves = sink.moves();
  ASSERT_FALSE(moves.empty());
  float top = -1e9f;
  for (const Move& m : moves) {
    top = std::max(top, m.z);
    // Nothing at the level's height crosses the rib.
    if (m.z < 0.0f) {
      EXPECT_TRUE(m.x <= 37.6f + 0.02f || m.x >= 44.4f - 0.02f) << m.x << " " << m.z;
    }
  }
  EXPECT_NEAR(top, 2.0f, 1e-3f);
  // Without the region the two are joined by two cutting lines, across the rib.
  MoveSink plain;
  WriterState again{37.6f, 30, -5, 0, 1, 0, 0};
  LinkLevel blind{0, 0, 0, 0};
  write_link_move(plain.out(), run_values(), again,
                  LinkTarget{{44.4f, 30}, {44.4f, 20}, -5, 1.0f, 0.01f}, blind);
  const auto straight = plain.moves();
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight[1].code, kCut);
  EXPECT_NE(moves.back().code, kCut);
}

}  // namespace
}  // namespace zmt::ll
