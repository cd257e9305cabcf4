// airtrim's trimmed toolpath replayed beside its input on the same stock, on
// a height map of the test's own (cells of 0.05; the tool's lower surface,
// flat end or bull nose, pressed into it along every move, exactly for moves
// at one height and straight up or down), on designs where relinking and
// sampling were seen to go wrong:
// - nothing is cut deeper than the input ever cut (by more than 0.01), the
//   input's tool taken 0.002 wider for the rounding of the written points;
// - beyond each corner of the input (the quadrant past the incoming move and
//   before the outgoing one, where only the tool standing at the corner
//   reaches), nothing the input removed is left (beyond 0.05);
// - no rapid move goes into the stock left (by more than 0.01).
// The scallops between the samples along a pass are the trimmer's method and
// are not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "airtrim/tests/trim_run.h"
#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;
using zmt::air::test::is_break;
using zmt::air::test::Move;
using zmt::air::test::read_toolpath;

constexpr int rapid = -1001, plunge = -1002, cut = -1003, path_break = -1004;
constexpr double pi = 3.14159265358979323846;
constexpr double air = -1000;

// A piece of stock painted over what lies under it: a box x0..x1 x y0..y1,
// or a disc of centre (x0, y0) and radius x1, whose top is z.
struct Shape {
  bool disc = false;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0, z = 0;
  bool holds(double x, double y) const {
    return disc ? std::hypot(x - x0, y - y0) <= x1 : x >= x0 && x <= x1 && y >= y0 && y <= y1;
  }
};

struct Stock {
  std::vector<Shape> shapes;
  double height(double x, double y) const {
    double h = air;
    for (const Shape& s : shapes) {
      if (s.holds(x, y)) h = s.z;
    }
    return h;
  }
  // Where the shape edges cross the line at y, between x0 and x1.
  std::vector<double> edges(double y, double x0, double x1) const {
    std::vector<double> xs = {x0, x1};
    for (const Shape& s : shapes) {
      if (s.disc && std::fabs(y - s.y0) < s.x1) {
        const double half = std::sqrt(s.x1 * s.x1 - (y - s.y0) * (y - s.y0));
        xs.insert(xs.end(), {s.x0 - half, s.x0 + half});
      } else if (!s.disc && y >= s.y0 && y <= s.y1) {
        xs.insert(xs.end(), {s.x0, s.x1});
      }
    }
    xs.erase(std::remove_if(xs.begin(), xs.end(), [&](double x) { return x < x0 || x > x1; }),
             xs.end());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    return xs;
  }
};

// The tool's lower surface below its reference point at a distance d from
// its axis: a flat end (corner 0) or a bull nose; none beyond the radius.
struct Tool {
  double corner = 0, radius = 0;
  double depth(double d) const {
    const double flat = radius - corner;
    if (d <= flat) return corner;
    const double across = d - flat;
    return std::sqrt(std::max(0.0, corner * corner - across * across));
  }
  Tool wider(double by) const { return {corner, radius + by}; }
};

struct Point2 {
  double x = 0, y = 0;
};

// The parameters t in [0, 1] at which (x, y) lies within r of a + t (b - a)
// in plan, as [first, last]; empty when first > last.
std::pair<double, double> within(const Move& a, const Move& b, double x, double y, double r) {
  const double dx = b.x - a.x, dy = b.y - a.y, px = x - a.x, py = y - a.y;
  const double l2 = dx * dx + dy * dy;
  if (l2 < 1e-12) return px * px + py * py <= r * r ? std::pair{0.0, 1.0} : std::pair{1.0, 0.0};
  const double mid = (px * dx + py * dy) / l2;
  const double rest = mid * mid - (px * px + py * py - r * r) / l2;
  if (rest < 0) return {1.0, 0.0};
  const double half = std::sqrt(rest);
  return {std::max(0.0, mid - half), std::min(1.0, mid + half)};
}

