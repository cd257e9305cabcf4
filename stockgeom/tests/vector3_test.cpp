/*
 * Exercises the 3D vector type and the free geometry functions around it on inputs whose answers
 * can be worked by hand. Simple operations are called directly, while normalising, closest points
 * and line-plane intersection run through small tables of inputs and expected results. Functions
 * that can meet degenerate input also have their return code or sentinel value checked. The tests
 * share one piece of state, the length tolerance, which the last test changes and then restores.
 */
#include "stockgeom/vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zmt::geom {
namespace {

// The bound applies to each component separately. Near 5 adjacent floats are about 5e-7 apart, so
// the default leaves only about two steps and the larger circle case passes 1e-5 instead.
void expect_near(const Vector3& actual, const Vector3& expected, float eps = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

TEST(Vector3, ConstructionForms) {
  expect_near(Vector3(), {0, 0, 0});
  expect_near(Vector3(2.5f), {2.5f, 2.5f, 2.5f});
  Vector3 v(1, 2, 3);
  float x, y, z;
  v.get(x, y, z);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 2.0f);
  EXPECT_EQ(z, 3.0f);
  v.set(4, 5, 6);
  expect_near(v, {4, 5, 6});
}

struct NormaliseCase {
  Vector3 input;
  Vector3 expected;
  float length;
};

// The length returned is the one before division, even when the vector is left alone. The in-place
// method, the copying method and the free function must agree on every row, including the zero
// vector.
TEST(Vector3, NormaliseDividesOnlyAboveTheTolerance) {
  const NormaliseCase cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}, 5.0f},
      {{0.0005f, 0, 0}, {0.0005f, 0, 0}, 0.0005f},
      {{0, 0, 0}, {0, 0, 0}, 0.0f},
      {{0.001f, 0, 0}, {0.001f, 0, 0}, 0.001f},  // at the tolerance: unchanged
      {{0, -2, 0}, {0, -1, 0}, 2.0f},
  };
  for (const auto& c : cases) {
    Vector3 v = c.input;
    EXPECT_FLOAT_EQ(v.normalize(), c.length);
    expect_near(v, c.expected);
    expect_near(c.input.normalized(), c.expected);
    expect_near(unit_vector(c.input), c.expected);
  }
}

