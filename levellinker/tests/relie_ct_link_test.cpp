#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "levellinker/relie_ct.h"
#include "levellinker/runvalues.h"
#include "levellinker/tests/linkcheck.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::expect_continuous;
using test::expect_point;
using test::square;

Point2 control(const Courbe& c, int i) { return {c.items()[i].x, c.items()[i].y}; }

// Squares of half widths 20, 17 and 14, 3 apart, worked by hand: from the
// outer square's start (-20, -20) the probe (-19, -20) projects before the
// inner curve 0, so L2 lies 3 along it at (-14, -17); L1 lies 3 back from
// (-14, -20) at (-17, -20).
TEST(LinkToNext, SquaresByHand) {
  run_values().tool_radius = 3;
  Contour outer = square(0, 0, 20);
  Contour inner = square(0, 0, 17);
  const Contour third = square(0, 0, 14);
  LinkState state;
  state.current_point = {-20, -20};
  state.entry_point = {-20, -20};
  ASSERT_EQ(link_to_next(outer, inner, 3, state), 1);
  ASSERT_EQ(outer.count(), 6);  // lap, the piece up to L1, the link
  expect_point(last_point(outer.items()[4]), {-17, -20});
  const Courbe& link = outer.back();
  ASSERT_EQ(link.count(), 4);
  expect_point(control(link, 0), {-17, -20});
  expect_point(control(link, 1), {-14.9f, -20});  // tangents 0.7 d
  expect_point(control(link, 2), {-16.1f, -17});
  expect_point(control(link, 3), {-14, -17});
  expect_continuous(outer);
  expect_point(state.current_point, {-13, -17});
  expect_point(state.entry_point, {-14, -17});
  EXPECT_EQ(state.entry_index, 0);
  EXPECT_EQ(state.link_out_index, 0);
  EXPECT_EQ(state.entered_by_link, 1);

  // From (-13, -17) the probe (-12, -17) projects inside the third square's
  // curve 0 at (-12, -14): L2 (-9, -14), L1 (-12, -17). The inner square is
  // opened at its entry (-14, -17), laps and goes on to L1.
  ASSERT_EQ(link_to_next(inner, third, 3, state), 1);
  ASSERT_EQ(inner.count(), 7);
  expect_point(first_point(inner.front()), {-14, -17});
  expect_point(last_point(inner.items()[4]), {-14, -17});
  expect_point(last_point(inner.items()[5]), {-12, -17});
  expect_point(last_point(inner.back()), {-9, -14});
  expect_continuous(inner);
  expect_point(state.entry_point, {-9, -14});
}

TEST(LinkToNext, LapStopsAtALinkOutPointJustBeforeTheEntry) {
  run_values().tool_radius = 3;
  Contour inner = square(0, 0, 17);
  const Contour third = square(0, 0, 14);
  LinkState state;
  state.current_point = {-14, -17};  // L1 comes out at (-13, -17)
  state.entry_point = {-11, -17};
  state.entered_by_link = 1;
  ASSERT_EQ(link_to_next(inner, third, 3, state), 1);
  ASSERT_EQ(inner.count(), 6);  // from the entry once round to L1, the link
  expect_point(first_point(inner.front()), {-11, -17});
  expect_point(last_point(inner.items()[4]), {-13, -17});
  expect_continuous(inner);
}

// A square of half width h round the origin as a fine polyline: each side
// in pieces of 0.5, counter-clockwise from (-h, -h).
Contour fine_square(float h) {
  Contour k;
  const Point2 corners[5] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}};
  for (int side = 0; side < 4; ++side) {
    const Point2 a = corners[side];
    const Point2 b = corners[side + 1];
    const int pieces = static_cast<int>(std::lround(distance_2d(a, b) / 0.5f));
    for (int i = 0; i < pieces; ++i) {
      const float f0 = static_cast<float>(i) / pieces;
      const float f1 = static_cast<float>(i + 1) / pieces;
      k.append(test::curve_of({a + f0 * (b - a), a + f1 * (b - a)}));
    }
  }
  k.set_status(1);
  k.set_tolerance(0.01f);
  k.set_toler(0.01f);
  return k;
}

