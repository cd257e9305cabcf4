#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "stockgeom/sweep.h"
#include "stockgeom/tests/raster_oracle.h"
#include "stockgeom/zbuffer.h"

namespace zmt::geom {
namespace {

using oracle::Point;

constexpr float kTop = 10.0f;

struct Shape {
  const char* name;
  float rc, radius;
};

const Shape kShapes[] = {{"flat 5", 0, 5}, {"ball 5", 5, 0}, {"bull 1 5", 1, 5}, {"ball 2", 2, 0}};

struct Motion {
  const char* name;
  std::vector<Point> points;  // two points: a single segment; more: a polyline
};

const Motion kMotions[] = {
    {"horizontal", {{9, 10, 2}, {21, 10, 2}}},
    {"diagonal", {{8, 7, 2}, {20, 16, 2}}},
    {"plunge", {{14, 12, 5}, {14, 12, 2}}},
    {"ramp up", {{8, 9, 1}, {21, 14, 3}}},
    {"short", {{14, 12, 2}, {14.2, 12.1, 2}}},
    {"zig-zag", {{8, 8, 2}, {20, 8, 2}, {20, 9.5, 2}, {8, 9.5, 2}, {8, 11, 2.5}}},
    {"arc", {}},
    {"ramped polyline", {{8, 14, 1}, {12, 15, 1.5}, {16, 15, 2}, {20, 14, 2.5}}},
};

std::vector<Point> arc_points() {
  std::vector<Point> p;
  for (int k = 0; k <= 24; ++k) {
    const double a = 3.14159265358979 * k / 24;
    p.push_back({14 + 5 * std::cos(a), 10 + 5 * std::sin(a), 2});
  }
  return p;
}

// True when (x, y) lies within 1e-4 of an edge of a carving facet placed at
// one of the points.
bool on_placed_edge(const Cutter& cutter, const std::vector<Point>& points, double x, double y) {
  for (const Point& p : points) {
    for (const Edge& e : cutter.edges) {
      if (e.facet1 < cutter.first_swept && e.facet2 < cutter.first_swept) continue;
      const double ax = cutter.vertices[e.a].x + p.x, ay = cutter.vertices[e.a].y + p.y;
      const double bx = cutter.vertices[e.b].x + p.x, by = cutter.vertices[e.b].y + p.y;
      const double dx = bx - ax, dy = by - ay, dd = dx * dx + dy * dy;
      if (dd == 0) continue;
      const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / dd, 0.0, 1.0);
      if (std::hypot(x - ax - t * dx, y - ay - t * dy) < 1e-4) return true;
    }
  }
  return false;
}

void run_motion(int cutter, const std::vector<Point>& points) {
  if (points.size() == 2) {
    const Point& a = points[0];
    const Point& b = points[1];
    zbuf_sweep_cutter(float(a.x), float(a.y), float(a.z), float(b.x), float(b.y), float(b.z),
                      cutter);
    return;
  }
  std::vector<float> x, y, z;
  for (const Point& p : points) {
    x.push_back(float(p.x));
    y.push_back(float(p.y));
    z.push_back(float(p.z));
  }
  zbuf_sweep_polyline(int(points.size()), x, y, z, cutter);
}

// The stock after a sweep against the lower envelope of the mesh's carving
// facets placed every 0.01 along the motion: equal on every covered cell
// within the chordal tolerance 0.1, never lower, and untouched elsewhere,
// except on the border of the covered region where the fill rule decides.
class SweepEnvelope : public testing::TestWithParam<Shape> {};

TEST_P(SweepEnvelope, SweepsFollowTheLowerEnvelopeOfTheMesh) {
  const Shape& shape = GetParam();
  {
    for (const Motion& motion : kMotions) {
      SCOPED_TRACE(std::string(shape.name) + ", " + motion.name);
      reset_cutter_registry();
      ASSERT_EQ(zbuf_create(0.25f, 0, 28, 0, 22, 0, kTop), 0);
      const int cutter = zbuf_add_cutter(shape.rc, shape.radius, 20, 0.1f);
      ASSERT_EQ(cutter, 0);
      const std::vector<Point> points = motion.points.empty() ? arc_points() : motion.points;
      run_motion(cutter, points);
      const ZBuffer& g = zbuf_grid();
      oracle::Envelope envelope(g, 0.01);
      for (std::size_t k = 1; k < points.size(); ++k) {
        envelope.sweep(*zbuf_cutter(cutter), points[k - 1], points[k], 0.01);
      }
      int covered = 0, failures = 0;
      for (int j = 0; j < g.ny && failures < 5; ++j) {
        for (int i = 0; i < g.nx && failures < 5; ++i) {
          const double expected = envelope.at(i, j);
          const float cell = g.at(i, j);
          const bool painted = cell != kTop;
          if (painted != (expected < oracle::kNone)) {
            if (!envelope.on_border(i, j)) {
              ADD_FAILURE() << "cell " << i << "," << j << " painted " << painted << " height "
                            << cell;
              ++failures;
            }
            continue;
          }
          if (!painted) continue;
          ++covered;
          // Above: the nudge moves vertices by 0.001 on walls of
          // slope up to about 5; below: the sampling misses up to the
          // chordal tolerance. A centre lying exactly on a mesh edge
          // placed at a point of the motion may be left by both facets
          // (single-precision row stepping of each facet).
          if (!(cell <= expected + 0.01 && cell >= expected - 0.1) &&
              !on_placed_edge(*zbuf_cutter(cutter), points, oracle::centre_x(g, i),
                              oracle::centre_y(g, j))) {
            ADD_FAILURE() << "cell " << i << "," << j << " at " << cell << ", envelope "
                          << expected;
            ++failures;
          }
        }
      }
      EXPECT_GT(covered, 100);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SweepEnvelope, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
}  // namespace zmt::geom
