// drillpath end to end over parts whose contact heights are known exactly: a
// plane with a boss between the holes (its top edges given as curves), a
// roof of two faces without a ridge curve, a sloped plane. A replay of the
// written toolpath checks every move against the exact height of the tool's
// reference point over the part along its path (no rapid and no cut below
// it), the traverses between holes (at the cycle top where the way is
// clear, else at least the clearance offset above the part), the clearance
// height handed to the suite (never below a height the toolpath travels at),
// and that every point without a cycle is said on the console, with the
// count at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drillpath/tests/drill_run.h"
#include "drillpath/tests/part_shapes.h"
#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;
namespace shapes = zmt::drill::testing;

constexpr double nothing = -std::numeric_limits<double>::infinity();
// How far the kernel's contact may stand below the exact one (chords of
// curved edges, float rounding).
constexpr double tolerance = 0.01;

struct Tool {
  const char* name;
  double corner, radius;  // parameters 3 and 4
  double c() const { return corner; }
  double f() const { return radius - corner; }
};

const Tool flat{"flat end R5", 0, 5};
const Tool ball{"ball R5", 5, 5};
const Tool bull{"bull nose R5 corner 2", 2, 5};

// The height of the tool's reference point over a straight edge (a line at
// height z) at the horizontal distance d from it; nothing beyond the radius.
double over_edge(double z, double d, const Tool& t) {
  if (d <= t.f()) return z + t.c();
  if (d < t.radius) return z + std::sqrt(t.c() * t.c() - (d - t.f()) * (d - t.f()));
  return nothing;
}

// The height over a plane of slope s (rising along the unit direction g in
// XY) while the tool touches the plane itself: the touching point lies
// f + c s / sqrt(1 + s^2) uphill of the axis.
struct PlaneContact {
  double height;  // of the reference point
  double uphill;  // distance along g from the axis to the touching point
};
PlaneContact on_plane(double z_at_axis, double s, const Tool& t) {
  const double n = std::sqrt(1 + s * s);
  return {z_at_axis + t.c() * n + t.f() * s, t.f() + t.c() * s / n};
}

using Exact = std::function<double(double x, double y)>;

// A plane at z 0 over [-40, 40] x [-20, 20] with a boss [-5, 5]^2 20 high.
Exact boss_height(const Tool& t) {
  return [t](double x, double y) {
    double h = std::fabs(x) <= 40 && std::fabs(y) <= 20 ? t.c() : nothing;
    const double beyond_x = std::max(std::fabs(x) - 40, 0.0);
    const double beyond_y = std::max(std::fabs(y) - 20, 0.0);
    h = std::max(h, over_edge(0, std::hypot(beyond_x, beyond_y), t));
    const double dx = std::max(std::fabs(x) - 5, 0.0), dy = std::max(std::fabs(y) - 5, 0.0);
    return std::max(h, over_edge(20, std::hypot(dx, dy), t));
  };
}

// z = 10 - 0.5 |y| over [-20, 20]^2: two faces meeting in a ridge along X.
Exact roof_height(const Tool& t) {
  return [t](double, double y) {
    const double s = 0.5, d = std::fabs(y);
    double h = over_edge(10, d, t);
    // The face the axis stands over, or the other one, touched uphill.
    const PlaneContact face = on_plane(10 - s * d, s, t);
    if (d - face.uphill >= 0) h = std::max(h, face.height);
    return h;
  };
}

// z = tan(30 deg) x over [-20, 20]^2, its high edge at x = 20.
Exact slope_height(const Tool& t) {
  return [t](double x, double) {
    const double s = std::tan(M_PI / 6);
    double h = over_edge(20 * s, std::fabs(x - 20), t);
    const PlaneContact face = on_plane(s * x, s, t);
    if (x + face.uphill <= 20 && x >= -20) h = std::max(h, face.height);
    return h;
  };
}

std::string entity(const std::string& usis, const std::string& box, const std::string& extra = "") {
  return R"({"type": 1, "usis": [)" + usis + R"(], "box": )" + box + extra + "}";
}

std::string curve(const std::vector<std::array<double, 3>>& points, const std::string& box) {
  return R"({"type": 1, "usib": )" + shapes::points_json(points) + R"(, "box": )" + box + "}";
}

