#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "levellinker/relie_ct.h"
#include "levellinker/tests/linkcheck.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::curve_of;
using test::expect_continuous;
using test::expect_point;

// Square of half width 5: curve 2 runs from (5, 5) to (-5, 5).
TEST(OpenContourAt, SplitsOrRotatesByTheFraction) {
  const struct {
    float x;
    int count;
    Point2 start;
    Point2 second_start;
  } cases[] = {
      {4.0f, 5, {4, 5}, {-5, 5}},      // a tenth along: split
      {4.97f, 4, {5, 5}, {-5, 5}},     // 0.003: only rotated to start with curve 2
      {-4.96f, 4, {-5, 5}, {-5, -5}},  // 0.996: starts with curve 3
  };
  for (const auto& c : cases) {
    Contour k = test::square(0, 0, 5, -1, 0.2f);
    open_contour_at(k, c.x, 5, 2);
    ASSERT_EQ(k.count(), c.count) << c.x;
    expect_point(first_point(k.front()), c.start);
    expect_point(first_point(k.items()[1]), c.second_start);
    expect_point(last_point(k.back()), c.start);
    expect_continuous(k);
    EXPECT_EQ(k.status(), -1);
    EXPECT_EQ(k.tolerance(), 0.2f);
  }
  Contour k = test::square(0, 0, 5);
  open_contour_at(k, 4, 5, 2);
  // rest of 2, then 3, 0, 1, then the first tenth of 2
  expect_point(first_point(k.items()[2]), {-5, -5});
  expect_point(first_point(k.items()[4]), {5, 5});
  expect_point(last_point(k.items()[4]), {4, 5});
}

TEST(OpenContourAt, OpenedCirclesStartExactlyAtTheOpeningPoint) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(0.0f, 6.28f);
  for (int i = 0; i < 200; ++i) {
    Contour k = test::circle(3, -2, 12);
    const float a = angle(random);
    const Point2 p{3 + 12 * std::cos(a), -2 + 12 * std::sin(a)};
    Point2 n;
    int flag = 0;
    const int index = nearest_point_on_contour(k, p, n, flag);
    ASSERT_GE(index, 0);
    open_contour_at(k, n.x, n.y, index);
    if (k.count() == 5) {  // split: exact ends
      EXPECT_EQ(first_point(k.front()), n);
      EXPECT_EQ(last_point(k.back()), n);
    } else {  // within half a percent of a curve's end: rotated only
      expect_point(first_point(k.front()), n, 0.1f);
    }
    expect_continuous(k, 2e-3f);  // split cubics keep a small kink
  }
}

TEST(OpenContourBetween, StopsTheLapOnTheCurveBefore) {
  // Entry in the middle of curve 0, lap stopping on curve 3 at (-5, -4).
  Contour k = test::square(0, 0, 5);
  open_contour_between(k, 0, -5, -5, -4, 0, 1);
  ASSERT_EQ(k.count(), 4);
  expect_point(first_point(k.front()), {0, -5});
  expect_point(last_point(k.back()), {-5, -4});
  expect_continuous(k);
  // back 0: round the whole contour to a point before the entry.
  Contour same = test::square(0, 0, 5);
  open_contour_between(same, 0, -5, -2, -5, 0, 0);
  ASSERT_EQ(same.count(), 5);
  expect_point(last_point(same.back()), {-2, -5});
  expect_continuous(same);
}

TEST(OpenContourAtLongest, OpensAtTheMiddleOfTheLongestChord) {
  Contour k = test::polygon({{0, 0}, {4, 0}, {4, 10}, {0, 10}});
  open_contour_at_longest(k);  // curve 1, (4, 0)-(4, 10), is the first longest
  ASSERT_EQ(k.count(), 5);
  expect_point(first_point(k.front()), {4, 5});
  expect_point(last_point(k.back()), {4, 5});
}

