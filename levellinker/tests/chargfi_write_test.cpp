#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "levellinker/chargfi.h"
#include "levellinker/linkmove.h"
#include "levellinker/ranger.h"
#include "levellinker/runvalues.h"
#include "levellinker/tests/linkcheck.h"
#include "levellinker/tests/movecheck.h"
#include "levellinker/tests/shapes.h"
#include "stockgeom/zbuffer.h"

namespace zmt::ll {
namespace {

using test::curve_of;
using test::Move;
using test::MoveSink;

using test::kCut;
const WindowBox kBox{0, 100, 0, 100};

Contour open_contour(std::initializer_list<Point2> points, int status) {
  Contour k;
  const Point2* previous = nullptr;
  for (const Point2& p : points) {
    if (previous != nullptr) k.append(curve_of({*previous, p}));
    previous = &p;
  }
  k.set_status(status);
  return k;
}

// Heights of the cutting lines of the passes (the link writes none on the
// first level).
std::set<int> pass_heights(const std::vector<Move>& moves) {
  std::set<int> heights;
  for (const Move& m : moves) {
    if (m.code == kCut) heights.insert(static_cast<int>(std::lround(m.z * 1000)));
  }
  return heights;
}

TEST(SteppedPasses, StepDownFromOneLevelStepAboveToTheLevel) {
  struct Case {
    float level_step, intermediate;
    std::set<int> heights;  // in thousandths, level at -5
  };
  const std::vector<Case> cases = {
      {3, 1, {-3000, -4000, -5000}},
      {3, 2, {-4000, -5000}},  // the steps miss the level: a last pass at it
      {3, 0, {-5000}},
      {1, 3, {-5000}},  // a step larger than the level step never cuts below
      {0, 0, {-5000}},  // no step at all: one pass, no endless loop
      {2, -1, {-5000}}};
  for (const Case& c : cases) {
    test::flat_tool_over_stock(5.0f);
    run_values().level_step = c.level_step;
    run_values().intermediate_step = c.intermediate;
    MoveSink sink;
    LevelHandover handover;
    LevelWriter writer(sink.out(), run_values(), handover, kBox);
    writer.link_level() = LinkLevel{0, 0, 1, 1};
    writer.set_lead_length(2.5f);
    writer.write_stepped_closed(test::square(50, 50, 10, -2), -5, 0.01f);
    EXPECT_EQ(pass_heights(sink.moves()), c.heights) << c.level_step << " " << c.intermediate;
  }
}

TEST(SteppedPasses, OpenContourAlternatesItsDirection) {
  test::flat_tool_over_stock(5.0f);
  run_values().level_step = 3;
  run_values().intermediate_step = 1;
  MoveSink sink;
  LevelHandover handover;
  LevelWriter writer(sink.out(), run_values(), handover, kBox);
  writer.link_level() = LinkLevel{0, 0, 1, 1};
  writer.write_stepped_open(open_contour({{20, 50}, {50, 50}, {50, 80}}, -2), -5, 0.01f);
  // The first cutting point at each height.
  std::vector<Move> starts;
  for (const Move& m : sink.moves()) {
    if (m.code == kCut && (starts.empty() || std::fabs(starts.back().z - m.z) > 1e-3f)) {
      starts.push_back(m);
    }
  }
  ASSERT_EQ(starts.size(), 3u);
  test::expect_move(starts[0], 20, 50, -3, kCut);
  test::expect_move(starts[1], 50, 80, -4, kCut);
  test::expect_move(starts[2], 20, 50, -5, kCut);
}

TEST(RampEntry, StepsDownTheRampWithALapAtEveryIntermediateHeight) {
  test::flat_tool_over_stock(5.0f);
  run_values().level_step = 3;
  run_values().intermediate_step = 1;
  run_values().ramp_angle = 5;
  MoveSink sink;
  LevelHandover handover;
  LevelWriter writer(sink.out(), run_values(), handover, kBox);
  writer.link_level() = LinkLevel{0, 0, 1, 1};
  // A square of side 40 without lead curve: the ramp climbs back from its
  // start at -5 to -2 over 3 / tan(5 x 3.14 / 180) = 34.4 of its last side.
  writer.write_ramp_entry(test::square(50, 50, 20), -5, 0.01f, 0, true);
  const auto moves = sink.moves();
  const float slope = static_cast<float>(std::tan(5.0 * 3.14 / 180.0));
  std::set<int> laps;
  bool before_level = true;
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const Move& a = moves[i - 1];
    const Move& b = moves[i];
    if (b.code != kCut) continue;
    EXPECT_GE(b.z, -5 - 1e-3f);
    EXPECT_LE(b.z, -2 + 1e-3f);
    const float run = std::hypot(b.x - a.x, b.y - a.y);
    if (a.code == kCut && a.z > b.z + 1e-3f && run > 0.1f) {
      EXPECT_NEAR((a.z - b.z) / run, slope, 1e-3f);
    }
    // Corners cut at one height: the laps and the final pass.
    if (std::fabs(b.x - 70) < 1e-3f && std::fabs(b.y - 70) < 1e-3f) {
      laps.insert(static_cast<int>(std::lround(b.z * 1000)));
    }
    before_level = before_level && b.z > -5 + 1e-3f;
  }
  EXPECT_EQ(laps, (std::set<int>{-4000, -3000, -5000}));
  EXPECT_FALSE(before_level);
  // The whole square at the level at the end.
  ASSERT_GE(moves.size(), 5u);
  const Move* tail = &moves[moves.size() - 5];
  const float corners[5][2] = {{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}};
  for (int k = 0; k < 5; ++k) test::expect_move(tail[k], corners[k][0], corners[k][1], -5, kCut);
}

TEST(RampClosed, RampedStretchIsRecutAtTheLevelAndThePassEndsAtTheStart) {
  test::flat_tool_over_stock(5.0f);
  run_values().level_step = 2;
  run_values().ramp_angle = 5;
  MoveSink sink;
  LevelHandover handover;
  LevelWriter writer(sink.out(), run_values(), handover, kBox);
  writer.link_level() = LinkLevel{0, 0, 1, 1};
  writer.set_lead_length(2.5f);
  // A circle: the ramp from 2 above the level reaches it after
  // 2 / tan(5 x 3.14 / 180) = 22.9 along the contour.
  writer.write_ramp_closed(test::circle(50, 50, 20), -5, 0.01f);
  const auto moves = sink.moves();
  ASSERT_FALSE(moves.empty());
  float arc_at_level = -1, travelled = 0;
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const Move& a = moves[i - 1];
    const Move& b = moves[i];
    if (a.code != kCut || b.code != kCut) continue;
    // Every cutting segment follows the circle: no chord across it.
    const float mx = 0.5f * (a.x + b.x) - 50, my = 0.5f * (a.y + b.y) - 50;
    EXPECT_NEAR(std::hypot(mx, my), 20.0f, 0.05f) << i;
    travelled += std::hypot(b.x - a.x, b.y - a.y);
    if (arc_at_level < 0 && b.z <= -5 + 1e-4f) arc_at_level = travelled;
  }
  EXPECT_NEAR(arc_at_level, 2.0f / std::tan(5.0f * 3.14f / 180.0f), 1.5f);
  // Points of the ramped stretch are cut at the level again.
  int recut = 0;
  for (const Move& m : moves) {
    const float a = std::atan2(m.y - 50, m.x - 50);
    if (m.code == kCut && a > 0.3f && a < 0.9f && std::fabs(m.z + 5) < 1e-4f) ++recut;
  }
  EXPECT_GT(recut, 2);
  test::expect_move(moves.back(), 70, 50, -5, kCut);
}

