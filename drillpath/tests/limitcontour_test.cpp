// Point-in-contour tests: the listed shapes, nested contours for both tests
// over contours, and random star-shaped contours against a crossing-number
// oracle of the test's own.
#include "drillpath/limitcontour.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace zmt::drill {
namespace {

// A closed contour through the corners, back to the first.
LimitContour closed(const std::vector<std::array<float, 2>>& corners) {
  // Needs at least one corner, since front() is read below. The first corner comes again at the
  // end, so four corners give five points and four edges.
  LimitContour c;
  for (const auto& p : corners) {
    c.x.push_back(p[0]);
    c.y.push_back(p[1]);
  }
  c.x.push_back(corners.front()[0]);
  c.y.push_back(corners.front()[1]);
  return c;
}

// The turning direction holds only for x0 < x1 and y0 < y1, with Y upward.
LimitContour square(float x0, float y0, float x1, float y1, bool clockwise = false) {
  return clockwise ? closed({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}})
                   : closed({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Passes the index of the closing point: 4 for a square stored as five points.
int inside(float px, float py, const LimitContour& c) {
  return point_in_contour(px, py, c.x, c.y, static_cast<int>(c.x.size()) - 1);
}

TEST(VertexAngle, SeenFromThePoint) {
  EXPECT_NEAR(vertex_angle(0, 0, 5, 0, 3), M_PI / 2, 1e-9);
  EXPECT_NEAR(vertex_angle(0, 0, 5, 0, -3), 3 * M_PI / 2, 1e-9);
  // Level with the point: to its right a full turn, to its left a half turn.
  EXPECT_DOUBLE_EQ(vertex_angle(0, 0, 5, 7, 0), 6.28318530718);
  // The exact comparison above passes only for the rounded constant, because 2 * M_PI lies about
  // 4e-13 from it. Here the tolerance admits either form of the half turn.
  EXPECT_NEAR(vertex_angle(0, 0, 5, -7, 0), 3.14159265359, 1e-9);
  EXPECT_DOUBLE_EQ(distance_xy(0, 0, 3, 4), 5.0);
}

struct ShapeCase {
  const char* name;
  LimitContour contour;
  float px, py;
  int inside;
};

TEST(PointInContour, Shapes) {
  const LimitContour ccw = square(0, 0, 10, 10);
  const LimitContour cw = square(0, 0, 10, 10, true);
  // At y = 5 the level line meets the corners (0, 5) and (10, 5), each shared by an edge above and
  // an edge below. From (2, 5) one corner lies to the right and has to count once; from (-2, 5)
  // both do and have to cancel.
  const LimitContour diamond = closed({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  // Both edges at the inner vertex (5, 4) rise from it, so the level line from (1, 4) only touches
  // the contour there and leaves it for good at x = 10.
  const LimitContour notch = closed({{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}});
  const ShapeCase cases[] = {
      {"centre", ccw, 5, 5, 1},
      {"right of it", ccw, 15, 5, 0},
      {"left of it", ccw, -5, 5, 0},
      {"centre, clockwise", cw, 5, 5, 1},
      {"right of it, clockwise", cw, 15, 5, 0},
      {"left of it, clockwise", cw, -5, 5, 0},
      {"on a vertex", ccw, 10, 10, 1},
      {"on the first vertex", cw, 0, 0, 1},
      {"horizontal edge to the right at its height", ccw, -5, 0, 0},
      {"horizontal edge to the right, clockwise", cw, -5, 10, 0},
      {"ray through a vertex, inside", diamond, 2, 5, 1},
      {"ray through a vertex, outside", diamond, -2, 5, 0},
      {"in the notch", notch, 5, 7, 0},
      {"below the notch", notch, 5, 2, 1},
      {"ray through the notch's vertex", notch, 1, 4, 1},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(inside(c.px, c.py, c.contour), c.inside) << c.name;
}

struct NestedCase {
  const char* name;
  float px, py;
  int any, odd, index;  // index -7: left alone
};

TEST(ContourSets, NestedContoursMakeHoles) {
  // The middle square turns the other way, so signed turns would cancel at (7, 0), where
  // inside_any_contour still has to give 1. The same point lies in two contours, an even count,
  // yet the index is set to 2.
  const std::vector<LimitContour> nested{square(-5, -5, 5, 5), square(-10, -10, 10, 10, true),
                                         square(-15, -15, 15, 15)};
  const NestedCase cases[] = {
      {"inside three", 0, 0, 1, 1, 2},
      {"inside two", 7, 0, 1, 0, 2},
      {"inside the outer only", 12, 12, 1, 1, 2},
      {"outside every one", 20, 0, 0, 0, -7},
  };
  for (const NestedCase& c : cases) {
    // Set afresh for each case, or the point outside could pass with an index left by the case
    // before.
    int index = -7;
    EXPECT_EQ(inside_any_contour(c.px, c.py, nested), c.any) << c.name;
    EXPECT_EQ(inside_odd_contours(c.px, c.py, nested, index), c.odd) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  // Inside the first two only: the index names the second.
  const std::vector<LimitContour> apart{square(-5, -5, 5, 5), square(-10, -10, 10, 10),
                                        square(100, 100, 110, 110)};
  int index = -7;
  EXPECT_EQ(inside_odd_contours(0, 0, apart, index), 0);
  EXPECT_EQ(index, 1);
  // An empty set gives 0 from both tests and leaves the index at 1 from the call above, so the
  // order of these lines matters.
  EXPECT_EQ(inside_any_contour(0, 0, std::span<const LimitContour>{}), 0);
  EXPECT_EQ(inside_odd_contours(0, 0, std::span<const LimitContour>{}, index), 0);
  EXPECT_EQ(index, 1);
}

// Crossing number in double: the oracle.
bool crossing_inside(double px, double py, const LimitContour& c) {
  bool in = false;
  for (std::size_t i = 0; i + 1 < c.x.size(); ++i) {
    double x0 = c.x[i], y0 = c.y[i], x1 = c.x[i + 1], y1 = c.y[i + 1];
    // A vertex at height py counts as not above, so two edges that share it are not both counted
    // when the contour passes through that height. Level edges fail the first condition, which
    // keeps y1 - y0 from being zero in the division.
    if ((y0 > py) != (y1 > py) && px < x0 + (py - y0) * (x1 - x0) / (y1 - y0)) in = !in;
  }
  return in;
}

double edge_distance(double px, double py, const LimitContour& c) {
  double best = 1e30;
  for (std::size_t i = 0; i + 1 < c.x.size(); ++i) {
    double ax = c.x[i], ay = c.y[i], dx = c.x[i + 1] - ax, dy = c.y[i + 1] - ay;
    // The clamp keeps the nearest point on the edge: for (0, 0) to (10, 0) and the point (12, 3),
    // t = 1.2 becomes 1 and the distance is hypot(2, 3). Consecutive points have to differ, or t
    // is 0 / 0.
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
  }
  return best;
}

TEST(PointInContour, AgreesWithCrossingNumberOnRandomStars) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> unit(0, 1);
  int tested = 0, inside_count = 0;
  for (int shape = 0; shape < 40; ++shape) {
    const int corners = 5 + shape % 16;
    const float cx = 100 * unit(random) - 50, cy = 100 * unit(random) - 50;
    std::vector<std::array<float, 2>> points;
    for (int k = 0; k < corners; ++k) {
      // The 0.8 keeps the corners in angular order. With five corners the widest gap is 1.8 / 5 of
      // a turn, under a half turn, so the centre stays inside.
      double angle = 2 * M_PI * (k + 0.8 * unit(random)) / corners;
      if (shape % 2 == 1) angle = -angle;  // clockwise
      float radius = 3 + 7 * unit(random);
      points.push_back({cx + radius * static_cast<float>(std::cos(angle)),
                        cy + radius * static_cast<float>(std::sin(angle))});
    }
    const LimitContour c = closed(points);
    for (int n = 0; n < 200; ++n) {
      float px = cx + 24 * unit(random) - 12, py = cy + 24 * unit(random) - 12;
      // On the contour itself the two rules differ: the listed shapes count the vertex (10, 10) as
      // inside, while the oracle calls it outside.
      if (edge_distance(px, py, c) < 0.01) continue;
      ++tested;
      bool expected = crossing_inside(px, py, c);
      inside_count += expected;
      ASSERT_EQ(inside(px, py, c), expected ? 1 : 0) << shape << " (" << px << ", " << py << ")";
    }
  }
  // The counts come from the oracle, so these bounds check that the probes fall on both sides
  // often enough for the comparison to mean something.
  EXPECT_GT(inside_count, tested / 10);
  EXPECT_LT(inside_count, tested * 9 / 10);
}

}  // namespace
}  // namespace zmt::drill
