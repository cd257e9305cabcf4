// Contact heights of the projection kernel against exact geometry: every row
// sets up the kernel on a zone of the fixture writer and asks for the height
// of the tool's reference point at points, compared with the analytic
// contact of the tool with the surface within the row's stated band
// [exact + lo, exact + hi] (chords of a faceted surface lie inside it, the
// curve paths keep small clearance margins above it).
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/projinit.h"
#include "drillpath/projsearch.h"
#include "drillpath/projwalk.h"
#include "drillpath/tests/kernel_zone.h"
#include "drillpath/tests/part_shapes.h"

namespace zmt::drill {
namespace {

using testing::KernelZone;

struct Tool {
  const char* name;
  double corner, radius, allowance;  // parameters 3, 4, 10
  double c() const { return corner + allowance; }
  double f() const { return radius != 0 ? radius - corner : 0; }
};

const Tool ball{"ball", 5, 5, 0};
const Tool flat{"flat end", 0, 5, 0};
const Tool bull{"bull nose", 2, 5, 0};
const Tool bull_allowance{"bull nose with allowance", 2, 5, 0.5};

struct Query {
  double x, y;
};

using Exact = std::function<double(double x, double y, const Tool& tool)>;

void set_up(const KernelZone& zone, const Tool& tool, double depth_limit = -99999) {
  testing::fresh_process_state();
  zone.parameters({{1, 1},
                   {2, 5},
                   {3, tool.corner},
                   {4, tool.radius},
                   {10, tool.allowance},
                   {17, depth_limit}});
  ::testing::internal::CaptureStdout();
  proj_init(1);
  ::testing::internal::GetCapturedStdout();
}

// The first point of drillpath's query at (x, y).
PlanePoint contact(double x, double y) {
  std::vector<PlanePoint> output;
  int flag = 2;
  proj_segment(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x),
               static_cast<float>(y), 1.0f, output, flag);
  EXPECT_EQ(flag, 1);
  return output.empty() ? PlanePoint{0, 0, -1e9f} : output.front();
}

void expect_band(const KernelZone& zone, const std::vector<Tool>& tools,
                 const std::vector<Query>& points, const Exact& exact, double lo, double hi) {
  for (const Tool& tool : tools) {
    set_up(zone, tool);
    for (const Query& q : points) {
      const PlanePoint got = contact(q.x, q.y);
      const double want = exact(q.x, q.y, tool);
      EXPECT_NEAR(got.x, q.x, 1e-4) << tool.name;
      EXPECT_NEAR(got.y, q.y, 1e-4) << tool.name;
      EXPECT_GE(got.z - want, lo) << tool.name << " at (" << q.x << ", " << q.y << "): " << got.z
                                  << " vs " << want;
      EXPECT_LE(got.z - want, hi) << tool.name << " at (" << q.x << ", " << q.y << "): " << got.z
                                  << " vs " << want;
    }
  }
}

std::string surface_entity(const std::string& usis, const std::string& box,
                           const std::string& extra = "") {
  return R"({"type": 1, "usis": [)" + usis + R"(], "box": )" + box + extra + "}";
}

std::string database(const std::vector<std::string>& entities) {
  std::string list;
  for (const std::string& e : entities) list += (list.empty() ? "" : ",") + e;
  return R"({"entities": [)" + list + "]}";
}

const std::vector<Query> plane_points{{0, 0}, {7.3, -12.1}, {33, 41}, {-44.5, 2.25}, {-20, -20}};

TEST(KernelOracle, HorizontalPlanesUpAndDown) {
  const Exact exact = [](double, double, const Tool& t) { return 3 + t.c(); };
  for (int points : {11, 21}) {
    for (bool down : {false, true}) {
      SCOPED_TRACE(std::to_string(points) + (down ? " normals down" : " normals up"));
      KernelZone zone;
      zone.database(database({surface_entity(
          testing::grid_json(points, points, -50, 50, -50, 50, testing::plane(0, 0, 3, down)),
          testing::box_json(-50, 50, -50, 50, 3, 3))}));
      expect_band(zone, {ball, flat, bull, bull_allowance}, plane_points, exact, -1e-3, 1e-3);
    }
  }
}

TEST(KernelOracle, TiltedPlanesAlongAndAcrossTheSegment) {
  // The segment runs along (1, 1): a = b climbs along it, a = -b across it.
  for (double b : {0.2121, -0.2121}) {
    SCOPED_TRACE(b);
    const double a = 0.2121, s = std::sqrt(a * a + b * b);
    KernelZone zone;
    zone.database(database(
        {surface_entity(testing::grid_json(21, 21, -50, 50, -50, 50, testing::plane(a, b, 4)),
                        testing::box_json(-50, 50, -50, 50, -20, 30))}));
    const Exact exact = [=](double x, double y, const Tool& t) {
      return a * x + b * y + 4 + t.c() * std::sqrt(1 + s * s) + t.f() * s;
    };
    expect_band(zone, {ball, bull, flat}, {{0, 0}, {12.5, -3}, {-25, 18}, {30, 30}}, exact, -2e-3,
                2e-3);
  }
}

// The sphere of radius 40 about the origin under a ball: the sphere of 45.
TEST(KernelOracle, SphereCapUnderABall) {
  KernelZone zone;
  zone.database(
      database({surface_entity(testing::grid_json(81, 81, -20, 20, -20, 20, testing::sphere(40)),
                               testing::box_json(-20, 20, -20, 20, 28, 40))}));
  const Exact exact = [](double x, double y, const Tool& t) {
    return std::sqrt((40 + t.c()) * (40 + t.c()) - x * x - y * y);
  };
  std::vector<Query> points{{0, 0}, {1.3, 0.4}, {5, 0}, {-7, 6}, {12.2, -9.1}, {0, -18}};
  // Eight azimuths at one distance from the axis.
  for (int k = 0; k < 8; ++k)
    points.push_back({10 * std::cos(k * M_PI / 4 + 0.3), 10 * std::sin(k * M_PI / 4 + 0.3)});
  expect_band(zone, {ball}, points, exact, -0.005, 0.001);
}

TEST(KernelOracle, SphereCapUnderABullNose) {
  KernelZone zone;
  zone.database(
      database({surface_entity(testing::grid_json(81, 81, -20, 20, -20, 20, testing::sphere(40)),
                               testing::box_json(-20, 20, -20, 20, 28, 40))}));
  // The flat bottom rests on the top while it covers it; beyond, the torus.
  const Exact exact = [](double x, double y, const Tool& t) {
    const double rho = std::hypot(x, y), r = 40 + t.c();
    return rho <= t.f() ? r : std::sqrt(r * r - (rho - t.f()) * (rho - t.f()));
  };
  std::vector<Query> points{{0, 0}, {1, 1}, {2.9, 0}, {0, 3.5}, {6, -4}, {-12, 10}};
  for (int k = 0; k < 8; ++k)
    points.push_back({14 * std::cos(k * M_PI / 4 + 0.1), 14 * std::sin(k * M_PI / 4 + 0.1)});
  expect_band(zone, {bull}, points, exact, -0.006, 0.001);
}

TEST(KernelOracle, SphereStripsBeyondTheWholePatches) {
  // 85 points a line (x in [-21, 21]) and 85 lines: x and y beyond 19
  // (after the offset beyond 21.4) lie only in the strips.
  KernelZone zone;
  zone.database(
      database({surface_entity(testing::grid_json(85, 85, -21, 21, -21, 21, testing::sphere(40)),
                               testing::box_json(-21, 21, -21, 21, 28, 40))}));
  const Exact exact = [](double x, double y, const Tool& t) {
    return std::sqrt((40 + t.c()) * (40 + t.c()) - x * x - y * y);
  };
  expect_band(zone, {ball}, {{22.5, 0}, {0, 22.6}, {22.2, 22.1}, {-5, 22.8}, {22.9, 10}}, exact,
              -0.005, 0.001);
}

std::string line_curve(double step, const std::string& extra = "") {
  std::vector<std::array<double, 3>> points;
  for (double x = -20; x <= 20 + 1e-9; x += step) points.push_back({x, 0, 10});
  return R"({"type": 1, "usib": )" + testing::points_json(points) +
         R"(, "box": [-20, 20, 0, 0, 10, 10])" + extra + "}";
}

// A ball over the line: 10 + sqrt(c^2 - d^2); a bull nose: 10 + c over the
// flat part, then its corner.
double over_line(double d, const Tool& t) {
  const double c = t.c(), f = t.f(), r = std::fabs(d);
  if (f == 0) return 10 + std::sqrt(c * c - r * r);
  return r <= f ? 10 + c : 10 + std::sqrt(c * c - (r - f) * (r - f));
}

// A curve as one long edge gives a tube, a polygon of the directions
// inscribed in the reach circle (lowered 0.01 for a ball); as points 0.25
// apart it gives candidates, spheres of the reach radius. Both stand at most
// the chord tolerance 0.005 below the contact (between the corners of the
// polygon, between the candidates); right over a candidate never below it.
struct CurvePath {
  const char* what;
  double step;
  bool candidates;
};
const CurvePath curve_paths[] = {{"one long edge: a tube", 40.0, false},
                                 {"points 0.25 apart: candidates", 0.25, true}};

TEST(KernelOracle, StraightEdgeAsATubeAndAsCandidates) {
  const Exact exact = [](double, double y, const Tool& t) { return over_line(y, t); };
  for (const CurvePath& path : curve_paths) {
    SCOPED_TRACE(path.what);
    KernelZone zone;
    zone.database(database({line_curve(path.step)}));
    const std::vector<Query> ball_nodes{{0, 0}, {0, 1}, {5, -2}, {-3, 3}, {0, 4}};
    const std::vector<Query> bull_nodes{{0, 0}, {0, 1.5}, {5, -3}, {-3, 3.6}, {0, 4.2}, {2, -4.6}};
    const std::vector<Query> between{
        {0.125, 0}, {3.1, 2.5}, {-7.37, -1}, {0.125, 3.9}, {11.6, 4.5}};
    expect_band(zone, {ball, bull}, between, exact, -0.005, 0.03);
    expect_band(zone, {ball}, ball_nodes, exact, path.candidates ? 0.0 : -0.005, 0.03);
    expect_band(zone, {bull}, bull_nodes, exact, path.candidates ? -1e-5 : -0.005, 0.03);
  }
}

TEST(KernelOracle, CurveWithAnOffset) {
  // Entity word 7 = 1: the curve is met by a ball of c + 1.
  const Exact exact = [](double, double y, const Tool& t) {
    return 10 + std::sqrt((t.c() + 1) * (t.c() + 1) - y * y);
  };
  for (const CurvePath& path : curve_paths) {
    SCOPED_TRACE(path.what);
    KernelZone zone;
    zone.database(database({line_curve(path.step, R"(, "z": 1)")}));
    expect_band(zone, {ball}, {{0, 0}, {0, 2}, {-4, -4.8}}, exact, path.candidates ? 0.0 : -0.005,
                0.03);
    expect_band(zone, {ball}, {{0.1, 1}, {-9.9, -5.2}}, exact, -0.005, 0.03);
  }
}

TEST(KernelOracle, ClosedSectionPolyline) {
  const auto at = [](double x, double y) { return testing::SurfacePoint{x, y, 10, 0, 0, 1}; };
  KernelZone zone;
  zone.database(database({surface_entity(
      testing::section_json({{at(-10, -10), at(10, -10), at(10, 10), at(-10, 10), at(-10, -10)}}),
      testing::box_json(-10, 10, -10, 10, 10, 10))}));
  const Tool small_ball{"ball of 2", 2, 2, 0};
  // (0, 0): the plane of the segment passes through two corners.
  expect_band(
      zone, {small_ball}, {{0, 0}, {3, -2}, {-9, 5}},
      [](double, double, const Tool&) { return 12.0; }, -1e-3, 1e-3);
  expect_band(
      zone, {small_ball}, {{15, 0}, {0, -12}}, [](double, double, const Tool&) { return 99999.0; },
      0, 0);
}

TEST(KernelOracle, HighestOfTwoEntities) {
  KernelZone zone;
  zone.database(database(
      {surface_entity(testing::grid_json(11, 11, -50, 50, -50, 50, testing::plane(0, 0, 0)),
                      testing::box_json(-50, 50, -50, 50, 0, 0)),
       surface_entity(testing::grid_json(3, 3, 0, 20, 0, 20, testing::plane(0, 0, 5)),
                      testing::box_json(0, 20, 0, 20, 5, 5))}));
  const Exact exact = [](double x, double y, const Tool& t) {
    return (x >= 0 && x <= 20 && y >= 0 && y <= 20 ? 5 : 0) + t.c();
  };
  expect_band(zone, {ball, bull}, {{10, 10}, {1, 19}, {-10, -10}, {30, 5}}, exact, -1e-3, 1e-3);
}

TEST(KernelOracle, DepthLimitWhereNothingOrLittleIsTouched) {
  KernelZone zone;
  zone.database(
      database({surface_entity(testing::grid_json(3, 3, 0, 20, 0, 20, testing::plane(0, 0, -60)),
                               testing::box_json(0, 20, 0, 20, -60, -60))}));
  set_up(zone, bull, -50);
  EXPECT_FLOAT_EQ(contact(-30, -30).z, -50 + 2);  // nothing under the tool
  EXPECT_FLOAT_EQ(contact(10, 10).z, -50 + 2);    // a contact below the limit is raised
  set_up(zone, bull);
  EXPECT_FLOAT_EQ(contact(-30, -30).z, 99999);
  EXPECT_NEAR(contact(10, 10).z, -60 + 2, 1e-4);
}

TEST(KernelOracle, UnitFactorOfTheZone) {
  // EC = 2: the plane at 1 in the file stands at 2, the tool lengths double.
  KernelZone zone;
  testkit::fixture("zonefix.py", {"zone", zone.zone(""), "--ec", "2"});
  zone.tool_view(5, {0, 0, 0, 0});
  zone.database(database(
      {surface_entity(testing::grid_json(11, 11, -50, 50, -50, 50, testing::plane(0.1, 0, 1)),
                      testing::box_json(-50, 50, -50, 50, -4, 6))}));
  // z = 0.1 x + 1 in the file is z = 0.1 x + 2 in working units.
  const Exact exact = [](double x, double, const Tool& t) {
    const double s = 0.1;
    return 0.1 * x + 2 + 2 * t.c() * std::sqrt(1 + s * s) + 2 * t.f() * s;
  };
  expect_band(zone, {ball, bull}, {{0, 0}, {40, -30}, {-60, 55}}, exact, -2e-3, 2e-3);
}

TEST(KernelOracle, ShiftedCalculationSystem) {
  // CALCUL = CAD + (10, -5, 2): the sphere's centre stands at (10, -5, 2).
  KernelZone zone;
  zone.tool_view(5, {0, 0, 0, 0}, {10, -5, 2});
  zone.database(
      database({surface_entity(testing::grid_json(81, 81, -20, 20, -20, 20, testing::sphere(40)),
                               testing::box_json(-20, 20, -20, 20, 28, 40))}));
  const Exact exact = [](double x, double y, const Tool& t) {
    const double dx = x - 10, dy = y + 5;
    return 2 + std::sqrt((40 + t.c()) * (40 + t.c()) - dx * dx - dy * dy);
  };
  expect_band(zone, {ball}, {{10, -5}, {20, 3}, {0, -15}}, exact, -0.005, 0.001);
}

TEST(KernelOracle, EntitiesLeftOutGiveNoContact) {
  const std::string grid = testing::grid_json(11, 11, -50, 50, -50, 50, testing::plane(0, 0, 0));
  const std::string box = testing::box_json(-50, 50, -50, 50, 0, 0);
  const struct {
    const char* what;
    std::string entity;
  } cases[] = {
      {"state 2", surface_entity(grid, box, R"(, "state": 2)")},
      {"state 3", surface_entity(grid, box, R"(, "state": 3)")},
      {"class 3", surface_entity(grid, box, R"(, "kind": 3)")},
      {"type 2", surface_entity(grid, box, R"(, "words": {"1": 2})")},
      {"box beyond the window", surface_entity(grid, testing::box_json(300, 400, 300, 400, 0, 0))},
      {"class 3 curve", line_curve(0.25, R"(, "kind": 3)")},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    KernelZone zone;
    zone.database(database({k.entity}));
    set_up(zone, ball);
    EXPECT_EQ(contact(0, 0).z, 99999.0f);
  }
}

}  // namespace
}  // namespace zmt::drill