TEST(ContourPass, GapBetweenCurvesIsCrossedByALinkMove) {
  // An open contour rotated to its entry point: its last curve does not
  // start where the one before ends.
  test::flat_tool_over_stock(5.0f);
  Contour rotated;
  rotated.append(curve_of({{15, 20}, {80, 20}}));
  rotated.append(curve_of({{80, 20}, {80, 90}}));
  rotated.append(curve_of({{10, 20}, {15, 20}}));
  MoveSink sink;
  LevelHandover handover{{15, 20, -5, 1, 0, 0, 0}, {}};
  LevelWriter writer(sink.out(), run_values(), handover, kBox);
  writer.link_level() = LinkLevel{0, 0, 0, 0};
  writer.set_lead_length(2.5f);
  writer.write_contour_pass(rotated, -5, 0.01f);
  const auto moves = sink.moves();
  bool end_cut = false, rapid = false;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move& m = moves[i];
    end_cut =
        end_cut || (m.code == kCut && std::fabs(m.x - 80) < 1e-3f && std::fabs(m.y - 90) < 1e-3f);
    rapid = rapid || m.code == -1001;
    if (i > 0 && m.code == kCut && moves[i - 1].code == kCut) {
      // No cutting line jumps from the end of one curve to the start
      // of a curve elsewhere.
      EXPECT_LT(std::hypot(m.x - moves[i - 1].x, m.y - moves[i - 1].y), 71.0f) << i;
    }
  }
  EXPECT_TRUE(end_cut);
  EXPECT_TRUE(rapid);
  test::expect_move(moves.back(), 15, 20, -5, kCut);
}

