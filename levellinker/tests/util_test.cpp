/*
 * Checks the geometry helpers against results that can be worked out by hand, mostly from 3-4-5
 * triangles and axis-parallel lines. The two table tests run one fixed segment against points
 * before, inside and beyond it. The helpers overwrite the point they are given, so every call
 * there gets a fresh copy of the case's point. The last test runs its statement in a child
 * process, because the call under test ends the process.
 */
#include <gtest/gtest.h>

#include "levellinker/util.h"

namespace zmt::ll {
namespace {

struct SegmentCase {
  Point2 p;
  float distance;
  Point2 nearest;
  int flag;
  float t;
};

// Segment (0, 0)-(10, 0); distances by Pythagoras.
TEST(SegmentDistance, GivesDistanceNearestPointFlagAndParameter) {
  const SegmentCase cases[] = {
      {{5, 5}, 5, {5, 0}, 0, 0.5f},    {{-3, 4}, 5, {0, 0}, -1, -0.3f},
      {{13, 4}, 5, {10, 0}, 1, 1.3f},  {{0, 2}, 2, {0, 0}, -1, 0.0f},
      {{10, -2}, 2, {10, 0}, 1, 1.0f}, {{2.5f, -1}, 1, {2.5f, 0}, 0, 0.25f},
  };
  for (const SegmentCase& c : cases) {
    Point2 p = c.p;
    // The start value 9 is no expected flag or parameter, so an output that the call leaves unset
    // fails the check.
    int flag = 9;
    float t = 9;
    EXPECT_NEAR(segment_distance_param({0, 0}, {10, 0}, p, flag, t), c.distance, 1e-5);
    EXPECT_NEAR(p.x, c.nearest.x, 1e-5);
    EXPECT_NEAR(p.y, c.nearest.y, 1e-5);
    EXPECT_EQ(flag, c.flag);
    EXPECT_NEAR(t, c.t, 1e-6);
    Point2 q = c.p;
    int flag2 = 9;
    EXPECT_NEAR(segment_distance({0, 0}, {10, 0}, q, flag2), c.distance, 1e-5);
    EXPECT_EQ(flag2, c.flag);
  }
}

TEST(SegmentDistance, ZeroLengthSegmentGivesDistanceToItsPoint) {
  Point2 p{4, 5};
  // Starting at 0 makes the -1 below prove that the flag was written.
  int flag = 0;
  EXPECT_FLOAT_EQ(segment_distance({1, 1}, {1, 1}, p, flag), 5.0f);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(p, (Point2{1, 1}));
}

TEST(LineProjection, ProjectsOntoTheUnclampedLine) {
  const SegmentCase cases[] = {
      {{-3, 4}, 5, {-3, 0}, -1, 0},
      {{13, 4}, 5, {13, 0}, 1, 0},
      {{4, -3}, 3, {4, 0}, 0, 0},
  };
  // The distance still goes to the nearer end: for (13, 4) it is 5, to (10, 0), while the point
  // moves to (13, 0).
  for (const SegmentCase& c : cases) {
    Point2 p = c.p;
    int flag = 9;
    EXPECT_NEAR(line_projection({0, 0}, {10, 0}, p, flag), c.distance, 1e-5);
    EXPECT_NEAR(p.x, c.nearest.x, 1e-5);
    EXPECT_NEAR(p.y, c.nearest.y, 1e-5);
    EXPECT_EQ(flag, c.flag);
  }
}

TEST(Normalize, DividesByTheLengthAndLeavesZeroVectors) {
  float x = 3, y = 4, z = 0;
  EXPECT_FLOAT_EQ(normalize(x, y, z), 5.0f);
  EXPECT_FLOAT_EQ(x, 0.6f);
  EXPECT_FLOAT_EQ(y, 0.8f);
  EXPECT_FLOAT_EQ(z, 0.0f);
  // Dividing a zero vector by its length would give NaN.
  float a = 0, b = 0, c = 0;
  EXPECT_EQ(normalize(a, b, c), 0.0f);
  EXPECT_EQ(a, 0.0f);
}

TEST(Comparisons, FollowTheirThresholds) {
  EXPECT_TRUE(within(3.0f, 1.0f, 2.0f));
  EXPECT_FALSE(within(3.5f, 1.0f, 2.0f));
  EXPECT_TRUE(equal_eps(1.0f, 1.000005f));
  EXPECT_FALSE(equal_eps(1.0f, 1.0001f));
  EXPECT_TRUE(greater_equal_by(5.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(cross_2d(1, 2, 3, 4), 1 * 4 - 3 * 2);
  EXPECT_FLOAT_EQ(distance_3d(0, 0, 0, 2, 3, 6), 7.0f);
}

TEST(Lines, EquationDistanceIntersectionAndParallel) {
  // The line x = 2, through (2, 0) and (2, 5): normal (1, 0), constant -2.
  const Line2 vertical = line_through({2, 0}, {2, 5});
  EXPECT_FLOAT_EQ(vertical.p, 1.0f);
  EXPECT_FLOAT_EQ(vertical.q, 0.0f);
  EXPECT_FLOAT_EQ(vertical.c, -2.0f);
  EXPECT_FLOAT_EQ(distance_to_line(vertical, {7, 3}), 5.0f);
  // Taken right to left, y = 3 has normal (0, 1) and constant -3.
  const Line2 horizontal = line_through({0, 3}, {-4, 3});
  Point2 cut;
  ASSERT_EQ(intersect_lines(vertical, horizontal, cut), 1);
  EXPECT_NEAR(cut.x, 2.0f, 1e-6);
  EXPECT_NEAR(cut.y, 3.0f, 1e-6);
  EXPECT_EQ(intersect_lines(vertical, line_through({5, 0}, {5, 1}), cut), 0);
  // The first candidate x = 3 has both points (4, 0), (5, 0) on one side,
  // so the parallel at distance 1 is taken on the other side: x = 1.
  const Line2 other = parallel_line(vertical, 1.0f, {4, 0}, {5, 0});
  EXPECT_FLOAT_EQ(distance_to_line(other, {1, 9}), 0.0f);
  // Here (0, 0) and (5, 0) lie on either side of x = 3, so the first candidate stands.
  const Line2 first = parallel_line(vertical, 1.0f, {0, 0}, {5, 0});
  EXPECT_FLOAT_EQ(distance_to_line(first, {3, 9}), 0.0f);
}

TEST(LinesDeathTest, CoincidentPointsAreFatal) {
  EXPECT_EXIT(line_through({1, 1}, {1, 1}), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace zmt::ll
