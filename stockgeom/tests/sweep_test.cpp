#include "stockgeom/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "stockgeom/zbuffer.h"

namespace zmt::geom {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTop = 5.0f;

struct P2 {
  double x, y;
};

// Convex hull (counter-clockwise) by the monotone chain.
std::vector<P2> hull(std::vector<P2> p) {
  std::sort(p.begin(), p.end(),
            [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const auto turn = [](const P2& o, const P2& a, const P2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<P2> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && turn(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

// Signed distance of a point to a convex polygon's border: positive inside.
double inside_distance(const std::vector<P2>& poly, double x, double y) {
  double d = 1e30;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const P2& a = poly[i];
    const P2& b = poly[(i + 1) % poly.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    d = std::min(d, ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / len);
  }
  return d;
}

// The bottom 16-gon of a flat end of radius 5, placed at each point.
std::vector<P2> bottom_polygons(std::initializer_list<P2> at) {
  std::vector<P2> points;
  for (const P2& c : at) {
    for (int k = 0; k < 16; ++k)
      points.push_back({c.x + 5 * std::cos(k * kPi / 8), c.y + 5 * std::sin(k * kPi / 8)});
  }
  return hull(points);
}

// Cells well inside the region hold z, cells well outside keep the top;
// cells within the margin of the border may go either way.
void expect_region(const std::vector<P2>& region, float z, int& inside) {
  const ZBuffer& g = zbuf_grid();
  inside = 0;
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      const double d =
          inside_distance(region, g.x0 + double(i) * g.step, g.y0 + double(j) * g.step);
      const float cell = g.at(i, j);
      if (d > 2e-3) {
        EXPECT_EQ(cell, z) << i << "," << j;
        ++inside;
      } else if (d < -2e-3) {
        EXPECT_EQ(cell, kTop) << i << "," << j;
      } else {
        EXPECT_TRUE(cell == z || cell == kTop) << i << "," << j;
      }
    }
  }
}

class FlatEndSweep : public testing::Test {
 protected:
  void SetUp() override {
    reset_cutter_registry();
    ASSERT_EQ(zbuf_create(0.5f, 0, 30, 0, 20, 0, kTop), 0);  // centres at -0.5 + 0.5 k
    cutter_ = zbuf_add_cutter(0, 5, 10, 0.1f);
    ASSERT_EQ(cutter_, 0);
  }
  int cutter_ = -1;
};

TEST_F(FlatEndSweep, StampPaintsTheBottomSixteenGon) {
  zbuf_stamp_cutter(10, 10, 2, cutter_);
  int inside = 0;
  expect_region(bottom_polygons({{10, 10}}), 2.0f, inside);
  EXPECT_GT(inside, 300);  // about pi 25 / 0.25 cells
  // Vertices on centre lines move by +0.001: the centres on the right and
  // upper corners are then inside, those on the left and lower are not.
  const ZBuffer& g = zbuf_grid();
  EXPECT_EQ(g.at(g.column_of(15), g.row_of(10)), 2.0f);
  EXPECT_EQ(g.at(g.column_of(10), g.row_of(15)), 2.0f);
  EXPECT_EQ(g.at(g.column_of(5), g.row_of(10)), kTop);
  EXPECT_EQ(g.at(g.column_of(10), g.row_of(5)), kTop);
}

TEST_F(FlatEndSweep, HorizontalSweepPaintsBothDiscsAndTheBand) {
  zbuf_sweep_cutter(10, 10, 2, 20, 10, 2, cutter_);
  int inside = 0;
  expect_region(bottom_polygons({{10, 10}, {20, 10}}), 2.0f, inside);
  EXPECT_GT(inside, 600);
}

TEST_F(FlatEndSweep, PolylineOfTheSameTwoPointsPaintsTheSameCells) {
  zbuf_sweep_cutter(10, 10, 2, 20, 10, 2, cutter_);
  const std::vector<float> single = zbuf_grid().cells;
  zbuf_fill(kTop);
  for (float& c : zbuf_grid().cells) c = kTop;
  const float x[] = {10, 20}, y[] = {10, 10}, z[] = {2, 2};
  zbuf_sweep_polyline(2, x, y, z, cutter_);
  EXPECT_EQ(zbuf_grid().cells, single);
}

TEST_F(FlatEndSweep, DiagonalPolylineWithCollinearPointsCoversTheHull) {
  const float x[] = {6, 9, 12, 24}, y[] = {6, 8, 10, 18}, z[] = {1, 1, 1, 1};
  zbuf_sweep_polyline(4, x, y, z, cutter_);
  int inside = 0;
  expect_region(bottom_polygons({{6, 6}, {24, 18}}), 1.0f, inside);
  EXPECT_GT(inside, 1000);
}

TEST_F(FlatEndSweep, PlungePaintsTheDiscAtTheEndOnly) {
  zbuf_stamp_cutter(10, 10, 2, cutter_);
  const std::vector<float> stamped = zbuf_grid().cells;
  for (float& c : zbuf_grid().cells) c = kTop;
  zbuf_sweep_cutter(10, 10, 4, 10, 10, 2, cutter_);
  EXPECT_EQ(zbuf_grid().cells, stamped);
}

TEST_F(FlatEndSweep, LowerCellsAreNotRaised) {
  ZBuffer& g = zbuf_grid();
  for (int j = 16; j < 24; ++j) {
    for (int i = 16; i < 24; ++i) g.at(i, j) = -1;
  }
  zbuf_stamp_cutter(10, 10, 2, cutter_);
  for (int j = 16; j < 24; ++j) {
    for (int i = 16; i < 24; ++i) EXPECT_EQ(g.at(i, j), -1.0f);
  }
  EXPECT_EQ(g.at(g.column_of(11), g.row_of(13)), 2.0f);
}

TEST_F(FlatEndSweep, CutterPartlyOutsidePaintsOnlyTheCellsInside) {
  zbuf_stamp_cutter(0.7f, 19.3f, 2, cutter_);
  int inside = 0;
  expect_region(bottom_polygons({{0.7, 19.3}}), 2.0f, inside);
  EXPECT_GT(inside, 50);
  for (float& c : zbuf_grid().cells) c = kTop;
  zbuf_sweep_cutter(-40, -30, 3, 8, 6, 3, cutter_);
  expect_region(bottom_polygons({{-40, -30}, {8, 6}}), 3.0f, inside);
  EXPECT_GT(inside, 100);
  for (float& c : zbuf_grid().cells) c = kTop;
  const float x[] = {-100, 100}, y[] = {-7, 27}, z[] = {0, 0};
  zbuf_sweep_polyline(2, x, y, z, cutter_);
  expect_region(bottom_polygons({{-100, -7}, {100, 27}}), 0.0f, inside);
}

TEST_F(FlatEndSweep, OnePointPolylineStampsAndBadCallsDoNothing) {
  zbuf_stamp_cutter(12, 9, 1, cutter_);
  const std::vector<float> stamped = zbuf_grid().cells;
  for (float& c : zbuf_grid().cells) c = kTop;
  const float x[] = {12}, y[] = {9}, z[] = {1};
  zbuf_sweep_polyline(1, x, y, z, cutter_);
  EXPECT_EQ(zbuf_grid().cells, stamped);
  for (float& c : zbuf_grid().cells) c = kTop;
  const std::vector<float> untouched = zbuf_grid().cells;
  zbuf_sweep_polyline(2, x, y, z, cutter_);  // more points than given
  zbuf_sweep_polyline(0, x, y, z, cutter_);
  zbuf_sweep_polyline(1, x, y, z, 7);  // empty slot
  zbuf_sweep_cutter(1, 1, 1, 5, 5, 1, -1);
  zbuf_stamp_cutter(1, 1, 1, 10);
  const float nan = std::nanf("");
  zbuf_sweep_cutter(nan, 1, 1, 5, nan, 1, cutter_);
  EXPECT_EQ(zbuf_grid().cells, untouched);
}

// A flat end going down a ramp: its bottom faces the motion, so it is painted
// at the end point only and no rim is extruded; the band along the ramp is
// left in the stock model (a conservative overestimate).
TEST_F(FlatEndSweep, DescendingRampPaintsTheEndDiscOnly) {
  zbuf_sweep_cutter(8, 10, 4, 20, 10, 2, cutter_);
  int inside = 0;
  expect_region(bottom_polygons({{20, 10}}), 2.0f, inside);
  EXPECT_GT(inside, 300);
}

}  // namespace
}  // namespace zmt::geom