std::string database(const std::vector<std::string>& entities) {
  std::string list;
  for (const std::string& e : entities) list += (list.empty() ? "" : ",") + e;
  return R"({"entities": [)" + list + "]}";
}

std::string boss_part() {
  const auto wall = [](double nx, double ny) {
    // (s, t): along the wall and up it.
    return [=](double s, double t) {
      const double x = nx != 0 ? 5 * nx : s, y = ny != 0 ? 5 * ny : s;
      return shapes::SurfacePoint{x, y, t, nx, ny, 0};
    };
  };
  std::string walls;
  for (const auto& [nx, ny] : {std::pair{-1.0, 0.0}, {1.0, 0.0}, {0.0, -1.0}, {0.0, 1.0}})
    walls += "," + shapes::grid_json(3, 3, -5, 5, 0, 20, wall(nx, ny));
  const std::string visu = R"(, "visu": [[-40, -20, 0], [40, 20, 0], [-5, -5, 20], [5, 5, 20]])";
  return database(
      {entity(shapes::grid_json(17, 9, -40, 40, -20, 20, shapes::plane(0, 0, 0)) + "," +
                  shapes::grid_json(3, 3, -5, 5, -5, 5, shapes::plane(0, 0, 20)) + walls,
              shapes::box_json(-40, 40, -20, 20, 0, 20), visu),
       curve({{-5, -5, 20}, {5, -5, 20}, {5, 5, 20}, {-5, 5, 20}, {-5, -5, 20}},
             shapes::box_json(-5, 5, -5, 5, 20, 20))});
}

std::string roof_part() {
  const double s = 0.5, n = std::sqrt(1 + s * s);
  const auto face = [=](double side) {
    return [=](double x, double y) {
      return shapes::SurfacePoint{x, y, 10 - s * std::fabs(y), 0, side * s / n, 1 / n};
    };
  };
  return database({entity(shapes::grid_json(9, 9, -20, 20, -20, 0, face(-1)) + "," +
                              shapes::grid_json(9, 9, -20, 20, 0, 20, face(1)),
                          shapes::box_json(-20, 20, -20, 20, 0, 10),
                          R"(, "visu": [[-20, -20, 0], [20, 0, 10]])")});
}

std::string slope_part() {
  const double s = std::tan(M_PI / 6);
  return database({entity(shapes::grid_json(9, 9, -20, 20, -20, 20, shapes::plane(s, 0, 0)),
                          shapes::box_json(-20, 20, -20, 20, -20 * s, 20 * s),
                          R"(, "visu": [[-20, -20, -11.547], [20, 20, 11.547]])")});
}

struct Move {
  double x, y, z;
  int code;
};

struct Written {
  testkit::RunResult result;
  std::vector<Move> moves;
  double clearance = 0;
};

using Points = std::vector<std::array<double, 2>>;

Written run_drillpath(const std::string& part, const Tool& t, const std::map<int, double>& params,
                      const Points& points) {
  testkit::ScratchDir root;
  std::string per, par;
  for (const auto& p : points)
    per += (per.empty() ? "[" : ",[") + shapes::number(p[0]) + "," + shapes::number(p[1]) + ",0]";
  std::map<int, double> values{{3, t.corner}, {4, t.radius}};
  values.insert(params.begin(), params.end());
  for (const auto& [i, v] : values)
    par += (par.empty() ? "" : ",") + ("\"" + std::to_string(i) + "\": " + shapes::number(v));
  testkit::write_file(root / "zone.json", R"({"part": )" + part + R"(, "params": {)" + par +
                                              R"(}, "per": [)" + per + "]}");
  testkit::fixture("drzone.py", {"zone", root.path(), root / "zone.json"});
  const testkit::RunOptions options = shapes::drill_options(root.path(), root / "zone/tmp");
  Written run{testkit::run(testkit::program("drillpath"), options), {}, 0};
  std::istringstream res(testkit::read_file(root / "zone/outil5.res"));
  std::string header;
  std::getline(res, header);
  Move m{};
  while (res >> m.x >> m.y >> m.z >> m.code) run.moves.push_back(m);
  run.clearance = std::atof(testkit::read_file(root / "zone/outil5.zma").c_str());
  return run;
}

constexpr int rapid = -1001;