float chord_lengths(const Contour& k, int from, int to) {
  float length = 0.0f;
  for (int i = from; i < to; ++i) {
    length += distance_2d(first_point(k.items()[i]), last_point(k.items()[i]));
  }
  return length;
}

TEST(LinkToNext, TheLapIsMeasuredAlongFinePolylines) {
  // The inner square of half width 17 in pieces of 0.5, entered by a link
  // at (x, -17); from (-14, -17) the link goes out at L1 (-13, -17), 3
  // before the point nearest L2 (-10, -14) on the square of half width 14.
  struct Case {
    float entry_x;
    bool linked;   // the S-link curve is appended
    Point2 end;    // where the cut ends before the link (or its end)
    float length;  // cut length from the entry
  };
  const std::vector<Case> cases = {// L1 2 before the entry: the lap stops at L1, 8 curves back.
                                   {-11, true, {-13, -17}, 134},
                                   // L1 10 before the entry: no second lap; cut once, left by the
                                   // writer's ordinary link.
                                   {-3, false, {-3, -17}, 136},
                                   // L1 1.5 after the entry: once round and on to L1.
                                   {-14.5f, true, {-13, -17}, 137.5f}};
  for (const Case& c : cases) {
    run_values().tool_radius = 3;
    Contour inner = fine_square(17);
    const Contour third = square(0, 0, 14);
    LinkState state;
    state.current_point = {-14, -17};
    state.link_out_index = 6;  // the piece from (-14, -17) to (-13.5, -17)
    state.entry_point = {c.entry_x, -17};
    state.entry_index = static_cast<int>(std::lround((c.entry_x + 17) / 0.5f));
    state.entered_by_link = 1;
    ASSERT_EQ(link_to_next(inner, third, 3, state), 1) << c.entry_x;
    expect_point(first_point(inner.front()), {c.entry_x, -17});
    const int cut = inner.count() - (c.linked ? 1 : 0);
    expect_point(last_point(inner.items()[cut - 1]), c.end);
    EXPECT_NEAR(chord_lengths(inner, 0, cut), c.length, 1e-3f) << c.entry_x;
    if (c.linked) expect_point(last_point(inner.back()), {-10, -14});
    expect_continuous(inner);
    expect_point(state.entry_point, {-10, -14});
    expect_point(state.current_point, {-9, -14});
    EXPECT_EQ(state.entered_by_link, 1);
  }
}

TEST(LinkToNext, AContourOpenedByTheCallerIsNotCutTwice) {
  // Opened at (-10, -20); the link-out point (-11, -20) lies 1 before it on
  // the last curve: the lap ends there instead of going round again.
  run_values().tool_radius = 3;
  Contour outer = square(0, 0, 20);
  open_contour_at(outer, -10, -20, 0);
  ASSERT_EQ(outer.count(), 5);
  const Contour inner = square(0, 0, 17);
  LinkState state;
  state.current_point = {-12, -20};
  state.link_out_index = 4;
  state.entry_point = {-10, -20};
  ASSERT_EQ(link_to_next(outer, inner, 3, state), 1);
  ASSERT_EQ(outer.count(), 6);
  expect_point(last_point(outer.items()[4]), {-11, -20});
  expect_point(last_point(outer.back()), {-8, -17});
  expect_continuous(outer);
}

TEST(LinkToNext, ConcentricCirclesLinkOneStepApart) {
  run_values().tool_radius = 3;
  Contour outer = test::circle(0, 0, 30);
  const Contour inner = test::circle(0, 0, 27);
  LinkState state;
  state.current_point = {30, 0};
  state.entry_point = {30, 0};
  ASSERT_EQ(link_to_next(outer, inner, 3, state), 1);
  const Courbe& link = outer.back();
  const Point2 l1 = control(link, 0);
  const Point2 l2 = control(link, 3);
  EXPECT_NEAR(std::hypot(l2.x, l2.y), 27.0f, 0.05f);
  EXPECT_NEAR(std::hypot(l1.x, l1.y), 30.0f, 0.05f);
  // L1 lies an arc of 3 before the outer point nearest L2.
  const float a1 = std::atan2(l1.y, l1.x);
  const float a2 = std::atan2(l2.y, l2.x);
  EXPECT_NEAR((a2 - a1) * 30, 3.0f, 0.05f);
  const Point2 t1 = control(link, 1) - l1;
  const Point2 t2 = l2 - control(link, 2);
  EXPECT_NEAR(std::hypot(t1.x, t1.y), 2.1f, 1e-3f);
  EXPECT_NEAR(std::hypot(t2.x, t2.y), 2.1f, 1e-3f);
  expect_continuous(outer, 2e-3f);
  expect_point(first_point(outer.front()), {30, 0});
}

