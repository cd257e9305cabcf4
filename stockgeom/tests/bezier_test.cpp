/*
 * Checks Bezier flattening, splitting and conversion against references computed inside the tests.
 * Exact curve positions come from a double-precision Bernstein sum, which the flattening, split
 * and power-basis tests compare with the single-precision results. A second reference, a plain
 * recursive halving in float, fixes the flattened points bit for bit. The tests build their own
 * inputs and share no state, so their order does not matter.
 */
#include "stockgeom/bezier.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace zmt::geom {
namespace {

struct P {
  double x, y, z;
};

// Independent evaluation of a Bezier polygon by the Bernstein polynomials.
P bernstein(std::span<const Vector3> c, double u) {
  // The degree comes from the span's length, so a caller must pass exactly n + 1 points. A longer
  // polygon would be evaluated as a curve of higher degree.
  const int n = static_cast<int>(c.size()) - 1;
  P p{0, 0, 0};
  for (int i = 0; i <= n; ++i) {
    double binom = 1;
    // Builds the binomial coefficient step by step: for n = 3, i = 2 it goes 1, 3, then 3 * 2 / 2
    // = 3.
    for (int k = 1; k <= i; ++k) binom = binom * (n - k + 1) / k;
    const double w = binom * std::pow(u, i) * std::pow(1 - u, n - i);
    p.x += w * c[i].x;
    p.y += w * c[i].y;
    p.z += w * c[i].z;
  }
  return p;
}

void expect_at(const Vector3& v, const P& p, double eps) {
  EXPECT_NEAR(v.x, p.x, eps);
  EXPECT_NEAR(v.y, p.y, eps);
  EXPECT_NEAR(v.z, p.z, eps);
}

TEST(BezierFlatten, QuarterLoopHalvesFourLevelsDeep) {
  const std::vector<Vector3> c = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  std::vector<Vector3> out;
  ASSERT_EQ(bezier_flatten(3, c, out, 0.01f), 0);
  ASSERT_EQ(out.size(), 17u);
  // Even parameters k/16 fit only because every branch halves equally often. The inner points'
  // distance from the chord falls about fourfold per level: near 1/64 = 0.016 after three, still
  // above 0.01, and 1/256 = 0.004 after four.
  for (int k = 0; k <= 16; ++k) expect_at(out[k], bernstein(c, k / 16.0), 1e-5);
  EXPECT_NEAR(out[1].x, 46.0 / 4096, 1e-6);  // 3u^2(1-u) + u^3 at u = 1/16
  EXPECT_NEAR(out[1].y, 45.0 / 256, 1e-6);   // 3u(1-u) at u = 1/16
}

struct SmallCase {
  const char* name;
  int degree;
  std::vector<Vector3> control;
  std::vector<Vector3> expected;
};

// The closed polygon has a chord of length zero and counts as flat however far its inner points
// lie, so just its two equal ends come out. The quadratic's inner point is 0.005 off the chord,
// under the 0.01 tolerance.
TEST(BezierFlatten, FlatAndDegenerateShapes) {
  const SmallCase cases[] = {
      {"straight cubic", 3, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {{0, 0, 0}, {3, 3, 3}}},
      {"closed polygon", 3, {{1, 2, 3}, {5, 0, 0}, {0, 5, 0}, {1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}}},
      {"line", 1, {{0, 0, 0}, {9, 0, 0}}, {{0, 0, 0}, {9, 0, 0}}},
      {"flat quadratic", 2, {{0, 0, 0}, {1, 0.005f, 0}, {2, 0, 0}}, {{0, 0, 0}, {2, 0, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<Vector3> out;
    EXPECT_EQ(bezier_flatten(c.degree, c.control, out, 0.01f), 0) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(BezierFlatten, BadDegreesAndShortPolygonsAreRefused) {
  const std::vector<Vector3> c = {{0, 0, 0}, {1, 0, 0}};
  // Starts with a stale point, so that the check for an empty output proves a refused call clears
  // it.
  std::vector<Vector3> out = {{7, 7, 7}};
  EXPECT_EQ(bezier_flatten(0, c, out, 0.01f), -1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(bezier_flatten(4, c, out, 0.01f), -1);
  EXPECT_EQ(bezier_flatten(3, c, out, 0.01f), -1);  // needs four points
}

// A cubic far larger than its tolerance needs many more than 200 points; all
// of them lie on the curve, and the curve stays within the tolerance of each
// chord between them.
TEST(BezierFlatten, LargeCubicGrowsTheOutputAndKeepsTheTolerance) {
  const std::vector<Vector3> c = {{0, 0, 0}, {0, 1000, 0}, {1000, 1000, 50}, {1000, 0, 0}};
  const float tol = 0.01f;
  std::vector<Vector3> out;
  ASSERT_EQ(bezier_flatten(3, c, out, tol), 0);
  ASSERT_GT(out.size(), 200u);
  // Parameters of the points: each point is the curve at a dyadic u.
  constexpr int kSamples = 1 << 16;
  std::vector<double> u(out.size());
  int next = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    double best = 1e30;
    // Points follow the curve's order, so each search resumes at the sample matched last. It stops
    // once the distance has grown by more than 1 over the best, which avoids scanning all 65536
    // samples for every point.
    for (int s = next; s <= kSamples; ++s) {
      const P p = bernstein(c, double(s) / kSamples);
      const double d = std::hypot(p.x - out[k].x, p.y - out[k].y, p.z - out[k].z);
      if (d < best) {
        best = d;
        u[k] = double(s) / kSamples;
        next = s;
      } else if (d > best + 1.0) {
        break;
      }
    }
    // A point made by at most 16 halvings falls exactly on a sample. Near the ends, neighbouring
    // samples are about 3000 / 65536 = 0.046 apart, so a point between two samples could miss this
    // bound.
    ASSERT_LT(best, 0.01) << "point " << k << " is not on the curve";
  }
  for (std::size_t k = 1; k < out.size(); ++k) {
    const P a{out[k - 1].x, out[k - 1].y, out[k - 1].z};
    const P b{out[k].x, out[k].y, out[k].z};
    const P d{b.x - a.x, b.y - a.y, b.z - a.z};
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    for (int s = 1; s < 8; ++s) {
      const P q = bernstein(c, u[k - 1] + (u[k] - u[k - 1]) * s / 8);
      const P w{q.x - a.x, q.y - a.y, q.z - a.z};
      const double wd = w.x * d.x + w.y * d.y + w.z * d.z;
      // Squared distance to the chord's line by Pythagoras: the squared length of w less that of
      // its part along d. It needs two distinct points, since dd divides. The slack in the bound
      // below absorbs float rounding, about 6e-5 for coordinates near 1000.
      const double dist2 = w.x * w.x + w.y * w.y + w.z * w.z - wd * wd / dd;
      EXPECT_LE(dist2, (tol * 1.01) * (tol * 1.01) + 1e-6) << "piece " << k;
    }
  }
}

TEST(BezierFlatten, NanAndZeroToleranceTerminate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Vector3> out;
  const std::vector<Vector3> broken = {{0, 0, 0}, {nan, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  // The inner point (1, 1) refuses the whole polygon; both halves hold NaN
  // midpoints and count as flat: the first point and two piece ends.
  ASSERT_EQ(bezier_flatten(3, broken, out, 0.01f), 0);
  EXPECT_EQ(out.size(), 3u);
  const std::vector<Vector3> c = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  ASSERT_EQ(bezier_flatten(3, c, out, 0.0f), 0);
  // Twenty levels of halving give at most 2^20 pieces, plus the first point.
  EXPECT_LE(out.size(), (1u << 20) + 1);
  EXPECT_EQ(out.back(), Vector3(1, 0, 0));
}

// The plain halving in single precision: the test's own recursive De
// Casteljau with the flatness test the flattening documents, operation for
// operation, so that the points written from a flattened curve stay the same
// bits however the library arranges the work.
bool plainly_flat(int degree, const std::array<Vector3, 4>& p, float squared_tolerance) {
  const Vector3 d = p[degree] - p[0];
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  for (int i = 1; i < degree; ++i) {
    const Vector3 w = p[i] - p[0];
    const float wd = w.x * d.x + w.y * d.y + w.z * d.z;
    // The left side is the squared cross product of w and d, so the distance is compared without a
    // division. For w = (1, 0.005) and d = (2, 0) it is 0.0001 against 4 * 0.0001, hence flat at
    // tolerance 0.01. A zero chord gives 0 > 0 and NaN compares false, so both count as flat.
    if ((w.x * w.x + w.y * w.y + w.z * w.z) * dd - wd * wd > dd * squared_tolerance) return false;
  }
  return true;
}

void plain_flatten(int degree, const std::array<Vector3, 4>& p, float squared_tolerance, int depth,
                   std::vector<Vector3>& points) {
  // Writes just the end of each piece, so the caller must put the curve's first point in the list
  // beforehand.
  if (depth >= 20 || plainly_flat(degree, p, squared_tolerance)) {
    points.push_back(p[degree]);
    return;
  }
  std::array<Vector3, 4> w = p, left{}, right{};
  left[0] = w[0];
  right[degree] = w[degree];
  for (int i = 1; i <= degree; ++i) {
    // Averages in place: ascending j reads w[j + 1] before it is overwritten. After pass i, w[0]
    // belongs to the left half and w[degree - i] to the right.
    for (int j = 0; j <= degree - i; ++j) w[j] = 0.5f * w[j] + 0.5f * w[j + 1];
    left[i] = w[0];
    right[degree - i] = w[degree - i];
  }
  // Left before right keeps the points in curve order.
  plain_flatten(degree, left, squared_tolerance, depth + 1, points);
  plain_flatten(degree, right, squared_tolerance, depth + 1, points);
}

// Comparing bytes lets a NaN match itself and tells -0 from +0, neither of which == does.
bool same_bits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(BezierFlatten, PointsAreThoseOfThePlainHalving) {
  // The fixed seed repeats the draws, but no expected value depends on them: both sides flatten
  // the same control points.
  std::mt19937 engine(35);
  std::uniform_real_distribution<float> near(-3.0f, 3.0f);
  std::uniform_real_distribution<float> far(-2000.0f, 2000.0f);
  std::uniform_int_distribution<int> pick(0, 2);
  const float tolerances[] = {0.01f, 0.001f, 0.1f, 0.0001f};
  int compared = 0;
  for (int k = 0; k < 3000; ++k) {
    // Alternates quadratics and cubics; a quadratic leaves the fourth control point unused.
    const int degree = 2 + k % 2;
    std::array<Vector3, 4> control{};
    for (Vector3& c : control) {
      const int kind = pick(engine);
      c = kind == 0   ? Vector3(near(engine), near(engine), 0.0f)
          : kind == 1 ? Vector3(far(engine), far(engine), near(engine))
                      : Vector3(near(engine), far(engine), far(engine));
    }
    if (k % 500 == 7) control[1].y = std::numeric_limits<float>::quiet_NaN();
    // Two curves with no tolerance, halved to the deepest level.
    const float tolerance = k < 2 ? 0.0f : tolerances[k % 4];
    std::vector<Vector3> expected = {control[0]};
    plain_flatten(degree, control, tolerance * tolerance, 0, expected);
    std::vector<Vector3> out;
    ASSERT_EQ(bezier_flatten(degree, control, out, tolerance), 0);
    ASSERT_EQ(out.size(), expected.size()) << k;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(same_bits(out[i], expected[i])) << k << " point " << i;
      ++compared;
    }
  }
  // Guards against a run that passes because its curves gave hardly any points to compare.
  EXPECT_GT(compared, 100000);
}

TEST(BezierSplit, HalvesFollowTheCurve) {
  const std::vector<Vector3> c = {{0, 0, 0}, {1, 3, 0}, {4, 3, 2}, {5, 0, 1}};
  for (const double t : {0.5, 0.25, 0.8}) {
    ControlPolygon left, right;
    ASSERT_EQ(bezier_split(3, c, static_cast<float>(t), left, right), 0);
    for (const double u : {0.0, 0.3, 0.6, 1.0}) {
      // left(u) = curve(t u), right(u) = curve(t + (1 - t) u)
      const P l = bernstein(left, u);
      const P r = bernstein(right, u);
      const P cl = bernstein(c, t * u);
      const P cr = bernstein(c, t + (1 - t) * u);
      EXPECT_NEAR(l.x, cl.x, 1e-5);
      EXPECT_NEAR(l.y, cl.y, 1e-5);
      EXPECT_NEAR(l.z, cl.z, 1e-5);
      EXPECT_NEAR(r.x, cr.x, 1e-5);
      EXPECT_NEAR(r.y, cr.y, 1e-5);
      EXPECT_NEAR(r.z, cr.z, 1e-5);
    }
    // Exact equality, not nearness: the halves must share the very same point or they would leave
    // a gap.
    EXPECT_EQ(left[3], right[0]);
  }
  ControlPolygon left, right;
  // At t = 0 the left half shrinks to the start point and the right half is the whole curve,
  // unchanged.
  ASSERT_EQ(bezier_split(3, c, 0.0f, left, right), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(left[i], c[0]);
    EXPECT_EQ(right[i], c[i]);
  }
  ASSERT_EQ(bezier_split(2, c, 0.5f, left, right), 0);  // quadratic of the first three
  expect_at(left[2], bernstein(std::span<const Vector3>(c.data(), 3), 0.5), 1e-6);
  EXPECT_EQ(bezier_split(5, c, 0.5f, left, right), -1);
}

TEST(BezierFromPoints, TangentsFollowTheChords) {
  const Vector3 a0(0, 0, 0), a1(1, 0, 0), a2(2, 1, 0), a3(2, 3, 0);
  // The curve runs from a1 to a2; a0 and a3 merely give the end directions. Zero factors leave the
  // inner points on the ends.
  ControlPolygon b = bezier_from_points(a0, a1, a2, a3, 0, 0);
  EXPECT_EQ(b[0], a1);
  EXPECT_EQ(b[1], a1);
  EXPECT_EQ(b[2], a2);
  EXPECT_EQ(b[3], a2);
  b = bezier_from_points(a0, a1, a2, a3, 0.5f, 0.25f);
  EXPECT_EQ(b[1], Vector3(1.5f, 0, 0));  // a1 + 0.5 (a1 - a0)
  EXPECT_EQ(b[2], Vector3(2, 0.5f, 0));  // a2 - 0.25 (a3 - a2)
}

TEST(BezierFromPower, ControlPointsReproduceThePolynomial) {
  const std::vector<Vector3> a = {{1, 2, 0}, {3, -1, 2}, {-2, 4, 1}, {0.5f, 1, -3}};
  for (int n = 1; n <= 3; ++n) {
    ControlPolygon b;
    ASSERT_EQ(bezier_from_power(n, a, b), 0);
    for (const double u : {0.0, 0.2, 0.5, 0.9, 1.0}) {
      P poly{0, 0, 0};
      for (int k = 0; k <= n; ++k) {
        poly.x += a[k].x * std::pow(u, k);
        poly.y += a[k].y * std::pow(u, k);
        poly.z += a[k].z * std::pow(u, k);
      }
      // The span is cut to n + 1 points because bernstein takes the degree from its size.
      expect_at(Vector3(float(bernstein(std::span<const Vector3>(b.data(), n + 1), u).x),
                        float(bernstein(std::span<const Vector3>(b.data(), n + 1), u).y),
                        float(bernstein(std::span<const Vector3>(b.data(), n + 1), u).z)),
                poly, 1e-5);
    }
  }
  ControlPolygon b;
  // Degree 2 must ignore the fourth coefficient in a.
  ASSERT_EQ(bezier_from_power(2, a, b), 0);
  EXPECT_EQ(b[1], Vector3(2.5f, 1.5f, 1));  // a0 + a1 / 2
  EXPECT_EQ(b[2], Vector3(2, 5, 3));        // a0 + a1 + a2
}

}  // namespace
}  // namespace zmt::geom