// The lowest the move from a to b comes to the part along its path, as the
// least of z minus the exact height, sampled every 0.01.
double least_clearance(const Move& a, const Move& b, const Exact& exact) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const int n = std::max(1, static_cast<int>(length / 0.01));
  double least = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double z = std::min(a.z, b.z) + (a.x == b.x && a.y == b.y ? 0 : t * (b.z - a.z));
    least = std::min(least, z - exact(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)));
  }
  return least;
}

double highest_on_the_way(const Move& a, const Move& b, const Exact& exact) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const int n = std::max(1, static_cast<int>(length / 0.01));
  double high = nothing;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    high = std::max(high, exact(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)));
  }
  return high;
}

// The moves stay above the part; horizontal rapids go at the top where the
// way is clear, else the clearance offset above the part; the clearance is
// at least every height the toolpath travels at and the first and last moves
// stand at it.
void expect_sound_toolpath(const Written& run, const Exact& exact, double top, double offset) {
  ASSERT_FALSE(run.moves.empty());
  EXPECT_EQ(run.moves.front().z, run.clearance);
  EXPECT_EQ(run.moves.back().z, run.clearance);
  for (std::size_t i = 1; i < run.moves.size(); ++i) {
    const Move &a = run.moves[i - 1], &b = run.moves[i];
    EXPECT_GE(least_clearance(a, b, exact), -tolerance)
        << (b.code == rapid ? "rapid" : "cut") << " from (" << a.x << ", " << a.y << ", " << a.z
        << ") to (" << b.x << ", " << b.y << ", " << b.z << ")";
    EXPECT_LE(b.z, run.clearance + 1e-3);
    if (b.code != rapid || (a.x == b.x && a.y == b.y)) continue;
    const double high = highest_on_the_way(a, b, exact);
    if (high < top - 0.1) {
      EXPECT_NEAR(b.z, top, 1e-3) << "a needless rise to (" << b.x << ", " << b.y << ")";
    } else {
      EXPECT_GE(b.z, high + offset - tolerance) << "the traverse to (" << b.x << ", " << b.y << ")";
    }
  }
}

// A point as the toolpath and the console give it, to three decimals.
using Key = std::array<double, 2>;
Key key_of(double x, double y) {
  return {std::round(x * 1000) / 1000, std::round(y * 1000) / 1000};
}

// The points the console says dropped (with why), and its count.
struct Said {
  std::map<Key, std::string> dropped;
  int count = -1;
  int of = -1;
};

Said said_on_the_console(const std::string& out) {
  Said said;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    double x = 0, y = 0;
    int n = 0, of = 0, used = 0;
    if (std::sscanf(line.c_str(), " *** Point (%lf, %lf) dropped: %n", &x, &y, &used) == 2 &&
        used > 0) {
      said.dropped[key_of(x, y)] = line.substr(static_cast<std::size_t>(used));
    } else if (std::sscanf(line.c_str(), " *** %d of %d drilling points dropped", &n, &of) == 2) {
      said.count = n;
      said.of = of;
    }
  }
  return said;
}

// Every point has cuts in the toolpath or is said dropped, not both; the
// count at the end agrees. Returns what the console said.
Said expect_every_point_accounted(const Written& run, const Points& points) {
  std::set<Key> drilled;
  for (const Move& m : run.moves)
    if (m.code != rapid) drilled.insert(key_of(m.x, m.y));
  const Said said = said_on_the_console(run.result.out);
  int missing = 0;
  for (const auto& p : points) {
    const Key key = key_of(p[0], p[1]);
    const bool cut = drilled.count(key) != 0, dropped = said.dropped.count(key) != 0;
    EXPECT_NE(cut, dropped) << "(" << p[0] << ", " << p[1] << ")" << run.result.out;
    if (!cut) ++missing;
  }
  if (missing > 0) {
    EXPECT_EQ(said.count, missing) << run.result.out;
    EXPECT_EQ(said.of, static_cast<int>(points.size())) << run.result.out;
  }
  return said;
}