TEST(Vector3, ArithmeticAndProducts) {
  const Vector3 a(1, 2, 3);
  const Vector3 b(-4, 5, 0.5f);
  expect_near(a + b, {-3, 7, 3.5f});
  expect_near(a - b, {5, -3, 2.5f});
  expect_near(2.0f * a, {2, 4, 6});
  expect_near(a / 2.0f, {0.5f, 1, 1.5f});
  EXPECT_FLOAT_EQ(dot(a, b), -4 + 10 + 1.5f);
  expect_near(cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  // a x b by the determinant, worked by hand.
  expect_near(cross(a, b), {2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4});
  Vector3 c = a;
  c += b;
  c -= a;
  c /= 0.5f;
  // The chain reduces to (a + b - a) / 0.5 = 2b, which is (-8, 10, 1).
  expect_near(c, 2.0f * b);
  EXPECT_FLOAT_EQ(length(Vector3(2, 3, 6)), 7.0f);
  EXPECT_FLOAT_EQ(squared_length(Vector3(2, 3, 6)), 49.0f);
  EXPECT_FLOAT_EQ(distance(a, Vector3(1, 2, 8)), 5.0f);
  EXPECT_FLOAT_EQ(a.squared_distance({1, 5, 7}), 25.0f);
  expect_near(unit_direction({1, 1, 1}, {1, 1, -3}), {0, 0, -1});
  // The order of the points sets the sign: (0,2,0) x (2,0,0) = (0,0,-4), so this clockwise
  // triangle faces down.
  expect_near(unit_normal({0, 0, 0}, {0, 2, 0}, {2, 0, 0}), {0, 0, -1});
}

// The result is 0 when the foot of the perpendicular is used, 1 for the first end and 2 for the
// second.
struct ClosestCase {
  Vector3 p;
  Vector3 expected;
  int result;
};

// In the last row t = 2.001 / 2 = 1.0005, and the foot is not clamped, so the point returned lies
// slightly past the end.
TEST(Vector3, ClosestPointOfASegment) {
  const ClosestCase cases[] = {
      {{1, 5, 0}, {1, 0, 0}, 0},
      {{-1, 0, 0}, {0, 0, 0}, 1},
      {{3, 0, 0}, {2, 0, 0}, 2},
      {{2.001f, 1, 0}, {2.001f, 0, 0}, 0},  // t within 1 + tol stays inside
  };
  for (const auto& c : cases) {
    Vector3 out;
    EXPECT_EQ(c.p.closest_point_on_segment({0, 0, 0}, {2, 0, 0}, out), c.result);
    expect_near(out, c.expected);
  }
  Vector3 out;
  // A zero-length segment has no direction to project on, so its first end is the answer.
  EXPECT_EQ(Vector3(5, 5, 5).closest_point_on_segment({1, 1, 1}, {1, 1, 1}, out), 1);
  expect_near(out, {1, 1, 1});
}

TEST(Vector3, SegmentLineAndPlaneMeasures) {
  const Vector3 p(1, 1, 0);
  EXPECT_TRUE(p.is_on_segment({0, 0, 0}, {2, 2, 0}));
  EXPECT_FALSE(p.is_on_segment({0, 0, 0}, {0.5f, 0.5f, 0}));
  EXPECT_TRUE(p.is_on_line({0, 0, 0}, {0.5f, 0.5f, 0}));
  EXPECT_TRUE(p.is_on_segment({1, 1, 0}, {1, 1, 0}));  // degenerate segment at P

  EXPECT_FLOAT_EQ(Vector3(0, 3, 0).squared_distance_to_line({0, 0, 0}, {5, 0, 0}), 9.0f);
  // Two equal points define no line; -1 marks that, since a real squared distance cannot be
  // negative.
  EXPECT_FLOAT_EQ(Vector3(0, 3, 0).squared_distance_to_line({1, 1, 1}, {1, 1, 1}), -1.0f);
  EXPECT_TRUE(Vector3(7, 7, 7).is_on_line({1, 1, 1}, {1, 1, 1}));  // degenerate line
  // Beyond an end the distance is taken to that end: 3 along and 4 across give 25 on both sides,
  // while between the ends only the 4 across counts.
  EXPECT_FLOAT_EQ(Vector3(-3, 4, 0).squared_distance_to_segment({0, 0, 0}, {2, 0, 0}), 25.0f);
  EXPECT_FLOAT_EQ(Vector3(5, 4, 0).squared_distance_to_segment({0, 0, 0}, {2, 0, 0}), 25.0f);
  EXPECT_FLOAT_EQ(Vector3(1, 4, 0).squared_distance_to_segment({0, 0, 0}, {2, 0, 0}), 16.0f);

  const Vector3 a(0, 0, 1), b(1, 0, 1), c(0, 1, 1);
  // The three points span the plane z = 1, so the height is 4 - 1 = 3. Repeating a point leaves no
  // normal and gives -1.
  EXPECT_FLOAT_EQ(Vector3(5, 5, 4).squared_distance_to_plane(a, b, c), 9.0f);
  EXPECT_FLOAT_EQ(Vector3(5, 5, 4).squared_distance_to_plane(a, a, c), -1.0f);
  EXPECT_TRUE(Vector3(3, -2, 1).is_on_plane(a, b, c));
  EXPECT_TRUE(is_on_plane(a, b, c, {3, -2, 1}));
  EXPECT_FALSE(is_on_plane(a, b, c, {3, -2, 1.01f}));

  Vector3 out;
  EXPECT_EQ(Vector3(2, 3, 9).project_onto_plane(a, b, c, out), 0);
  expect_near(out, {2, 3, 1});
  EXPECT_EQ(Vector3(2, 3, 9).project_onto_plane(a, b, b, out), -1);
  // The line is not limited to its two points: the foot at z = 9 lies well past z = 2.
  EXPECT_EQ(Vector3(2, 3, 9).project_onto_line({0, 0, 0}, {0, 0, 2}, out), 0);
  expect_near(out, {0, 0, 9});
  EXPECT_EQ(Vector3(2, 3, 9).project_onto_line({1, 0, 0}, {1, 0, 0}, out), -1);
}

TEST(Vector3, ParallelCoincidentCollinear) {
  // Opposite directions count as parallel.
  EXPECT_TRUE(is_parallel({1, 0, 0}, {-3, 0, 0}));
  EXPECT_FALSE(is_parallel({1, 0, 0}, {1, 0.01f, 0}));
  EXPECT_TRUE(Vector3(0, 2, 0).is_parallel({0, 5, 0}));
  EXPECT_TRUE(is_coincident({1, 1, 1}, {1.0005f, 1, 1}));
  EXPECT_FALSE(is_coincident({1, 1, 1}, {1.002f, 1, 1}));
  EXPECT_TRUE(Vector3(1, 1, 1).is_coincident({1, 1, 1}));
  EXPECT_TRUE(is_collinear({0, 0, 0}, {1, 1, 0}, {3, 3, 0}));
  EXPECT_TRUE(is_collinear({0, 0, 0}, {0, 0, 0}, {3, 1, 0}));  // A = B
  EXPECT_FALSE(is_collinear({0, 0, 0}, {1, 1, 0}, {3, 2, 0}));
}

// The result is 1 for a single crossing, 0 for none and 2 when the line lies in the plane. The
// point is compared only for 1, so the other rows leave it empty.
struct IntersectionCase {
  Vector3 p0, v;
  int result;
  Vector3 point;
};

TEST(Vector3, LineAgainstPlane) {
  // Plane z = 2 through (0, 0, 2) with normal (0, 0, 4).
  const IntersectionCase cases[] = {
      {{1, 1, 0}, {0, 0, 1}, 1, {1, 1, 2}},
      {{0, 0, 5}, {1, 0, -1}, 1, {3, 0, 2}},
      {{0, 0, 5}, {1, 0, 0}, 0, {}},  // parallel, off the plane
      {{0, 0, 2}, {1, 1, 0}, 2, {}},  // in the plane
  };
  // The normal need not have unit length, as its scale cancels: in the second row t = (4 * -3) /
  // (4 * -1) = 3, giving (3, 0, 2).
  for (const auto& c : cases) {
    Vector3 out;
    EXPECT_EQ(intersect_line_plane(c.p0, c.v, {0, 0, 2}, {0, 0, 4}, out), c.result);
    if (c.result == 1) expect_near(out, c.point);
  }
  Vector3 out;
  EXPECT_EQ(intersect_line_plane({0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}, out), -1);
}

TEST(Vector3, CircleThroughThreePoints) {
  float radius = 0;
  Vector3 centre, normal;
  // The right angle is at the first point, so the centre is the midpoint of the other two. ASSERT
  // stops the test here because the outputs mean nothing after a failure.
  ASSERT_EQ(circle_through_points({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, radius, centre, normal), 0);
  EXPECT_NEAR(radius, std::sqrt(2.0f), 1e-6f);
  expect_near(centre, {1, 1, 0});
  expect_near(normal, {0, 0, 1});
  ASSERT_EQ(circle_through_points({5, 0, 3}, {0, 5, 3}, {-5, 0, 3}, radius, centre, normal), 0);
  EXPECT_NEAR(radius, 5.0f, 1e-5f);
  expect_near(centre, {0, 0, 3}, 1e-5f);
  EXPECT_EQ(circle_through_points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, radius, centre, normal), -1);
}

TEST(Vector3, AreaAndTripleProduct) {
  EXPECT_FLOAT_EQ(triangle_area({0, 0, 0}, {4, 0, 0}, {0, 3, 0}), 6.0f);
  // The parallelepiped of (4,0,0), (0,3,0), (0,0,2) has volume 24.
  EXPECT_FLOAT_EQ(half_triple_product({0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 2}), 12.0f);
  // The sign tells on which side of the first three points the fourth lies.
  EXPECT_FLOAT_EQ(half_triple_product({0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, -2}), -12.0f);
}

// The tolerance outlives this test, so it must be reset before other tests in the same process
// run. The checks in between are EXPECT, which lets a failure still reach the reset.
TEST(Vector3, ToleranceIsSetWithItsSquare) {
  EXPECT_FLOAT_EQ(length_tolerance(), 0.001f);
  EXPECT_EQ(squared_length_tolerance(), 0.001f * 0.001f);
  set_length_tolerance(0.5f);
  EXPECT_EQ(length_tolerance(), 0.5f);
  EXPECT_EQ(squared_length_tolerance(), 0.25f);
  Vector3 v(0.3f, 0.4f, 0);  // length 0.5: no longer normalised
  EXPECT_FLOAT_EQ(v.normalize(), 0.5f);
  expect_near(v, {0.3f, 0.4f, 0});
  reset_length_tolerance();
  EXPECT_FLOAT_EQ(length_tolerance(), 0.001f);
}

}  // namespace
}  // namespace zmt::geom