TEST(ContourHasStock, OnlyStockClearlyAboveTheLevelCounts) {
  struct Case {
    float stock;
    int status;
    bool expected;
  };
  // Level -5, level step 2: stock more than 0.25 above counts.
  const std::vector<Case> cases = {
      {-5, 1, false}, {-4.9f, 1, false}, {-4.5f, 1, true}, {-5, -2, true}, {-6, -1, true}};
  for (const Case& c : cases) {
    test::flat_tool_over_stock(c.stock);
    EXPECT_EQ(contour_has_stock(test::square(50, 50, 10, c.status), 6, -5, 2), c.expected)
        << c.stock << " " << c.status;
  }
}

TEST(ExtendToBox, OpenEndsOnTheWindowSidesReachOutward) {
  Contour both = open_contour({{0, 50}, {50, 50}, {100, 40}}, 0);
  EXPECT_EQ(extend_to_box(kBox, both, 3, 2), 1);
  ASSERT_EQ(both.count(), 4);
  test::expect_point(first_point(both.front()), {-3, 50});
  test::expect_point(last_point(both.front()), {0, 50});
  test::expect_point(first_point(both.back()), {100, 40});
  test::expect_point(last_point(both.back()), {103, 40});

  Contour start_only = open_contour({{50, 100}, {50, 50}, {100, 40}}, 0);
  EXPECT_EQ(extend_to_box(kBox, start_only, 3, 1), 1);
  ASSERT_EQ(start_only.count(), 3);
  test::expect_point(first_point(start_only.front()), {50, 103});

  Contour inside = open_contour({{10, 50}, {50, 50}}, 0);
  EXPECT_EQ(extend_to_box(kBox, inside, 3, 2), 0);
  EXPECT_EQ(inside.count(), 1);
}

TEST(LeadInFromBox, StraightLeadFromTheNearestSideWhereNoPartIs) {
  reset_run_values();
  Contour free_side = open_contour({{10, 3}, {50, 3}}, -1);
  EXPECT_EQ(lead_in_from_box(kBox, free_side, 4), 1);
  test::expect_point(first_point(free_side.front()), {10, -1});

  run_values().part_height_at = [](float, float) { return 0.0f; };
  Contour over_part = open_contour({{10, 3}, {50, 3}}, -1);
  EXPECT_EQ(lead_in_from_box(kBox, over_part, 4), 0);
  EXPECT_EQ(over_part.count(), 1);
}

// A level written at z -5 with a lead length of 2.5 and a drilling point,
// and the position after it.
struct WrittenLevel {
  MoveSink sink;
  LevelHandover handover;
  const WriterState& state = handover.state;
  const float& last_x = handover.link.last_x;
  const float& last_y = handover.link.last_y;
  WrittenLevel(Niveau level, const std::vector<int>& sequence, int first_level) {
    level.set_z(-5);
    handover.link.first_level = first_level;
    LevelWriter writer(sink.out(), run_values(), handover, kBox);
    const int m = static_cast<int>(sequence.size()) - 1;
    writer.write_level(level, m, sequence, 2.5f, 1);
  }
};