// Where the boss stands between two holes the tool rises over it; the point
// on the boss is dropped and said; the traverses beside the boss, within
// the tool's reach of its edges, rise too, those beyond it stay at the top.
TEST(DrillOverPart, TraversesRiseOverABoss) {
  const Points points{{-20, 0},   {0, 0},    {20, 0},  {20, 8},  {-20, 8},
                      {-20, 9.5}, {20, 9.5}, {20, 11}, {-20, 11}};
  for (const Tool& t : {bull, flat, ball}) {
    for (double offset : {10.0, 2.0, 0.0}) {
      SCOPED_TRACE(std::string(t.name) + ", clearance offset " + shapes::number(offset));
      const double top = 5 + 5 + t.corner;
      const Written run =
          run_drillpath(boss_part(), t, {{18, offset}, {102, 5}, {17, -99999}}, points);
      ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
      expect_sound_toolpath(run, boss_height(t), top, offset);
      const Said said = expect_every_point_accounted(run, points);
      ASSERT_EQ(said.dropped.count({0, 0}), 1u);
      EXPECT_NE(said.dropped.at({0, 0}).find("at or above the top"), std::string::npos);
      // The clearance: the part's top plus the offset, or the rise over the
      // boss when that stands higher.
      EXPECT_GE(run.clearance, std::max(20 + offset, 20 + t.c() + offset) - tolerance);
    }
  }
}

// With a depth limit: beyond the plate's edge, within the tool's radius of
// it, no contact is found (the edge is no curve) but the tool stands on the
// plate: dropped and said; farther out nothing lies under the tool and the
// hole goes down to the limit.
TEST(DrillOverPart, DepthLimitOnlyWhereNothingIsUnderTheTool) {
  const Points points{{30, 0}, {41, 0}, {43.5, 10}, {46, 0}, {39, 19}, {42, 23}};
  for (const Tool& t : {bull, flat, ball}) {
    SCOPED_TRACE(t.name);
    const Written run = run_drillpath(boss_part(), t, {{18, 10}, {102, 5}, {17, -30}}, points);
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    expect_sound_toolpath(run, boss_height(t), 5 + 5 + t.corner, 10);
    const Said said = expect_every_point_accounted(run, points);
    EXPECT_EQ(said.dropped.count({46, 0}), 0u);
    double deepest = 0;
    for (const Move& m : run.moves)
      if (m.x == 46 && m.y == 0) deepest = std::min(deepest, m.z);
    EXPECT_NEAR(deepest, -30 + t.corner, 1e-3);
    ASSERT_EQ(said.dropped.count({41, 0}), 1u) << run.result.out;
    EXPECT_NE(said.dropped.at({41, 0}).find("on the part"), std::string::npos);
  }
}

Points across_the_ridge() {
  Points points;
  for (int i = -30; i <= 30; ++i) points.push_back({i % 2 == 0 ? 0.0 : 3.0, 0.37 * i});
  return points;
}

// No point on the roof is drilled below it, with the depth limit or
// without; those without contact near the ridge are said.
TEST(DrillOverPart, RoofWithoutARidgeCurve) {
  const Points points = across_the_ridge();
  for (const Tool& t : {flat, ball, bull}) {
    for (double limit : {-30.0, -99999.0}) {
      SCOPED_TRACE(std::string(t.name) + ", depth limit " + shapes::number(limit));
      const Written run = run_drillpath(roof_part(), t, {{18, 5}, {102, 15}, {17, limit}}, points);
      ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
      expect_sound_toolpath(run, roof_height(t), 15 + 5 + t.corner, 5);
      const Said said = expect_every_point_accounted(run, points);
      EXPECT_GT(said.dropped.size(), 0u);
      for (const auto& [p, why] : said.dropped)
        EXPECT_NE(why.find("on the part"), std::string::npos) << p[0] << ", " << p[1];
    }
  }
}

// On the high edge of a sloped plane (not given as a curve) a hole is not
// drilled to the depth limit through the plane.
TEST(DrillOverPart, HighEdgeOfASlopedPlane) {
  Points points;
  for (double x = 10; x <= 28; x += 1) points.push_back({x, 0});
  for (const Tool& t : {flat, bull, ball}) {
    SCOPED_TRACE(t.name);
    const Written run = run_drillpath(slope_part(), t, {{18, 5}, {102, 15}, {17, -30}}, points);
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    expect_sound_toolpath(run, slope_height(t), 15 + 5 + t.corner, 5);
    expect_every_point_accounted(run, points);
  }
}

}  // namespace
