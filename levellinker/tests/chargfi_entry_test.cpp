// How the level writer enters a contour that cannot carry a ramp: an open
// contour, whose lap does not come back to its start, and a closed ramp with
// no height above its level. Such contours are entered like any other, from
// above their start, and cut once at the level.
#include <gtest/gtest.h>

#include <vector>

#include "levellinker/chargfi.h"
#include "levellinker/linkmove.h"
#include "levellinker/runvalues.h"
#include "levellinker/tests/movecheck.h"
#include "levellinker/tests/runzone.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::expect_move;
using test::Move;
using test::MoveSink;

using test::kBreak;
using test::kCut;
using test::kPlunge;
using test::kRapid;
const WindowBox kBox{0, 100, 0, 100};

struct Line {
  float x, y, z;
  int code;
};

// The written lines without the inner points of the approach curve: every
// plunge line but the first and the last of its run.
std::vector<Move> without_approach_curve(const std::vector<Move>& moves) {
  std::vector<Move> kept;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const bool inner = moves[i].code == kPlunge && i > 0 && moves[i - 1].code == kPlunge &&
                       i + 1 < moves.size() && moves[i + 1].code == kPlunge;
    if (!inner) kept.push_back(moves[i]);
  }
  return kept;
}

void expect_lines(const std::vector<Move>& moves, const std::vector<Line>& lines) {
  ASSERT_EQ(moves.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    expect_move(moves[i], lines[i].x, lines[i].y, lines[i].z, lines[i].code);
  }
}

// The first link of the first level down to a contour starting at (x, y)
// whose first side runs along d, at level -5: lead 2.5, clearance 10,
// safety distance 2.
std::vector<Line> entry_from_above(float x, float y, Point2 d) {
  const float ax = x - 2.5f * d.x, ay = y - 2.5f * d.y;
  return {{99999, 99999, 99999, kBreak},
          {ax, ay, 5, kRapid},
          {ax, ay, -3, kRapid},
          {ax, ay, -2.5f, kPlunge},
          {x, y, -5, kPlunge}};
}

TEST(FirstContourEntry, OpenContourIsEnteredFromAboveItsStartAndCutOnce) {
  test::flat_tool_over_stock(5.0f);
  MoveSink sink;
  LevelHandover handover;
  LevelWriter writer(sink.out(), run_values(), handover, kBox);
  writer.link_level() = LinkLevel{0, 0, 1, 1};
  writer.set_lead_length(2.5f);
  Contour u;
  u.append(test::curve_of({{20, 80}, {20, 30}}));
  u.append(test::curve_of({{20, 30}, {80, 30}}));
  u.append(test::curve_of({{80, 30}, {80, 80}}));
  writer.write_ramp_entry(u, -5, 0.01f, 0, true);
  std::vector<Line> lines = entry_from_above(20, 80, {0, -1});
  for (const Line& l : std::vector<Line>{
           {20, 80, -5, kCut}, {20, 30, -5, kCut}, {80, 30, -5, kCut}, {80, 80, -5, kCut}}) {
    lines.push_back(l);
  }
  expect_lines(without_approach_curve(sink.moves()), lines);
}

TEST(FirstContourEntry, ClosedRampWithoutHeightAboveTheLevelIsNotRamped) {
  for (float level_step : {0.0f, -2.0f}) {
    SCOPED_TRACE(level_step);
    test::flat_tool_over_stock(5.0f);
    run_values().level_step = level_step;
    MoveSink sink;
    LevelHandover handover;
    LevelWriter writer(sink.out(), run_values(), handover, kBox);
    writer.link_level() = LinkLevel{0, 0, 1, 1};
    writer.set_lead_length(2.5f);
    writer.write_ramp_closed(test::square(50, 50, 20, -1), -5, 0.01f);
    std::vector<Line> lines = entry_from_above(30, 30, {1, 0});
    for (const Line& l : std::vector<Line>{{30, 30, -5, kCut},
                                           {70, 30, -5, kCut},
                                           {70, 70, -5, kCut},
                                           {30, 70, -5, kCut},
                                           {30, 30, -5, kCut}}) {
      lines.push_back(l);
    }
    expect_lines(without_approach_curve(sink.moves()), lines);
  }
}

// A U-shaped open contour as the only contour of a level, without a
// drilling point: its ends on the window are extended outward by the radius
// 3, it is entered from above its extended start and cut once at the level;
// nothing crosses the opening of the U.
TEST(FirstContourEntry, OpenContourWithoutDrillingPointIsNotRamped) {
  struct Case {
    const char* points;
    float start_y, end_y;  // of the written contour
    std::vector<Line> cuts;
  };
  const std::vector<Case> cases = {
      {"[[20, 100], [20, 30], [80, 30], [80, 100]]",
       103,
       103,
       {{20, 103, -5, kCut},
        {20, 100, -5, kCut},
        {20, 30, -5, kCut},
        {80, 30, -5, kCut},
        {80, 100, -5, kCut},
        {80, 103, -5, kCut}}},
      {"[[20, 80], [20, 30], [80, 30], [80, 80]]",
       80,
       80,
       {{20, 80, -5, kCut}, {20, 30, -5, kCut}, {80, 30, -5, kCut}, {80, 80, -5, kCut}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    test::Zone zone(
        std::string(R"({"levels": [{"z": -5, "g": 2, "contours": [{"status": 0, "open": )") +
        c.points + "}]}]}");
    ASSERT_EQ(zone.run().status, 0);
    std::vector<Line> lines = entry_from_above(20, c.start_y, {0, -1});
    lines.insert(lines.end(), c.cuts.begin(), c.cuts.end());
    // The final rapid: the lead length past the last point, along the
    // last side, 10 above the stock top 2.
    lines.push_back({80, c.end_y + 2.5f, 12, kRapid});
    expect_lines(without_approach_curve(zone.moves()), lines);
  }
}

}  // namespace
}  // namespace zmt::ll
