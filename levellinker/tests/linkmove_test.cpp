#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "levellinker/linkmove.h"
#include "levellinker/runvalues.h"
#include "levellinker/tests/movecheck.h"
#include "stockgeom/zbuffer.h"

namespace zmt::ll {
namespace {

using test::expect_move;
using test::Move;
using test::MoveSink;

using test::kBreak;
using test::kCut;
using test::kPlunge;
using test::kRapid;

// A line the link must write, and the code of the lead-curve points allowed
// just before it (0: none).
struct Anchor {
  float x, y, z;
  int code;
  int lead_code = 0;
};

void expect_anchored(const std::vector<Move>& moves, const std::vector<Anchor>& anchors) {
  std::size_t i = 0;
  for (const Anchor& a : anchors) {
    while (i < moves.size() && a.lead_code != 0 && moves[i].code == a.lead_code &&
           !(std::fabs(moves[i].x - a.x) < 0.0015f && std::fabs(moves[i].y - a.y) < 0.0015f &&
             std::fabs(moves[i].z - a.z) < 0.0015f)) {
      ++i;
    }
    ASSERT_LT(i, moves.size()) << "missing " << a.x << " " << a.y << " " << a.z;
    expect_move(moves[i], a.x, a.y, a.z, a.code);
    ++i;
  }
  EXPECT_EQ(i, moves.size()) << "lines after the last expected one";
}

LinkTarget target_at(Point2 start, Point2 second, float z, float lead = 2.5f) {
  return LinkTarget{start, second, z, lead, 0.01f};
}

TEST(TrimLinkSegment, CutsTheEndsOnlyWhenTheRestIsLongEnough) {
  struct Case {
    float x2, t, m;
    int result;
    float ax, bx;
  };
  // Segment from (0, 0) to (x2, 0): trimmed when x2 - 2t > 2m.
  const std::vector<Case> cases = {
      {20, 3, 3, 1, 3, 17}, {12, 3, 3, 0, 0, 0}, {12.5f, 3, 3, 1, 3, 9.5f}, {10, 2, 0, 1, 2, 8}};
  for (const Case& c : cases) {
    Point2 a{-1, -1}, b{-1, -1};
    EXPECT_EQ(trim_link_segment(0, 0, c.x2, 0, c.t, c.m, a, b), c.result) << c.x2;
    if (c.result == 1) {
      EXPECT_FLOAT_EQ(a.x, c.ax);
      EXPECT_FLOAT_EQ(b.x, c.bx);
      EXPECT_FLOAT_EQ(a.y, 0.0f);
    }
  }
}

TEST(WriteLeadMove, EachKindRunsBetweenItsEndsWithItsCode) {
  struct Case {
    int kind;
    int code;
    float x0, z0, x1, z1;  // the ends the inner points lie between
  };
  // At (10, 0, 5), size 2, horizontal direction (1, 0), hop direction (1, 0).
  const std::vector<Case> cases = {{kLeadApproach, kPlunge, 8, 7, 10, 5},
                                   {kLeadRetract, kCut, 10, 5, 12, 7},
                                   {kLeadHopUp, kRapid, 10, 3, 12, 5},
                                   {kLeadHopDown, kRapid, 8, 5, 10, 3}};
  for (const Case& c : cases) {
    MoveSink sink;
    write_lead_move(sink.out(), 10, 0, 5, 2, 1, 0, 1, 0, c.kind, 0.01f);
    const auto moves = sink.moves();
    ASSERT_GE(moves.size(), 2u) << c.kind;
    for (const Move& m : moves) {
      EXPECT_EQ(m.code, c.code);
      EXPECT_GT(m.x, c.x0 - 1e-3f);
      EXPECT_LT(m.x, c.x1 + 1e-3f);
      EXPECT_GT(m.z, std::min(c.z0, c.z1) - 1e-3f);
      EXPECT_LT(m.z, std::max(c.z0, c.z1) + 1e-3f);
      EXPECT_FLOAT_EQ(m.y, 0.0f);
    }
    // The inner points go from one end towards the other, never back.
    for (std::size_t i = 1; i < moves.size(); ++i) {
      EXPECT_GE(moves[i].x, moves[i - 1].x - 1e-4f);
      if (c.z1 > c.z0) {
        EXPECT_GE(moves[i].z, moves[i - 1].z - 1e-4f);
      } else {
        EXPECT_LE(moves[i].z, moves[i - 1].z + 1e-4f);
      }
    }
  }
}

TEST(WriteLinkMove, FirstLinkOfTheFirstLevelComesDownFromTheClearance) {
  test::flat_tool_over_stock(2.0f);
  MoveSink sink;
  WriterState state;
  LinkLevel level{0, 0, 1, 1};
  write_link_move(sink.out(), run_values(), state, target_at({0, 0}, {20, 0}, -5), level);
  // Rapids above the approach start 2.5 before the start, plunge to 2.5
  // above the level, the approach curve, and the start at the level.
  expect_anchored(sink.moves(), {{99999, 99999, 99999, kBreak},
                                 {-2.5f, 0, 5, kRapid},
                                 {-2.5f, 0, -3, kRapid},
                                 {-2.5f, 0, -2.5f, kPlunge},
                                 {0, 0, -5, kPlunge, kPlunge}});
  EXPECT_EQ(level.first_move, 0);
}

TEST(WriteLinkMove, NothingWhenTheContourStartsWhereTheToolIs) {
  test::flat_tool_over_stock(0.0f);
  MoveSink sink;
  WriterState state{12, 10, -5, 1, 0, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  write_link_move(sink.out(), run_values(), state, target_at({12.005f, 10}, {20, 10}, -5), level);
  EXPECT_TRUE(sink.moves().empty());
}

TEST(WriteLinkMove, ContourWithinADiameterIsJoinedByTwoCuttingLines) {
  test::flat_tool_over_stock(0.0f);
  MoveSink sink;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  write_link_move(sink.out(), run_values(), state, target_at({14, 10}, {14, 20}, -5), level);
  expect_anchored(sink.moves(), {{10, 10, -5, kCut}, {14, 10, -5, kCut}});
}

TEST(WriteLinkMove, StockCutToTheLevelLetsAFarLinkCutDirectly) {
  // The stock already stands at the level: one level step above it the
  // link height is the stock plus a step, so the way counts as free.
  test::flat_tool_over_stock(-5.0f);
  MoveSink sink;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  write_link_move(sink.out(), run_values(), state, target_at({40, 10}, {40, 20}, -5), level);
  expect_anchored(sink.moves(), {{10, 10, -5, kCut}, {40, 10, -5, kCut}});
}

// A lifted link from (10, 10) going along +x to a contour starting at
// (40, 10) going along +y, over stock at `stock` (H = stock + level step 2);
// the approach of `size` (the lead length unless shortened).
std::vector<Anchor> lifted_anchors(float height, float hop, float lead = 2.5f, float size = -1.0f,
                                   float stock = 0.0f) {
  if (size < 0.0f) size = lead;
  // The rapid down onto the approach start stops on the stock when that
  // lies above a lead length over the level, and a plunge goes on down.
  const float stop = std::max(stock, -5 + lead);
  const Point2 retract{10 + lead, 10};
  const Point2 approach{40, 10 - size};
  const Point2 j = unit(approach - retract);
  const Point2 up = retract + hop * j;
  const Point2 down = approach - hop * j;
  std::vector<Anchor> anchors = {
      {retract.x, retract.y, -5 + lead, kRapid, kCut},  {retract.x, retract.y, height, kRapid},
      {up.x, up.y, height + hop, kRapid, kRapid},       {down.x, down.y, height + hop, kRapid},
      {approach.x, approach.y, height, kRapid, kRapid}, {approach.x, approach.y, stop, kRapid}};
  if (stop > -5 + lead) anchors.push_back({approach.x, approach.y, -5 + lead, kPlunge});
  // A shortened approach goes on down to its own size.
  if (size < lead) anchors.push_back({approach.x, approach.y, -5 + size, kPlunge});
  anchors.push_back({40, 10, -5, kPlunge, kPlunge});
  return anchors;
}

TEST(WriteLinkMove, LinkOverStockRisesHopsAndComesDown) {
  test::flat_tool_over_stock(0.0f);
  run_values().hop_height = 4.0f;
  MoveSink sink;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  write_link_move(sink.out(), run_values(), state, target_at({40, 10}, {40, 20}, -5), level);
  expect_anchored(sink.moves(), lifted_anchors(2.0f, 4.0f));
  // The transit passes above the stock; the descent onto the start carves it.
  EXPECT_NEAR(geom::zbuf_max_in_disc(25, 10, 1), 0.0f, 1e-3f);
  EXPECT_NEAR(geom::zbuf_max_in_disc(40, 10, 0.5f), -5.0f, 1e-3f);
}

TEST(WriteLinkMove, RapidDownOntoTheApproachStopsOnTheStockLeftThere) {
  // Stock below a lead length over the level (-2.5) leaves the descent as
  // it is; stock above it stops the rapid on it, and a plunge goes on.
  for (const float stock : {-3.5f, -1.0f, 0.0f}) {
    test::flat_tool_over_stock(stock);
    MoveSink sink;
    WriterState state{10, 10, -5, 1, 0, 0, 0};
    LinkLevel level{0, 0, 0, 0};
    write_link_move(sink.out(), run_values(), state, target_at({40, 10}, {40, 20}, -5), level);
    expect_anchored(sink.moves(), lifted_anchors(stock + 2.0f, 0.0f, 2.5f, -1.0f, stock));
  }
}

TEST(ToolRestHeight, EachToolRestsOnTheStockUnderItsOwnShape) {
  struct Case {
    float corner;
    float dx;        // distance of the one raised cell from the tool axis
    float material;  // height above which stock is not material
    float expected;
  };
  // Tool radius 3 over a grid at -10 whose cell (60, 50) is raised to 0:
  // the ball (corner 3) meets a point at distance d sqrt(9 - d^2) above its
  // lowest point, the bull nose (corner 1) beyond its flat of radius 2.
  const std::vector<Case> cases = {
      {0, 0, 10, 0},                    // flat end, under the axis
      {0, 3, 10, 0},                    // flat end, at the rim
      {0, 4, 10, -10},                  // beyond the rim
      {3, 0, 10, 3},                    // ball, under its centre
      {3, 2, 10, std::sqrt(5.0f)},      // ball, on its round
      {3, 3, 10, 0},                    // ball, at its equator
      {1, 1, 10, 1},                    // bull nose, on its flat
      {1, 2.5f, 10, std::sqrt(0.75f)},  // bull nose, on its round
      {0, 0, -4, -4},                   // stock above the material's top
  };
  for (const Case& c : cases) {
    test::flat_tool_over_stock(-10.0f);
    run_values().corner_radius = c.corner;
    geom::zbuf_raise_cell(60, 50, 0);
    EXPECT_NEAR(tool_rest_height(run_values(), {60 - c.dx, 50}, c.material), c.expected, 1e-5f)
        << c.corner << " " << c.dx << " " << c.material;
  }
  // Far off the grid nothing lies under the tool.
  EXPECT_LT(tool_rest_height(run_values(), {500, 500}, 10), -90000.0f);
}

// A contour of the level made of one straight piece.
FlatContour piece(Point2 a, Point2 b) { return FlatContour{{a, b}}; }

TEST(ApproachSize, ShortenedToTheFirstContourCrossedBehindTheStart) {
  struct Case {
    std::vector<FlatContour> contours;
    float expected;
  };
  // A contour starting at (40, 10) along +y, lead length 2.5: the approach
  // would start at (40, 7.5).
  const std::vector<Case> cases = {
      {{}, 2.5f},
      {{piece({30, 9}, {50, 9})}, 1.0f},                           // crossed 1 behind
      {{piece({30, 9}, {50, 9}), piece({30, 8}, {50, 8})}, 1.0f},  // the first crossing
      {{piece({30, 6}, {50, 6})}, 2.5f},                           // beyond the approach
      {{piece({30, 9}, {39, 9})}, 2.5f},                           // passes beside it
      {{FlatContour{{{30, 10}, {40, 10}, {50, 10}}}}, 2.5f},       // through the start only
      {{piece({40, 12}, {40, 4})}, 2.5f},                          // along the approach
      {{piece({30, 7.5f}, {50, 7.5f})}, 2.5f}};                    // at its very start
  for (const Case& c : cases) {
    LinkLevel level{0, 0, 0, 0, &c.contours};
    EXPECT_NEAR(approach_size(level, {40, 10}, {0, 1}, 2.5f), c.expected, 1e-5f)
        << c.contours.size() << " " << c.expected;
  }
  LinkLevel untested{0, 0, 0, 0};
  EXPECT_FLOAT_EQ(approach_size(untested, {40, 10}, {0, 1}, 2.5f), 2.5f);
}

// The square (0, 0)-(20, 20) run counter-clockwise round the region inside it.
FlatContour bounding_square() {
  return FlatContour{{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, true};
}

TEST(RetractSize, ShortenedWhereTheRetractWouldLeaveTheRegionOfTheLevel) {
  struct Case {
    Point2 p, w;
    std::vector<FlatContour> contours;
    float expected;
  };
  const FlatContour square = bounding_square();
  const FlatContour wider{{{-10, -10}, {30, -10}, {30, 30}, {-10, 30}}, true};
  // Lead length 2.5.
  const std::vector<Case> cases = {
      {{0, 0}, {0, -1}, {square}, 0},            // off a convex corner: not at all
      {{0, 10}, {0, -1}, {square}, 2.5f},        // along a side
      {{10, 10}, {1, 0}, {square}, 2.5f},        // inside
      {{19.5f, 10}, {1, 0}, {square}, 0.5f},     // to where it leaves the region
      {{0, 0}, {0, -1}, {square, wider}, 2.5f},  // into the region of another contour
      {{-5, 10}, {-1, 0}, {square}, 2.5f},       // from beyond the region already
      {{0, 0}, {0, -1}, {FlatContour{square.points, false}}, 2.5f},  // bounds no region
      {{0, 0}, {0, -1}, {}, 2.5f}};
  for (const Case& c : cases) {
    LinkLevel level{0, 0, 0, 0, &c.contours};
    EXPECT_NEAR(retract_size(level, c.p, c.w, 2.5f), c.expected, 1e-5f)
        << c.p.x << " " << c.p.y << " " << c.contours.size();
  }
  LinkLevel untested{0, 0, 0, 0};
  EXPECT_FLOAT_EQ(retract_size(untested, {0, 0}, {0, -1}, 2.5f), 2.5f);
}

TEST(WriteLinkMove, RetractOffAConvexCornerOfTheRegionRisesStraightUp) {
  // The tool ends a pocket contour on its corner (0, 0), going down its
  // left side: instead of a retract on down, a rise at the corner to a lead
  // length above the level, then the lifted link as before.
  const std::vector<FlatContour> pocket = {bounding_square()};
  test::flat_tool_over_stock(0.0f);
  MoveSink sink;
  WriterState state{0, 0, -5, 0, -1, 0, 0};
  LinkLevel level{0, 0, 0, 0, &pocket};
  write_link_move(sink.out(), run_values(), state, target_at({30, 10}, {30, 20}, -5), level);
  const auto moves = sink.moves();
  ASSERT_FALSE(moves.empty());
  expect_move(moves[0], 0, 0, -2.5f, kRapid);
  EXPECT_NEAR(moves[1].x, 0, 1e-5f);
  EXPECT_NEAR(moves[1].y, 0, 1e-5f);
  EXPECT_EQ(moves[1].code, kRapid);
  for (const Move& m : moves) EXPECT_GE(m.y, 0 - 1e-4f) << m.x << " " << m.z;
}

TEST(WriteLinkMove, ApproachNeverStartsBeyondAContourOfTheLevel) {
  // A contour of the level runs along y = 9, 1 behind the contour start
  // (40, 10): the approach starts on it instead of 2.5 behind the start.
  const std::vector<FlatContour> wall = {piece({0, 9}, {100, 9})};
  test::flat_tool_over_stock(0.0f);
  MoveSink lifted;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{0, 0, 0, 0, &wall};
  write_link_move(lifted.out(), run_values(), state, target_at({40, 10}, {40, 20}, -5), level);
  expect_anchored(lifted.moves(), lifted_anchors(2.0f, 0.0f, 2.5f, 1.0f));

  test::flat_tool_over_stock(2.0f);
  MoveSink first;
  WriterState start;
  LinkLevel first_level{0, 0, 1, 1, &wall};
  write_link_move(first.out(), run_values(), start, target_at({40, 10}, {40, 20}, -5), first_level);
  expect_anchored(first.moves(), {{99999, 99999, 99999, kBreak},
                                  {40, 9, 5, kRapid},
                                  {40, 9, -3, kRapid},
                                  {40, 9, -2.5f, kPlunge},
                                  {40, 9, -4, kPlunge},
                                  {40, 10, -5, kPlunge, kPlunge}});
}

TEST(WriteLinkMove, HopIsLimitedToHalfTheFreeStretchAndNeverNegative) {
  struct Case {
    float hop, lead, expected_top;
  };
  // Distance 30: free stretch 30 - 2 x lead. Over stock at 0 the link
  // height is 2, unless the retract already rises above it (lead 16:
  // -5 + 16, plus a level step).
  const std::vector<Case> cases = {{20, 2.5f, 2 + 12.5f}, {4, 2.5f, 2 + 4}, {4, 16, 13 + 0}};
  for (const Case& c : cases) {
    test::flat_tool_over_stock(0.0f);
    run_values().hop_height = c.hop;
    MoveSink sink;
    WriterState state{10, 10, -5, 1, 0, 0, 0};
    LinkLevel level{0, 0, 0, 0};
    write_link_move(sink.out(), run_values(), state, target_at({40, 10}, {40, 20}, -5, c.lead),
                    level);
    float top = -1e9f;
    for (const Move& m : sink.moves()) {
      if (m.code == kRapid) top = std::max(top, m.z);
    }
    EXPECT_NEAR(top, c.expected_top, 2e-3f) << c.hop << " " << c.lead;
  }
}

TEST(WriteLinkMove, NegativeHopHeightGivesNoHopBelowTheLinkHeight) {
  // A hop height below 0 would put the transit under the safe height H = 2:
  // the link crosses at H itself, as with no hop.
  test::flat_tool_over_stock(0.0f);
  run_values().hop_height = -3.0f;
  MoveSink sink;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  write_link_move(sink.out(), run_values(), state, target_at({40, 10}, {40, 20}, -5), level);
  expect_anchored(sink.moves(), lifted_anchors(2.0f, 0.0f));
}

TEST(WriteLinkMove, PartAboveTheLinkLiftsItToThePartPlusTheSafetyDistance) {
  test::flat_tool_over_stock(0.0f);
  run_values().path_profile_max = [](float, float, float, float) { return 40.0f; };
  MoveSink sink;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{0, 0, 0, 0};
  write_link_move(sink.out(), run_values(), state, target_at({40, 10}, {40, 20}, -5), level);
  expect_anchored(sink.moves(), lifted_anchors(42.0f, 0.0f));
}

TEST(WriteLinkMove, FirstLevelLinksIgnoreThePlaceholderHeight) {
  // On the first level no stock height is known yet; a level one step
  // below 0 must not make the placeholder look like stock one step above.
  test::flat_tool_over_stock(5.0f);
  MoveSink sink;
  WriterState state{10, 10, -2, 1, 0, 0, 0};
  LinkLevel level{0, 0, 1, 0};
  write_link_move(sink.out(), run_values(), state, target_at({40, 10}, {40, 20}, -2), level);
  const auto moves = sink.moves();
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().code, kPlunge);
  // Lifted to za + e + level step: -2 + 2.5 + 2.
  float top = -1e9f;
  for (const Move& m : moves) top = std::max(top, m.z);
  EXPECT_NEAR(top, 2.5f, 2e-3f);
}

TEST(WriteLinkMove, FirstLinkOfALaterLevelNearThePreviousEndGoesStraightDown) {
  test::flat_tool_over_stock(0.0f);
  MoveSink sink;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{12, 10, 0, 1};
  write_link_move(sink.out(), run_values(), state, target_at({12, 12}, {20, 12}, -7), level);
  // The previous end is too near for a trimmed link: the link starts from
  // the level height itself.
  expect_anchored(sink.moves(), {{99999, 99999, 99999, kBreak}, {12, 12, -7, kCut}});
  EXPECT_EQ(level.first_move, 0);
}

TEST(WriteLinkMove, FirstLinkOfALaterLevelFarAwayRetractsWithThePreviousLead) {
  test::flat_tool_over_stock(0.0f);
  MoveSink sink;
  WriterState state{10, 10, -5, 1, 0, 0, 0};
  LinkLevel level{10.5f, 10, 0, 1};
  level.final_lead_length = 0.5f;
  write_link_move(sink.out(), run_values(), state, target_at({60, 60}, {60, 70}, -7), level);
  // H: stock 0 + level step 2 = 2, above za + 0.5. The rapid down stops on
  // the stock, and the plunge goes on to a lead length above the level.
  expect_anchored(sink.moves(), {{10.5f, 10, 2, kRapid, kCut},
                                 {99999, 99999, 99999, kBreak},
                                 {60, 57.5f, 2, kRapid},
                                 {60, 57.5f, 0, kRapid},
                                 {60, 57.5f, -4.5f, kPlunge},
                                 {60, 60, -7, kPlunge, kPlunge}});
}

}  // namespace
}  // namespace zmt::ll
