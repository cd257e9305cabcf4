// The indexed inside tests give the plain tests' answers, point for point:
// on random contours (star-shaped and self-crossing), on contours of whole
// coordinates probed on their vertices, their edges and the lines through
// their vertices, close beside long edges, on open chains, on contours of
// one height, with coordinates that are not finite, and over several
// contours with the index of the last one that holds the point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/limitcontour.h"

namespace zmt::drill {
namespace {

struct Probe {
  float x, y;
};

LimitContour from_points(const std::vector<Probe>& points, bool close) {
  LimitContour c;
  for (const Probe& p : points) {
    c.x.push_back(p.x);
    c.y.push_back(p.y);
  }
  if (close) {
    c.x.push_back(points.front().x);
    c.y.push_back(points.front().y);
  }
  return c;
}

// A star-shaped contour of n vertices about (cx, cy), radii from r to 2 r.
LimitContour star(std::mt19937& random, int n, float cx, float cy, float r) {
  std::uniform_real_distribution<float> radius(r, 2 * r);
  std::vector<Probe> points;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    const float q = radius(random);
    points.push_back(
        {cx + q * static_cast<float>(std::cos(t)), cy + q * static_cast<float>(std::sin(t))});
  }
  return from_points(points, true);
}

// Vertices anywhere in the square: a contour that crosses itself.
LimitContour tangle(std::mt19937& random, int n, float half, bool whole, bool close = true) {
  std::uniform_real_distribution<float> any(-half, half);
  std::vector<Probe> points;
  for (int i = 0; i < n; ++i) {
    const float x = any(random), y = any(random);
    points.push_back(whole ? Probe{std::round(x), std::round(y)} : Probe{x, y});
  }
  return from_points(points, close);
}

// Points on the vertices, the middles of the edges, beside the edges by a
// little, on the lines of the vertices' Y (of about 300 edges spread over
// the contour), and at random in the box.
std::vector<Probe> probes(std::mt19937& random, const LimitContour& c, float half, int extra) {
  std::vector<Probe> p;
  std::uniform_real_distribution<float> any(-half, half);
  std::uniform_real_distribution<float> offset(-1e-3f, 1e-3f);
  const std::size_t stride = std::max<std::size_t>(1, c.x.size() / 300);
  for (std::size_t i = 0; i + 1 < c.x.size(); i += stride) {
    const float mx = (c.x[i] + c.x[i + 1]) / 2, my = (c.y[i] + c.y[i + 1]) / 2;
    p.push_back({c.x[i], c.y[i]});
    p.push_back({mx, my});
    p.push_back({mx + offset(random), my + offset(random)});
    p.push_back({std::nextafter(mx, half), my});
    p.push_back({any(random), c.y[i]});
    p.push_back({std::round(any(random)), c.y[i]});
  }
  for (int k = 0; k < extra; ++k) p.push_back({any(random), any(random)});
  for (int k = 0; k < extra; ++k)
    p.push_back({std::round(any(random)) / 2, std::round(any(random)) / 2});
  return p;
}

int plain(const LimitContour& c, const Probe& p) {
  return point_in_contour(p.x, p.y, c.x, c.y, static_cast<int>(c.x.size()) - 1);
}

void expect_same_answers(const LimitContour& c, const std::vector<Probe>& points,
                         const std::string& what) {
  const ContourIndex index(c);
  int differences = 0, inside = 0;
  for (const Probe& p : points) {
    const int expected = plain(c, p);
    inside += expected;
    if (index.contains(p.x, p.y) != expected) {
      ++differences;
      ADD_FAILURE() << what << ": (" << p.x << ", " << p.y << ") plain " << expected;
    }
    if (differences > 5) return;
  }
  // Both answers occur: the probes reach both sides.
  EXPECT_GT(inside, 0) << what;
  EXPECT_LT(inside, static_cast<int>(points.size())) << what;
}

TEST(ContourIndex, StarShapedContours) {
  std::mt19937 random(5);
  for (int n : {64, 65, 300, 5000}) {
    for (int k = 0; k < (n > 1000 ? 1 : 3); ++k) {
      const LimitContour c = star(random, n, 3.0f * k, -2.0f * k, 20.0f + 10 * k);
      expect_same_answers(c, probes(random, c, 80, 500), "star of " + std::to_string(n));
    }
  }
}

TEST(ContourIndex, SelfCrossingContours) {
  std::mt19937 random(6);
  for (int n : {70, 200, 1000}) {
    for (bool whole : {false, true}) {
      for (int k = 0; k < 3; ++k) {
        const LimitContour c = tangle(random, n, 10, whole);
        expect_same_answers(c, probes(random, c, 12, 300),
                            std::string(whole ? "whole " : "") + "tangle of " + std::to_string(n));
      }
    }
  }
}

TEST(ContourIndex, GridOfWholeCoordinatesWithEdgesThroughThePoints) {
  // A comb: long horizontal teeth at whole Y joined by short vertical
  // edges, probed on a half-unit grid so that points lie on edges, on
  // vertices and level with horizontal edges.
  std::vector<Probe> points;
  for (int tooth = 0; tooth < 40; ++tooth) {
    const float y = 2.0f * tooth;
    points.push_back({0, y});
    points.push_back({100, y});
    points.push_back({100, y + 1});
    points.push_back({0, y + 1});
  }
  points.push_back({-10, 79});
  points.push_back({-10, 0});
  const LimitContour comb = from_points(points, true);
  std::vector<Probe> grid;
  for (int i = -30; i <= 220; ++i) {
    for (int j = -4; j <= 164; j += 1) grid.push_back({0.5f * i, 0.5f * j});
  }
  expect_same_answers(comb, grid, "comb");
}

TEST(ContourIndex, BesideLongEdges) {
  // A thin sliver 1000 long: its edges subtend nearly half a turn from
  // points close beside them, where the plain test's rounding decides.
  const LimitContour sliver = from_points(
      [] {
        std::vector<Probe> p;
        for (int i = 0; i <= 100; ++i) p.push_back({-500.0f + 10.0f * i, 0.0f});
        p.push_back({500.0f, 1e-3f});
        p.push_back({-500.0f, 1e-3f});
        return p;
      }(),
      true);
  std::vector<Probe> near;
  for (int i = -20; i <= 20; ++i) {
    for (float dy : {-1e-3f, -1e-5f, 0.0f, 1e-7f, 1e-5f, 5e-4f, 1e-3f, 1.1e-3f, 1e-2f}) {
      near.push_back({25.0f * i + 0.37f, dy});
    }
  }
  expect_same_answers(sliver, near, "sliver");
}

TEST(ContourIndex, OpenChainsFlatContoursAndCoordinatesNotFinite) {
  std::mt19937 random(8);
  const LimitContour open = tangle(random, 150, 10, false, false);
  expect_same_answers(open, probes(random, open, 12, 500), "open chain");

  // Every vertex at one height: no area, only points on the line inside.
  std::vector<Probe> line;
  for (int i = 0; i < 100; ++i) line.push_back({static_cast<float>(i % 7) * 3, 4.0f});
  const LimitContour flat = from_points(line, true);
  const ContourIndex flat_index(flat);
  for (float x : {-1.0f, 0.0f, 1.5f, 3.0f, 18.0f, 19.0f}) {
    for (float y : {3.0f, 4.0f, 5.0f}) {
      EXPECT_EQ(flat_index.contains(x, y), plain(flat, {x, y})) << x << " " << y;
    }
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  LimitContour spoiled = star(random, 100, 0, 0, 10);
  spoiled.x[40] = nan;
  spoiled.y[60] = inf;
  const ContourIndex spoiled_index(spoiled);
  const LimitContour good = star(random, 100, 0, 0, 10);
  const ContourIndex good_index(good);
  for (const Probe& p : std::vector<Probe>{{0, 0}, {30, 0}, {nan, 0}, {0, inf}, {-inf, 1}}) {
    EXPECT_EQ(spoiled_index.contains(p.x, p.y), plain(spoiled, p)) << p.x << " " << p.y;
    EXPECT_EQ(good_index.contains(p.x, p.y), plain(good, p)) << p.x << " " << p.y;
  }
}

TEST(IndexedContours, BothTestsOverSeveralContours) {
  std::mt19937 random(9);
  // Nested stars, a small contour the plain test takes alone, and a
  // tangle across them.
  std::vector<LimitContour> contours = {star(random, 500, 0, 0, 40), star(random, 300, 0, 0, 15),
                                        star(random, 10, 0, 0, 4), tangle(random, 200, 60, true),
                                        star(random, 80, 0, 0, 2)};
  const IndexedContours indexed(contours);
  std::uniform_real_distribution<float> any(-90, 90);
  for (int k = 0; k < 8000; ++k) {
    const float x = k % 2 ? any(random) : std::round(any(random)) / 2;
    const float y = k % 2 ? any(random) : std::round(any(random)) / 2;
    EXPECT_EQ(indexed.inside_any(x, y), inside_any_contour(x, y, contours)) << x << " " << y;
    int expected_index = -7, index = -7;
    EXPECT_EQ(indexed.inside_odd(x, y, index), inside_odd_contours(x, y, contours, expected_index))
        << x << " " << y;
    EXPECT_EQ(index, expected_index) << x << " " << y;
  }
  const IndexedContours none(std::vector<LimitContour>{});
  int index = 3;
  EXPECT_EQ(none.inside_any(0, 0), 0);
  EXPECT_EQ(none.inside_odd(0, 0, index), 0);
  EXPECT_EQ(index, 3);
}

}  // namespace
}  // namespace zmt::drill