// The lowest the tool's surface comes over (x, y) moving from a to b; none
// (above everything) when it never passes over it. The surface is convex in
// the parameter where the corner passes over the point, so a section search
// finds its lowest there.
double lowest_surface(const Tool& tool, const Move& a, const Move& b, double x, double y) {
  const auto [t0, t1] = within(a, b, x, y, tool.radius);
  if (t0 > t1) return 1e9;
  const auto at = [&](double t) {
    const double d = std::hypot(x - (a.x + t * (b.x - a.x)), y - (a.y + t * (b.y - a.y)));
    return a.z + t * (b.z - a.z) - tool.depth(d);
  };
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  if (l2 < 1e-12) return std::min(a.z, b.z) - tool.depth(std::hypot(x - a.x, y - a.y));
  // At one height the surface is lowest where the axis passes nearest.
  if (a.z == b.z) return at(std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, t0, t1));
  double best = std::min(at(t0), at(t1));
  if (tool.corner == 0) return best;  // a flat end's surface over the point follows the move
  const auto [f0, f1] = within(a, b, x, y, tool.radius - tool.corner);
  const auto search = [&](double lo, double hi) {
    for (int k = 0; k < 60 && hi - lo > 1e-9; ++k) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (at(m1) < at(m2)) {
        hi = m2;
      } else {
        lo = m1;
      }
    }
    best = std::min(best, at((lo + hi) / 2));
  };
  if (f0 > f1) {
    search(t0, t1);
  } else {
    best = std::min({best, at(f0), at(f1)});
    search(t0, f0);
    search(f1, t1);
  }
  return best;
}

// Heights of the stock on cells of 0.05 over a box.
class HeightMap : public zmt::air::test::HeightCells {
 public:
  static constexpr double step = 0.05;
  HeightMap(const Stock& stock, double x0, double x1, double y0, double y1)
      : HeightCells(x0, y0, step, int((x1 - x0) / step) + 1, int((y1 - y0) / step) + 1, air) {
    for (int j = 0; j < ny(); ++j) {
      for (int i = 0; i < nx(); ++i) at(i, j) = stock.height(cx(i), cy(j));
    }
  }
  // Calls f(i, j) for the cells within r of the box of a and b.
  template <typename F>
  void near(const Move& a, const Move& b, double r, F f) const {
    cells_about(std::min(a.x, b.x) - r, std::max(a.x, b.x) + r, std::min(a.y, b.y) - r,
                std::max(a.y, b.y) + r, f);
  }
  // Presses the tool in along the move; returns the most it went into the
  // stock that was there before.
  double carve(const Tool& tool, const Move& a, const Move& b) {
    double into = 0;
    near(a, b, tool.radius, [&](int i, int j) {
      const double s = lowest_surface(tool, a, b, cx(i), cy(j));
      double& cell = at(i, j);
      into = std::max(into, cell - s);
      cell = std::min(cell, s);
    });
    return into;
  }
};

struct Design {
  std::string name;
  Tool tool;
  Stock stock;
  bool sections = false;  // the stock from sections (rest roughing), else the part box filled at 0
  double part[6] = {};
  std::vector<Move> moves;
};

// Moves of one level at height z along points, entered from the first point
// down from the safe height and left straight up from the last.
void add_level(std::vector<Move>& moves, const std::vector<Point2>& points, double z) {
  if (!moves.empty()) moves.push_back({99999, 99999, 99999, path_break});
  moves.push_back({points.front().x, points.front().y, 20, rapid});
  moves.push_back({points.front().x, points.front().y, z, plunge});
  for (std::size_t k = 1; k < points.size(); ++k)
    moves.push_back({points[k].x, points[k].y, z, cut});
  moves.push_back({points.back().x, points.back().y, 20, rapid});
}

// A ring of radius r about the origin as a polygon of n sides from (r, 0),
// entered along the X axis from `from` and left the same way.
std::vector<Point2> ring(double r, int n, double from) {
  std::vector<Point2> p = {{from, 0}};
  for (int k = 0; k <= n; ++k)
    p.push_back({r * std::cos(2 * pi * k / n), r * std::sin(2 * pi * k / n)});
  p.push_back({from, 0});
  return p;
}

// The ring of radius 7 about a pin: a block filled at 0, six levels.
Design ring_about_a_pin(const std::string& name, Tool tool) {
  Design d{name, tool, {{{false, -14, 14, -14, 14, 0}}}, false, {-14, 14, -14, 14, -20, 0}, {}};
  for (int k = 1; k <= 6; ++k) add_level(d.moves, ring(7, 36, 20), -k);
  return d;
}

// Rest roughing about a round island: the stock left by an earlier tool
// stands to radius 22 over a floor at -7; the ring of radius 15 touches the
// island of radius 10, six levels.
Design round_island() {
  Design d{"round_island",
           {0, 5},
           {{{false, -30, 30, -30, 30, -7}, {true, 0, 22, 0, 0, 0}}},
           true,
           {-30, 30, -30, 30, -20, 0},
           {}};
  for (int k = 1; k <= 6; ++k) add_level(d.moves, ring(15, 36, 35), -k);
  return d;
}

// One L-shaped pass 2 deep over the corner of a block, the corner of the L
// at (27, 27), where no sampling step falls.
Design l_over_a_block_corner() {
  Design d{"l_over_a_block_corner", {0, 5}, {{{false, 0, 30, 0, 30, 0}}}, false,
           {0, 30, 0, 30, -20, 0},  {}};
  add_level(d.moves, {{45, 27}, {27, 27}, {27, 44}}, -2);
  return d;
}

