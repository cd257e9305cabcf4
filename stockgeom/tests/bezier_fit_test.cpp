#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stockgeom/bezier.h"

namespace zmt::geom {
namespace {

TEST(BezierFit, ShortPolylinesGiveStraightSegments) {
  nurbslib_static_init();
  EXPECT_EQ(bezier_fit_polyline({}), 0);
  const std::vector<Vector3> one = {{1, 1, 1}};
  EXPECT_EQ(bezier_fit_polyline(one), 0);
  const std::vector<Vector3> three = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  ASSERT_EQ(bezier_fit_polyline(three), 2);
  EXPECT_EQ(bezier_segment_point_count(0), 2);
  EXPECT_EQ(bezier_segment_points(1)[0], Vector3(1, 0, 0));
  EXPECT_EQ(bezier_segment_points(1)[1], Vector3(1, 1, 0));
  EXPECT_EQ(bezier_segment_point_count(2), 0);
  EXPECT_TRUE(bezier_segment_points(-1).empty());
  std::vector<Vector3> out;
  EXPECT_EQ(bezier_flatten_segment(5, out, 0.01f), -1);
}

// Points sampled evenly from a quarter circle of radius 2 lie within 0.01 of
// one cubic (its error is about 0.004): one segment, whose curve stays on the
// circle within the tolerances.
TEST(BezierFit, SamplesOfAQuarterCircleGiveOneSegment) {
  std::vector<Vector3> points;
  for (int i = 0; i <= 20; ++i) {
    const double a = (M_PI / 2) * i / 20;
    points.emplace_back(float(2 * std::cos(a)), float(2 * std::sin(a)), 1);
  }
  ASSERT_EQ(bezier_fit_polyline(points), 1);
  EXPECT_EQ(bezier_segment_point_count(0), 4);
  std::vector<Vector3> out;
  ASSERT_EQ(bezier_flatten_segment(0, out, 0.001f), 0);
  EXPECT_GT(out.size(), 4u);
  for (const Vector3& p : out) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 0.012);
    EXPECT_NEAR(p.z, 1.0, 1e-4);
  }
  EXPECT_NEAR(out.front().x, 2, 0.01);
  EXPECT_NEAR(out.back().y, 2, 0.01);
}

// A corner cannot be one cubic: the fit splits there, and the segments join
// exactly and cover the polyline from end to end.
TEST(BezierFit, CornersSplitAndSegmentsJoin) {
  std::vector<Vector3> points;
  for (int i = 0; i <= 10; ++i) points.emplace_back(float(i), 0, 0);
  for (int i = 1; i <= 10; ++i) points.emplace_back(10, float(i), 0);
  const int count = bezier_fit_polyline(points);
  ASSERT_GE(count, 2);
  EXPECT_NEAR(bezier_segment_points(0)[0].x, 0, 0.01);
  EXPECT_NEAR(bezier_segment_points(0)[0].y, 0, 0.01);
  for (int i = 1; i < count; ++i) {
    const auto prev = bezier_segment_points(i - 1);
    EXPECT_EQ(bezier_segment_points(i)[0], prev[prev.size() - 1]);
  }
  const auto last = bezier_segment_points(count - 1);
  EXPECT_NEAR(last[last.size() - 1].x, 10, 1e-4);
  EXPECT_NEAR(last[last.size() - 1].y, 10, 1e-4);
  // A looser point and chord tolerance never needs more segments.
  bezier_set_point_tolerance(1.0f);
  bezier_set_chord_tolerance(1.0f);
  EXPECT_LE(bezier_fit_polyline(points), count);
}

TEST(BezierFit, TheTableHoldsAtMost2000Segments) {
  // A zig-zag whose every corner needs its own segment.
  std::vector<Vector3> points;
  for (int i = 0; i < 2 * kBezierTableSize + 10; ++i)
    points.emplace_back(float(i), (i % 2) * 5.0f, 0);
  EXPECT_EQ(bezier_fit_polyline(points), -1);
  EXPECT_EQ(bezier_segment_count(), kBezierTableSize);
}

}  // namespace
}  // namespace zmt::geom