TEST(ArcFraction, MeasuresAlongTheFlattenedCurve) {
  const Courbe line = curve_of({{0, 0}, {10, 0}});
  EXPECT_FLOAT_EQ(arc_fraction(line, 2.5f, 0), 0.25f);
  EXPECT_FLOAT_EQ(arc_fraction(line, 12, 0), 1.0f);
  EXPECT_EQ(arc_fraction(curve_of({{1, 1}, {1, 1}}), 1, 1), 0.0f);
  // A symmetric arch: its top is half way.
  EXPECT_NEAR(arc_fraction(curve_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 5, 7.5f), 0.5f, 1e-3f);
}

TEST(PointAlong, FromAPointAndFromTheStart) {
  Point2 p, d;
  point_along_from(curve_of({{0, 0}, {10, 0}}), 3, 2, 0, p, d);
  expect_point(p, {5, 0});
  expect_point(d, {1, 0});
  point_along_from(curve_of({{0, 0}, {10, 0}}), 30, 2, 0, p, d);  // held at the end
  expect_point(p, {10, 0});
  point_along_start(curve_of({{0, 0}, {0, 4}}), 5, p, d);  // not longer than d: middle
  expect_point(p, {0, 2});
  expect_point(d, {0, 1});
  point_along_start(curve_of({{0, 0}, {0, 4}}), 3, p, d);
  expect_point(p, {0, 3});
  // A cubic flattened into many points: the vertex before arc length d.
  const Courbe arc = test::circle(0, 0, 10).front();
  point_along_start(arc, 5, p, d);
  const float reached = std::atan2(p.y, p.x) * 10;
  EXPECT_LE(reached, 5.0f);
  EXPECT_GT(reached, 3.0f);
  EXPECT_NEAR(std::hypot(d.x, d.y), 1.0f, 1e-5f);
}

TEST(SkipShortCurves, AdvancesCyclicallyToALongChord) {
  const Contour k = test::polygon({{0, 0}, {1, 0}, {1, 20}, {0, 20}});
  int index = 1;  // (1, 0)-(1, 20) is long, but the search starts after it
  EXPECT_TRUE(skip_short_curves(k, 5, index));
  EXPECT_EQ(index, 3);
  index = 2;
  EXPECT_TRUE(skip_short_curves(k, 5, index));
  EXPECT_EQ(index, 3);
  index = 0;
  EXPECT_FALSE(skip_short_curves(k, 50, index));
  EXPECT_EQ(index, 0);
}

TEST(NearestSearches, ProjectionPointAndChord) {
  const Contour k = test::square(0, 0, 5);
  Point2 n{-1, -1};
  int flag = 9;
  // (-7, -6): projections on the lines of curve 0 (before its start) and of
  // curve 3 (beyond its end, skipped); curve 0's line is 1 away.
  EXPECT_EQ(nearest_projection(k, {-7, -6}, n, flag), 0);
  EXPECT_EQ(flag, -1);
  expect_point(n, {-7, -5});
  // Nothing qualifies: outputs kept.
  Contour one;
  one.append(curve_of({{0, 0}, {1, 0}}));
  n = {42, 42};
  flag = 5;
  EXPECT_EQ(nearest_projection(one, {3, 0}, n, flag), 0);
  EXPECT_EQ(flag, 5);
  EXPECT_EQ(n.x, 42.0f);

  float distance = 0;
  // A point a fifth of a chord before curve 0's start counts as on it.
  EXPECT_EQ(nearest_point_on_contour(one, {-0.2f, 0.0f}, n, flag, distance), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(distance, 0.2f, 1e-6f);
  EXPECT_EQ(nearest_point_on_contour(one, {-0.3f, 0.0f}, n, flag), -1);
  EXPECT_EQ(nearest_point_on_contour(one, {1.1f, 0.0f}, n, flag), -1);
  EXPECT_EQ(nearest_chord_inside(k, {0, -6}, n), 0);
  expect_point(n, {0, -5});
  EXPECT_EQ(nearest_chord_inside(one, {2, 1}, n), -1);
}

}  // namespace
}  // namespace zmt::ll