TEST(LinkToNext, NoLinkWhenTheContourIsShorterThanTheStep) {
  Contour tiny = square(0, 0, 0.2f);
  const Contour next = square(0, 0, 0.1f);
  LinkState state;
  state.current_point = {-0.2f, -0.2f};
  state.entry_point = state.current_point;
  EXPECT_EQ(link_to_next(tiny, next, 3, state), 0);
  EXPECT_EQ(tiny.count(), 4);
  expect_point(state.current_point, {-0.1f, -0.1f});
  EXPECT_EQ(state.link_out_index, 0);
}

// Lead-in, exit and transition shapes for a contour starting at (0, 0) in
// direction (1, 0), worked by hand.
TEST(LeadCurves, ShapesByHand) {
  run_values().tool_radius = 3;
  Contour k = test::polygon({{0, 0}, {10, 0}, {10, 10}});
  add_lead_in(k, 2, 0);
  ASSERT_EQ(k.count(), 4);
  const Courbe& curved = k.front();
  EXPECT_EQ(curved.type(), 1);
  expect_point(control(curved, 0), {-2.4f, 2.4f});
  // Q + 1.2 unit((−1.2, 0) − Q) = Q + 1.2 (1, −2) / √5
  expect_point(control(curved, 1), {-2.4f + 1.2f / std::sqrt(5.0f), 2.4f - 2.4f / std::sqrt(5.0f)});
  expect_point(control(curved, 2), {-1.2f, 0});
  expect_point(control(curved, 3), {0, 0});

  Contour s = test::polygon({{0, 0}, {10, 0}, {10, 10}});
  add_lead_in(s, 5, 1);  // no part beside: from 1.2 R on the left
  expect_point(first_point(s.front()), {0, 3.6f});
  EXPECT_EQ(s.front().count(), 2);
  run_values().part_height_at = [](float x, float y) {
    return (x == 0.0f && y == 6.0f) ? 1.0f : -99999.0f;  // the probe at 2 R
  };
  Contour p = test::polygon({{0, 0}, {10, 0}, {10, 10}});
  add_lead_in(p, 5, 2);
  expect_point(first_point(p.front()), {0, 5});

  Contour e = test::polygon({{0, 0}, {10, 0}, {10, 10}});
  add_exit_loop(e, 4);
  const Courbe& loop = e.back();
  expect_point(control(loop, 0), {0, 0});
  expect_point(control(loop, 1), {1, 0});
  expect_point(control(loop, 2), {2, 1});
  expect_point(control(loop, 3), {2, 2});
}

TEST(LeadCurves, TransitionsArePrependedToTheSecondContour) {
  // A starts at (0, 0) along (1, 0) and ends at (0, 0) coming down from
  // (0, 10); B starts at (0, 5) along (0, 1).
  const Contour a = test::polygon({{0, 0}, {10, 0}, {0, 10}});
  const Contour b = test::polygon({{0, 5}, {0, 8}, {-3, 8}});
  Contour b1 = b;
  transition_start_to_start(a, b1, 2);
  const Courbe& t1 = b1.front();
  expect_point(control(t1, 0), {0, 0});
  expect_point(control(t1, 1), {2, 0});
  expect_point(control(t1, 2), {0, 3});
  expect_point(control(t1, 3), {0, 5});
  Contour b2 = b;
  transition_end_to_start(a, b2, 2);
  expect_point(control(b2.front(), 1), {0, -2});  // on along (0, -1)
  Contour b3 = b;
  transition_parallel(a, b3, 2);
  expect_point(control(b3.front(), 1), {0, -1});
  expect_point(control(b3.front(), 2), {0, 4});
  EXPECT_EQ(b3.count(), 4);
}

}  // namespace
}  // namespace zmt::ll