// Rest roughing of the corners of a pocket 60 x 40: an earlier tool of
// radius 10 left stock in each corner; a rectangle 5.2 from the walls on six
// levels, started in the middle of a side.
Design pocket_corners() {
  Design d{"pocket_corners", {0, 5}, {}, true, {-10, 70, -10, 50, -20, 0}, {}};
  d.stock.shapes = {{false, -10, 70, -10, 50, 0}, {false, 0, 60, 0, 40, -7}};
  const double corners[4][2] = {{0, 0}, {60, 0}, {60, 40}, {0, 40}};
  for (const auto& c : corners) {
    const double x = c[0] == 0 ? 0 : 50, y = c[1] == 0 ? 0 : 30;
    d.stock.shapes.push_back({false, x, x + 10, y, y + 10, 0});
  }
  for (const auto& c : corners) {
    d.stock.shapes.push_back({true, c[0] == 0 ? 10.0 : 50.0, 10, c[1] == 0 ? 10.0 : 30.0, 0, -7});
  }
  const std::vector<Point2> rectangle = {{30, 5.2},   {54.8, 5.2}, {54.8, 34.8},
                                         {5.2, 34.8}, {5.2, 5.2},  {30, 5.2}};
  for (int k = 1; k <= 6; ++k) add_level(d.moves, rectangle, -k);
  return d;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// The stock as sections along X every 0.25, each a polyline over the shape
// edges, straight up and down at each.
std::string sections_of(const Stock& stock) {
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Shape& s : stock.shapes) {
    x0 = std::min(x0, s.disc ? s.x0 - s.x1 : s.x0), x1 = std::max(x1, s.disc ? s.x0 + s.x1 : s.x1);
    y0 = std::min(y0, s.disc ? s.y0 - s.x1 : s.y0), y1 = std::max(y1, s.disc ? s.y0 + s.x1 : s.y1);
  }
  std::string items;
  for (double y = y0; y <= y1 + 1e-9; y += 0.25) {
    const std::vector<double> xs = stock.edges(y, x0, x1);
    std::string section;
    const auto put = [&](double x, double z) {
      section += (section.empty() ? "" : ";") + number(x) + "," + number(y) + "," + number(z);
    };
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      const double z = stock.height((xs[k] + xs[k + 1]) / 2, y);
      put(xs[k], z);
      put(xs[k + 1], z);
    }
    items += std::string(items.empty() ? "" : ",\n") + "\"" + section + "\"";
  }
  return items;
}

std::string zone_json(const Design& d) {
  std::string moves;
  for (const Move& m : d.moves) {
    moves += std::string(moves.empty() ? "" : ",\n") + "[" + number(m.x) + "," + number(m.y) + "," +
             number(m.z) + "," + std::to_string(m.code) + "]";
  }
  std::string json = "{\"params\": {\"3\": " + number(d.tool.corner) +
                     ", \"4\": " + number(d.tool.radius) + "},\n\"box\": [";
  for (int k = 0; k < 6; ++k) json += (k ? "," : "") + number(d.part[k]);
  json += "],\n\"moves\": [" + moves + "]";
  if (d.sections)
    json += ",\n\"brutx\": true, \"bry\": [],\n\"brx\": [" + sections_of(d.stock) + "]";
  return json + "}\n";
}

struct Findings {
  int overcut_cells = 0;
  double deepest_overcut = 0, overcut_volume = 0;
  int corners = 0, corner_cells = 0, left_cells = 0;
  double most_left = 0, left_volume = 0;
  int rapids = 0, rapid_hits = 0;
  double deepest_rapid = 0;
};