TEST(WriteLevel, OpenSpecialPassesLeaveAFinalLeadOfHalfAUnit) {
  test::flat_tool_over_stock(5.0f);
  run_values().level_step = 2;
  // The ordinary contour runs clockwise (round an island): its end on a
  // corner keeps the whole final retract.
  const Contour ring = test::polygon({{45, 25}, {45, 35}, {55, 35}, {55, 25}});
  WrittenLevel w(test::level_of({open_contour({{0, 50}, {100, 50}}, -2), ring}), {0, 1}, 1);
  EXPECT_FLOAT_EQ(w.handover.link.final_lead_length, 0.5f);
  EXPECT_NEAR(w.last_x, w.state.x + 0.5f * w.state.dx, 1e-5f);
  EXPECT_NEAR(w.last_y, w.state.y + 0.5f * w.state.dy, 1e-5f);
  // The special contour was extended by the tool radius through both sides.
  bool left = false, right = false;
  for (const Move& m : w.sink.moves()) {
    left = left || (m.code == kCut && std::fabs(m.x + 3) < 1e-3f);
    right = right || (m.code == kCut && std::fabs(m.x - 103) < 1e-3f);
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
}

TEST(WriteLevel, FinalRetractNeverLeavesTheRegionTheContoursBound) {
  // A square pocket contour, counter-clockwise from its corner (40, 40),
  // ends on that corner going down its left side: a retract on down would
  // leave the pocket. Inside a wider pocket contour it keeps its length.
  for (const bool wider : {false, true}) {
    test::flat_tool_over_stock(5.0f);
    WrittenLevel w(wider ? test::level_of({test::square(50, 50, 10), test::square(50, 50, 20)})
                         : test::level_of({test::square(50, 50, 10)}),
                   {0}, 1);
    const float retract = wider ? 2.5f : 0.0f;
    EXPECT_NEAR(w.state.x, 40, 1e-5f);
    EXPECT_NEAR(w.state.y, 40, 1e-5f);
    EXPECT_NEAR(w.last_x, 40, 1e-5f) << wider;
    EXPECT_NEAR(w.last_y, 40 - retract, 1e-5f) << wider;
    EXPECT_FLOAT_EQ(w.handover.link.final_lead_length, 2.5f);
    EXPECT_FLOAT_EQ(std::min(2.5f, w.handover.link.final_retract), retract);
  }
}

TEST(WriteLevel, OrdinaryContourIsLeftOutOnlyWhenNoStockLiesAboveTheToolTip) {
  struct Case {
    float corner_radius;
    float stock;
    bool written;
  };
  // Level -5, tool radius 6 (wider than the lateral step 5): the level is
  // the height of the corner's centre, the tip a corner radius below it.
  const std::vector<Case> cases = {{0, -5, false},     {0, -4.5f, true},  {6, -5, true},
                                   {6, -10.9f, false}, {6, -10.5f, true}, {1, -5.7f, true},
                                   {1, -5.9f, false}};
  for (const Case& c : cases) {
    test::flat_tool_over_stock(c.stock);
    run_values().tool_radius = 6;
    run_values().corner_radius = c.corner_radius;
    WrittenLevel w(test::level_of({test::square(50, 50, 10)}), {0}, 0);
    EXPECT_EQ(!w.sink.moves().empty(), c.written) << c.corner_radius << " " << c.stock;
  }
}

TEST(ContourPass, LongContoursAreSweptInBatchesSharingTheirEnds) {
  test::flat_tool_over_stock(5.0f);
  // 9998 points crowded near x = 5, then one jump across the batch boundary.
  Courbe curve;
  PointCourbe p;
  for (int i = 0; i < 9998; ++i) {
    p.set(5.0f + 0.0001f * static_cast<float>(i), 50.0f);
    curve.append(p);
  }
  p.set(50.0f, 50.0f);
  curve.append(p);
  p.set(95.0f, 50.0f);
  curve.append(p);
  Contour contour;
  contour.append(curve);
  MoveSink sink;
  LevelHandover handover;
  LevelWriter writer(sink.out(), run_values(), handover, kBox);
  writer.write_contour_pass(contour, -5, 0.01f);
  EXPECT_EQ(sink.moves().size(), 10000u);
  EXPECT_NEAR(geom::zbuf_max_in_disc(72, 50, 0.5f), -5.0f, 1e-3f);
  EXPECT_NEAR(geom::zbuf_max_in_disc(30, 50, 0.5f), -5.0f, 1e-3f);
}

}  // namespace
}  // namespace zmt::ll
