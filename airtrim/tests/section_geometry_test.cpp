// Point, distance and plane-line routines of the section library.
#include <gtest/gtest.h>

#include <cmath>

#include "airtrim/section.h"

namespace zmt::air {
namespace {

TEST(InterpolatePoint, EndsAndMiddleInSinglePrecision) {
  Point a{1.0f, -2.0f, 3.0f}, b{5.0f, 2.0f, -1.0f};
  struct Case {
    float t;
    Point expected;
  } cases[] = {{0.0f, a}, {1.0f, b}, {0.25f, {2.0f, -1.0f, 2.0f}}, {0.5f, {3.0f, 0.0f, 1.0f}}};
  for (const Case& c : cases) {
    Point p = interpolate_point(a, b, c.t);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.t;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.t;
    EXPECT_FLOAT_EQ(p.z, c.expected.z) << c.t;
  }
}

TEST(Distances, PlanIgnoresZAnd3DDoesNot) {
  Point a{0.0f, 0.0f, 0.0f}, b{3.0f, 4.0f, 12.0f};
  EXPECT_FLOAT_EQ(plan_distance2(a, b), 25.0f);
  EXPECT_FLOAT_EQ(plan_distance(a, b), 5.0f);
  EXPECT_FLOAT_EQ(distance2(a, b), 169.0f);
  EXPECT_FLOAT_EQ(distance(a, b), 13.0f);
}

TEST(SegmentDistance, FootClampedToTheEnds) {
  Point a{0.0f, 0.0f, 0.0f}, b{10.0f, 0.0f, 0.0f};
  struct Case {
    Point p;
    float d3, plan;
  } cases[] = {
      {{5.0f, 2.0f, 1.0f}, 5.0f, 4.0f},     // foot inside
      {{-3.0f, 4.0f, 0.0f}, 25.0f, 25.0f},  // before A
      {{13.0f, 0.0f, 4.0f}, 25.0f, 9.0f},   // beyond B
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(squared_segment_distance(a, b, c.p), c.d3);
    EXPECT_FLOAT_EQ(squared_plan_segment_distance(a, b, c.p), c.plan);
  }
  // A segment shorter than 1e-3 counts as its end B.
  Point tiny{0.0005f, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(squared_plan_segment_distance(a, tiny, Point{0.0005f, 1.0f, 0.0f}), 1.0f);
}

TEST(Nearest, SegmentPointAndPair) {
  PointArray line{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  Nearest s = nearest_segment(line, 3, Point{12.0f, 5.0f, 0.0f});
  EXPECT_EQ(s.index, 2);
  EXPECT_FLOAT_EQ(s.distance2, 4.0f);
  Nearest p = nearest_point(line, 3, Point{9.0f, 1.0f, 0.0f});
  EXPECT_EQ(p.index, 2);
  EXPECT_FLOAT_EQ(p.distance2, 2.0f);
  PointArray other{{20, 20, 0}, {11, 11, 0}};
  Nearest pair = nearest_pair(line, 3, other, 2);
  EXPECT_EQ(pair.index, 3);
  EXPECT_EQ(pair.other, 2);
  EXPECT_FLOAT_EQ(pair.distance2, 2.0f);
  EXPECT_EQ(nearest_point(line, 0, Point{}).index, 0);  // nothing computed
  EXPECT_FLOAT_EQ(nearest_point(line, 0, Point{}).distance2, 99999.0f);
}

TEST(PointLists, LengthsRangesAndCopies) {
  PointArray line{{0, 0, 1}, {3, 4, 5}, {3, 4, -2}, {6, 8, -2}};
  EXPECT_FLOAT_EQ(polyline_length(line, 4), std::sqrt(41.0f) + 7.0f + 5.0f);
  std::vector<float> lengths = cumulative_plan_lengths(line, 4);
  EXPECT_EQ(lengths, (std::vector<float>{0.0f, 5.0f, 5.0f, 10.0f}));
  float lowest = 0, highest = 0;
  z_range(line, 2, 4, lowest, highest);
  EXPECT_FLOAT_EQ(lowest, -2.0f);
  EXPECT_FLOAT_EQ(highest, 5.0f);
  PointArray copy;
  append_points(line, 3, 1, copy);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_FLOAT_EQ(copy[0].z, -2.0f);
  EXPECT_FLOAT_EQ(copy[2].z, 1.0f);
}

TEST(PointLists, RemoveClosePointsComparesWithTheLastKept) {
  // Gaps |dx|+|dy|+|dz| to the last kept point: 0.008 (dropped), then 0.012
  // from the first point (kept), then 2.988 (kept).
  PointArray line{{0, 0, 0}, {0.004f, 0.004f, 0}, {0.006f, 0.006f, 0}, {1, 1, 1}};
  int n = 4;
  remove_close_points(line, n);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(line[1].x, 0.006f);
  EXPECT_FLOAT_EQ(line[2].x, 1.0f);
}

TEST(TurningAngle, SignedSumInDegrees) {
  // A left turn of 90 degrees then a right turn of 90 degrees.
  PointArray zigzag{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
  EXPECT_NEAR(turning_angle(zigzag, 4), 0.0f, 1e-3f);
  PointArray square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  // Three left turns of pi/2, converted with pi taken as 3.1416.
  EXPECT_NEAR(turning_angle(square, 5), 3.0f * 1.5707963f * 180.0f / 3.1416f, 1e-3f);
}

TEST(PlaneLines, NormalAndCrossings) {
  float nx = 0, ny = 0;
  ASSERT_TRUE(plane_normal(0.0f, 2.0f, nx, ny));
  EXPECT_FLOAT_EQ(nx, 1.0f);
  EXPECT_FLOAT_EQ(ny, 0.0f);
  EXPECT_FALSE(plane_normal(0.0f, 0.0f, nx, ny));

  float t = 0, u = 0;
  Point at;
  Point a1{0, 0, 0}, a2{10, 0, 0};
  EXPECT_EQ(intersect_segments(a1, a2, {5, -5, 0}, {5, 5, 0}, t, u, at), Crossing::found);
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FLOAT_EQ(u, 0.5f);
  EXPECT_FLOAT_EQ(at.x, 5.0f);
  EXPECT_EQ(intersect_segments(a1, a2, {0, 1, 0}, {10, 1, 0}, t, u, at), Crossing::parallel);
  EXPECT_EQ(intersect_segments(a1, a2, {12, -5, 0}, {12, 5, 0}, t, u, at), Crossing::none);
  // A crossing at the start of the second segment survives the shift along
  // that segment's normal (towards +x) only when the first segment goes on.
  EXPECT_EQ(intersect_segments(a1, a2, {5, 0, 0}, {5, 5, 0}, t, u, at), Crossing::found);
  EXPECT_EQ(intersect_segments(a1, {5, 0, 0}, {5, 0, 0}, {5, 5, 0}, t, u, at), Crossing::none);
}

TEST(SectionFileName, ThirdTextOnlyWhenNotBlank) {
  EXPECT_EQ(section_file_name("dir", "sec", 12, ".res"), "dir/sec12.res");
  EXPECT_EQ(section_file_name("dir", "sec", 3, "   "), "dir/sec3");
}

}  // namespace
}  // namespace zmt::air