// Replays the input (its levels apart) and the output (one path, the
// breaks no moves) and compares them.
Findings compare(const Design& d, const std::vector<Move>& input, const std::vector<Move>& output) {
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Shape& s : d.stock.shapes) {
    x0 = std::min(x0, s.disc ? s.x0 - s.x1 : s.x0), x1 = std::max(x1, s.disc ? s.x0 + s.x1 : s.x1);
    y0 = std::min(y0, s.disc ? s.y0 - s.x1 : s.y0), y1 = std::max(y1, s.disc ? s.y0 + s.x1 : s.y1);
  }
  const Tool wide = d.tool.wider(0.002);
  const HeightMap fresh(d.stock, x0, x1, y0, y1);
  HeightMap in = fresh, out = fresh;
  for (std::size_t k = 1; k < input.size(); ++k) {
    if (!is_break(input[k - 1]) && !is_break(input[k])) in.carve(wide, input[k - 1], input[k]);
  }
  Findings f;
  const Move* previous = nullptr;
  for (const Move& m : output) {
    if (is_break(m)) continue;
    if (previous != nullptr) {
      const double into = out.carve(d.tool, *previous, m);
      if (m.code == rapid) {
        ++f.rapids;
        if (into > 0.01) ++f.rapid_hits;
        f.deepest_rapid = std::max(f.deepest_rapid, into);
      }
    }
    previous = &m;
  }
  constexpr double cell_area = HeightMap::step * HeightMap::step;
  for (int j = 0; j < in.ny(); ++j) {
    for (int i = 0; i < in.nx(); ++i) {
      const double below = in.at(i, j) - out.at(i, j);
      if (below > 0.01) {
        ++f.overcut_cells;
        f.overcut_volume += below * cell_area;
        f.deepest_overcut = std::max(f.deepest_overcut, below);
      }
    }
  }
  // The corners of the cutting moves, turning by more than a degree.
  for (std::size_t k = 1; k + 1 < input.size(); ++k) {
    const Move &a = input[k - 1], &v = input[k], &b = input[k + 1];
    if (is_break(a) || is_break(b) || v.code == rapid || b.code == rapid) continue;
    const double ul = std::hypot(v.x - a.x, v.y - a.y), wl = std::hypot(b.x - v.x, b.y - v.y);
    if (ul < 1e-6 || wl < 1e-6) continue;
    const double ux = (v.x - a.x) / ul, uy = (v.y - a.y) / ul;
    const double wx = (b.x - v.x) / wl, wy = (b.y - v.y) / wl;
    if (std::fabs(ux * wy - uy * wx) < std::sin(pi / 180) && ux * wx + uy * wy > 0) continue;
    ++f.corners;
    in.near(v, v, wide.radius, [&](int i, int j) {
      const double px = in.cx(i) - v.x, py = in.cy(j) - v.y, dist = std::hypot(px, py);
      if (dist > d.tool.radius - 0.02 || px * ux + py * uy < 0.02 || px * wx + py * wy > -0.02)
        return;
      const double removed = in.at(i, j);
      // Only where the tool standing at the corner cut deepest, and cut.
      if (removed < v.z - wide.depth(dist) - 0.001 || removed > fresh.at(i, j) - 0.05) return;
      ++f.corner_cells;
      const double left = out.at(i, j) - removed;
      if (left > 0.05) {
        ++f.left_cells;
        f.left_volume += left * cell_area;
        f.most_left = std::max(f.most_left, left);
      }
    });
  }
  return f;
}

void PrintTo(const Design& d, std::ostream* os) { *os << d.name; }

class AirtrimReplay : public testing::TestWithParam<Design> {};

TEST_P(AirtrimReplay, CutsNothingBeyondTheInputAndLeavesNothingAtItsCorners) {
  const Design& d = GetParam();
  testkit::ScratchDir scratch;
  const std::string root = scratch.path();
  testkit::write_file(root + "/zone.json", zone_json(d));
  testkit::fixture("atzone.py", {"zone", root, root + "/zone.json"});
  const testkit::RunResult run = zmt::air::test::run_airtrim(root);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<Move> input = read_toolpath(root + "/zone/outil3.res").moves;
  const std::vector<Move> output = read_toolpath(root + "/zone/airtrim.res").moves;
  ASSERT_GT(output.size(), 10u) << run.out;
  const Findings f = compare(d, input, output);
  std::cout << d.name << ": cut beyond the input in " << f.overcut_cells << " cells, "
            << f.overcut_volume << " mm3, " << f.deepest_overcut << " deep; left at " << f.corners
            << " corners in " << f.left_cells << " of " << f.corner_cells << " cells, "
            << f.left_volume << " mm3, " << f.most_left << " high; " << f.rapid_hits << " of "
            << f.rapids << " rapids into stock, " << f.deepest_rapid << " deep\n";
  EXPECT_EQ(f.overcut_cells, 0);
  EXPECT_GT(f.corners, 0);
  EXPECT_GT(f.corner_cells, 0);
  EXPECT_EQ(f.left_cells, 0);
  EXPECT_EQ(f.rapid_hits, 0);
}

INSTANTIATE_TEST_SUITE_P(Designs, AirtrimReplay,
                         testing::Values(ring_about_a_pin("ring_about_a_pin_flat", {0, 5}),
                                         ring_about_a_pin("ring_about_a_pin_bull", {2, 5}),
                                         round_island(), l_over_a_block_corner(), pocket_corners()),
                         [](const testing::TestParamInfo<Design>& info) {
                           return info.param.name;
                         });

}  // namespace
