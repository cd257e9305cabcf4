#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "levellinker/ranger.h"
#include "levellinker/tests/shapes.h"
#include "stockgeom/bezier.h"

namespace zmt::ll {
namespace {

using test::curve_of;

// A cubic arch over the chord (0, 0)-(10, 0): its top, at t = 0.5, is
// (5, 7.5).
Contour arch() {
  Contour k;
  k.append(curve_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  return k;
}

TEST(Distances, CubicsUseTheCurveWhereTheChordProjectionFallsInside) {
  const Contour k = arch();
  EXPECT_NEAR(distance_to_contour(k, 5, 20), 12.5f, 0.02f);
  // Beyond the chord's end the chord distance stands: (13, 4) is 5 from (10, 0).
  EXPECT_NEAR(distance_to_contour(k, 13, 4), 5.0f, 1e-5f);
  EXPECT_NEAR(distance_to_contour_curves(k, 5, 20), 12.5f, 0.02f);
  float x = 5, y = 20;
  int found = 9;
  EXPECT_NEAR(distance_to_curve(k.front(), x, y, found), 12.5f, 0.02f);
  EXPECT_EQ(found, 0);
  EXPECT_NEAR(x, 5.0f, 0.05f);
  EXPECT_NEAR(y, 7.5f, 0.02f);
}

TEST(Distances, CurvesWithCoincidentEndsTakeNoPart) {
  Contour loop;
  loop.append(curve_of({{0, 0}, {10, 10}, {-10, 10}, {0, 0}}));
  EXPECT_EQ(distance_to_contour_curves(loop, 0, 0), 9999.0f);
  float nx = 0, ny = 0;
  EXPECT_EQ(nearest_curve(loop, 0, 0, nx, ny), -1);
  loop.append(curve_of({{0, 0}, {0, -4}}));
  EXPECT_NEAR(distance_to_contour_curves(loop, 3, -2), 3.0f, 1e-5f);
}

TEST(Distances, NearestCurveAndNearestLine) {
  Contour k = arch();
  k.append(curve_of({{10, 0}, {0, 0}}));
  float nx = 0, ny = 0;
  // (5, 8) is 0.5 above the arch's top and 8 from the line.
  EXPECT_EQ(nearest_curve(k, 5, 8, nx, ny), 0);
  EXPECT_NEAR(ny, 7.5f, 0.02f);
  EXPECT_EQ(nearest_line(k, 5, 8, nx, ny), 1);
  EXPECT_NEAR(nx, 5.0f, 1e-5f);
  EXPECT_NEAR(ny, 0.0f, 1e-5f);
}

TEST(Distances, EndPointBoxAndStrictInside) {
  const Contour k = test::square(0, 0, 2);
  const Box2 box = end_point_box(k);
  EXPECT_EQ(box.xmin, -2.0f);
  EXPECT_EQ(box.ymax, 2.0f);
  EXPECT_TRUE(inside_box(1.9f, -1.9f, box));
  EXPECT_FALSE(inside_box(2.0f, 0.0f, box));
}

TEST(Flatten, DegenerateCurvesGiveNoSegmentsAndLongOnesTheirPolyline) {
  EXPECT_TRUE(flatten_curve(curve_of({{1, 1}}), 0.01f).empty());
  EXPECT_TRUE(flatten_curve(Courbe{}, 0.01f).empty());
  EXPECT_EQ(flatten_curve(curve_of({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), 0.01f).size(), 5u);
  Contour k;
  k.append(curve_of({{1, 1}}));
  EXPECT_EQ(distance_to_contour(k, 0, 0), 9999.0f);
}

// The bezier flattening of the curve's points, as flatten_curve must give it
// however often it is asked.
std::vector<Point2> flattened_by_bezier(const Courbe& curve, float tolerance) {
  std::vector<geom::Vector3> control;
  for (const PointCourbe& p : curve.items()) control.emplace_back(p.x, p.y, 0.0f);
  std::vector<geom::Vector3> points;
  EXPECT_EQ(geom::bezier_flatten(curve.count() - 1, control, points, tolerance), 0);
  std::vector<Point2> out;
  for (const geom::Vector3& v : points) out.push_back({v.x, v.y});
  return out;
}

bool same_points(const std::vector<Point2>& a, const std::vector<Point2>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// Curves asked again and again, among curves that differ from them only by
// a tolerance, a last point at the origin, one point fewer or the sign of a
// zero, and among more distinct curves than the linker keeps: each time the
// points of its own flattening.
TEST(Flatten, RepeatedCurvesGiveTheirOwnPointsEveryTime) {
  const std::vector<Courbe> curves = {
      curve_of({{0, 0}, {0, 10}, {10, 10}, {0, 0}}),
      curve_of({{0, 0}, {0, 10}, {10, 10}}),
      curve_of({{-0.0f, 0}, {0, 10}, {10, 10}, {0, 0}}),
      curve_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}}),
      curve_of({{0, 0}, {10, 10}}),
  };
  for (int round = 0; round < 3; ++round) {
    for (const Courbe& c : curves) {
      for (const float tolerance : {0.01f, 0.001f}) {
        ASSERT_TRUE(same_points(flatten_curve(c, tolerance), flattened_by_bezier(c, tolerance)));
      }
    }
    for (int k = 0; k < 5000; ++k) {
      const Courbe c = curve_of({{0, 0}, {static_cast<float>(k), 1}, {2, 3}, {4, 0}});
      ASSERT_TRUE(same_points(flatten_curve(c, 0.01f), flattened_by_bezier(c, 0.01f))) << k;
    }
  }
  // A curve of more points than are kept, twice.
  const Courbe fine = curve_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  const std::vector<Point2> expected = flattened_by_bezier(fine, 0.0f);
  EXPECT_GT(expected.size(), 100000u);
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(same_points(flatten_curve(fine, 0.0f), expected));
}

}  // namespace
}  // namespace zmt::ll
