// The fast sweep against the plain one kept in the tests: after every move
// the two grids must hold the same bits in every cell, and the cutters the
// same facing flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "stockgeom/sweep.h"
#include "stockgeom/tests/reference_sweep.h"
#include "stockgeom/zbuffer.h"

namespace zmt::geom {
namespace {

constexpr float kTop = 10.0f;

enum class Call { segment, polyline, stamp };

struct Move {
  Call call;
  std::vector<Vector3> points;
};

std::string describe(const Move& m) {
  static const char* const kCalls[] = {"segment", "polyline", "stamp"};
  std::string s = kCalls[static_cast<int>(m.call)];
  for (const Vector3& p : m.points) {
    s += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
  }
  return s;
}

struct Coordinates {
  std::vector<float> x, y, z;
  explicit Coordinates(const std::vector<Vector3>& points) {
    for (const Vector3& p : points) {
      x.push_back(p.x);
      y.push_back(p.y);
      z.push_back(p.z);
    }
  }
};

void run_fast(const Move& m, int cutter) {
  const Vector3& a = m.points.front();
  const Vector3& b = m.points.back();
  const Coordinates c(m.points);
  switch (m.call) {
    case Call::segment: zbuf_sweep_cutter(a.x, a.y, a.z, b.x, b.y, b.z, cutter); break;
    case Call::polyline: zbuf_sweep_polyline(int(c.x.size()), c.x, c.y, c.z, cutter); break;
    case Call::stamp: zbuf_stamp_cutter(a.x, a.y, a.z, cutter); break;
  }
}

void run_reference(const Move& m, int cutter) {
  const Vector3& a = m.points.front();
  const Vector3& b = m.points.back();
  const Coordinates c(m.points);
  switch (m.call) {
    case Call::segment: reference::sweep_cutter(a.x, a.y, a.z, b.x, b.y, b.z, cutter); break;
    case Call::polyline: reference::sweep_polyline(int(c.x.size()), c.x, c.y, c.z, cutter); break;
    case Call::stamp: reference::stamp_cutter(a.x, a.y, a.z, cutter); break;
  }
}

std::vector<int> facing_flags(const Cutter& cutter) {
  std::vector<int> flags;
  for (const Facet& f : cutter.facets) flags.push_back(f.facing);
  return flags;
}

// Two grids that start alike: the plain sweep carves one, the fast sweep
// the other, and they are compared bit for bit after every move.
class TwinGrids {
 public:
  explicit TwinGrids(int cutter) : cutter_(cutter), reference_(zbuf_grid().cells) {}

  // False (with a failure naming the first differing cell) when the grids
  // or the facing flags part.
  bool apply(const Move& m) {
    std::vector<float>& cells = zbuf_grid().cells;
    cells.swap(reference_);
    run_reference(m, cutter_);
    const std::vector<int> flags = facing_flags(*zbuf_cutter(cutter_));
    cells.swap(reference_);
    run_fast(m, cutter_);
    EXPECT_EQ(facing_flags(*zbuf_cutter(cutter_)), flags) << describe(m);
    if (std::memcmp(cells.data(), reference_.data(), cells.size() * sizeof(float)) == 0)
      return true;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (std::memcmp(&cells[k], &reference_[k], sizeof(float)) != 0) {
        ADD_FAILURE() << describe(m) << ": cell " << k % std::size_t(zbuf_grid().nx) << ","
                      << k / std::size_t(zbuf_grid().nx) << " fast " << std::hexfloat << cells[k]
                      << " plain " << reference_[k];
        break;
      }
    }
    return false;
  }

  // Sets a cell of both grids.
  void set(std::size_t k, float v) {
    zbuf_grid().cells[k] = v;
    reference_[k] = v;
  }

 private:
  int cutter_;
  std::vector<float> reference_;
};

struct Shape {
  const char* name;
  float rc, radius;
};

struct Setup {
  Shape shape;
  float step;
};

std::string setup_name(const testing::TestParamInfo<Setup>& info) {
  std::string name =
      std::string(info.param.shape.name) + "_step_" + std::to_string(int(info.param.step * 1000));
  for (char& c : name) {
    if (c == ' ' || c == '.') c = '_';
  }
  return name;
}

// A coordinate on a cell centre line of the grid near v.
float on_centre_line(float v, float origin) {
  const float step = zbuf_grid().step;
  return origin + std::round((v - origin) / step) * step;
}

// The grid covers the box 0..30 x 0..20 with no margin, so that moves near
// the box's border sweep the cutter partly outside the grid.
class FastSweep : public testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    reset_cutter_registry();
    ASSERT_EQ(zbuf_create(GetParam().step, 0, 30, 0, 20, 0, kTop), 0);
    cutter_ = zbuf_add_cutter(GetParam().shape.rc, GetParam().shape.radius, 8, 0.1f);
    ASSERT_EQ(cutter_, 0);
  }

  // Each move on a fresh grid, then all of them in turn on one grid.
  void expect_alike(const std::vector<Move>& moves) {
    for (const Move& m : moves) {
      for (float& c : zbuf_grid().cells) c = kTop;
      TwinGrids twins(cutter_);
      if (!twins.apply(m)) return;
    }
    for (float& c : zbuf_grid().cells) c = kTop;
    TwinGrids twins(cutter_);
    for (const Move& m : moves) {
      if (!twins.apply(m)) return;
    }
  }

  int cutter_ = -1;
};

Move segment(Vector3 a, Vector3 b) { return {Call::segment, {a, b}}; }
Move polyline(std::vector<Vector3> p) { return {Call::polyline, std::move(p)}; }
Move stamp(Vector3 a) { return {Call::stamp, {a}}; }

std::vector<Vector3> arc(float cx, float cy, float r, float z0, float z1, int n) {
  std::vector<Vector3> p;
  for (int k = 0; k <= n; ++k) {
    const float a = 3.14159265f * float(k) / float(n);
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a), z0 + (z1 - z0) * float(k) / float(n)});
  }
  return p;
}

TEST_P(FastSweep, EveryKindOfMotionCarvesAlike) {
  const std::vector<Move> moves = {
      segment({9, 10, 2}, {21, 10, 2}),         // horizontal along X
      segment({21, 10.3f, 2}, {9, 10.3f, 2}),   // and back
      segment({14, 4, 2}, {14, 16, 2}),         // along Y
      segment({8, 7, 2}, {20, 16, 2}),          // diagonal
      segment({20, 6, 1.5f}, {9, 14, 1.5f}),    // diagonal, the other way
      segment({8, 9, 1}, {21, 14, 3}),          // ramping up
      segment({21, 12, 3}, {8, 9, 1}),          // ramping down
      segment({14, 12, 5}, {14, 12, 2}),        // plunge
      segment({14, 12, 2}, {14, 12, 5}),        // retract
      segment({10, 10, 5}, {12, 11, 1}),        // steep descent
      segment({14, 12, 2}, {14.2f, 12.1f, 2}),  // shorter than a cell
      segment({13, 11, 2}, {13, 11, 2}),        // no motion
      segment({-6, 3, 2}, {8, -4, 2}),          // starting outside the grid
      segment({25, 18, 2}, {40, 26, 1}),        // leaving it
      segment({-20, -9, 2}, {50, 30, 2}),       // across it
      segment({-30, -30, 2}, {-20, -25, 2}),    // wholly outside
      polyline({{8, 8, 2}, {20, 8, 2}, {20, 9.5f, 2}, {8, 9.5f, 2}, {8, 11, 2.5f}}),
      polyline({{6, 6, 1}, {9, 8, 1}, {12, 10, 1}, {24, 18, 1}}),  // collinear points
      polyline({{8, 14, 1}, {12, 15, 1.5f}, {16, 15, 2}, {20, 14, 2.5f}, {22, 9, 1}}),
      polyline(arc(15, 10, 6, 2, 2, 40)),
      polyline(arc(15, 8, 9, 1, 3, 25)),                               // a helix, partly outside
      polyline({{14, 12, 4}, {14, 12, 2}, {18, 12, 2}, {18, 12, 4}}),  // plunge, cut, retract
      polyline({{12, 9, 1.5f}}),                                       // one point: a stamp
      polyline({{3, 3, 2}, {3, 3, 2}, {5, 4, 2}}),                     // a repeated point
      stamp({15, 10, 1}),
      stamp({0.7f, 19.3f, 2}),  // partly outside
  };
  expect_alike(moves);
}

// Points on cell centre lines move the cutter's vertices onto them, so that
// most triangles take the nudged path.
TEST_P(FastSweep, MovesOnCellCentreLinesCarveAlike) {
  const ZBuffer& g = zbuf_grid();
  const float x1 = on_centre_line(7, g.x0), x2 = on_centre_line(23, g.x0);
  const float y1 = on_centre_line(6, g.y0), y2 = on_centre_line(14, g.y0);
  std::vector<Move> moves = {
      segment({x1, y1, 2}, {x2, y1, 2}),
      segment({x1, y1, 2}, {x1, y2, 2}),
      segment({x1, y1, 2}, {x2, y2, 1}),
      stamp({x2, y2, 1}),
  };
  // A zig-zag of half-millimetre moves on the centre lines, as segments and
  // as one polyline.
  std::vector<Vector3> zigzag;
  for (int row = 0; row < 4; ++row) {
    const float y = on_centre_line(5 + 2.0f * float(row), g.y0);
    for (int k = 0; k <= 24; ++k) {
      const float x =
          on_centre_line(row % 2 == 0 ? 6 + 0.5f * float(k) : 18 - 0.5f * float(k), g.x0);
      zigzag.push_back({x, y, 1.5f});
    }
  }
  for (std::size_t k = 1; k < zigzag.size(); ++k)
    moves.push_back(segment(zigzag[k - 1], zigzag[k]));
  moves.push_back(polyline(zigzag));
  expect_alike(moves);
}

// Runs of segments that repeat one motion from where the last ended, as the
// passes of a raster do: rows along X both ways, step-overs along Y, moves
// of one cell, a diagonal and a ramp, from points on the cell centre lines
// and off them. The facets behind such a motion lie over the stock the last
// one carved and are left out where they would change no cell. Before every
// other move, three cells that the move paints are set to the least step
// above the height it paints there (found by the plain sweep of that move
// alone over stock at the top), to that height and to the least step below,
// so that a facet behind that only just lowers a cell must still be painted.
void expect_repeated_motions_alike(int cutter) {
  const ZBuffer& g = zbuf_grid();
  const float step = g.step;
  const int cell_moves = std::min(30, static_cast<int>(6.0f / step));
  struct Run {
    Vector3 motion;
    int moves;
  };
  const Run runs[] = {
      {{0.5f, 0, 0}, 30},         {{0, 0.5f, 0}, 4},          {{-0.5f, 0, 0}, 30},
      {{0, step, 0}, cell_moves}, {{step, 0, 0}, cell_moves}, {{0.25f, 0.125f, 0}, 24},
      {{-0.5f, 0, 0.03f}, 24},    {{0.123f, 0.061f, 0}, 1},   {{-0.5f, 0, 0}, 24},
      {{0, -0.5f, -0.02f}, 16},
  };
  std::vector<Move> moves;
  Vector3 at(on_centre_line(g.xmin + 6, g.x0), on_centre_line(g.ymin + 5, g.y0), 1.5f);
  for (const Run& run : runs) {
    for (int n = 0; n < run.moves; ++n) {
      const Vector3 next = at + run.motion;
      moves.push_back(segment(at, next));
      at = next;
    }
  }
  for (float& c : zbuf_grid().cells) c = kTop;
  TwinGrids twins(cutter);
  std::vector<float> envelope(zbuf_grid().cells.size());
  std::vector<std::size_t> painted;
  std::mt19937 engine(11);
  for (std::size_t n = 0; n < moves.size(); ++n) {
    if (n % 2 == 1) {
      std::fill(envelope.begin(), envelope.end(), kTop);
      zbuf_grid().cells.swap(envelope);
      run_reference(moves[n], cutter);
      zbuf_grid().cells.swap(envelope);
      painted.clear();
      for (std::size_t k = 0; k < envelope.size(); ++k) {
        if (envelope[k] < kTop) painted.push_back(k);
      }
      // A few cells only, so that the facets painted for one do not hide
      // those left out for another.
      for (int c = 0; c < 3 && !painted.empty(); ++c) {
        const std::size_t k = painted[engine() % painted.size()];
        const float choices[] = {std::nextafter(envelope[k], kTop), envelope[k],
                                 std::nextafter(envelope[k], -kTop)};
        twins.set(k, choices[c]);
      }
    }
    if (!twins.apply(moves[n])) return;
  }
}

// Runs expect(at) with cutter 0 of each shape on a grid of step 0.1 over
// the box at..at + 30 x -at..-at + 20, for each origin at.
template <class Expect>
void on_far_grids(std::initializer_list<Shape> shapes, std::initializer_list<float> origins,
                  const Expect& expect) {
  for (const Shape& shape : shapes) {
    for (const float at : origins) {
      SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(at));
      reset_cutter_registry();
      ASSERT_EQ(zbuf_create(0.1f, at, at + 30, -at, -at + 20, 0, kTop), 0);
      ASSERT_EQ(zbuf_add_cutter(shape.rc, shape.radius, 8, 0.1f), 0);
      expect(at);
    }
  }
}

TEST_P(FastSweep, RepeatedMotionsOverCarvedStockCarveAlike) {
  expect_repeated_motions_alike(cutter_);
}

// The same on grids away from the origin, where the rounding of the
// coordinates widens the margins the facets are left out with (and so far,
// at the last, that they are all painted).
TEST(FastSweepRuns, RepeatedMotionsOnFarGridsCarveAlike) {
  on_far_grids({{"ball", 3, 0}, {"bull", 1, 4}}, {150.0f, -2000.0f, 150000.0f},
               [](float) { expect_repeated_motions_alike(0); });
}

// Polylines whose motions repeat, each run changing one coordinate of the
// motion from the last one (the x, the y, the z to a descent and to a rise),
// so that facets stop and start facing it: a segment whose motion has the
// bits of the last one's keeps the facing tests it found, and any other
// tests them again. The first motion is always tested, also when it is
// none (a repeated point), which no facet faces.
TEST_P(FastSweep, PolylinesOfRepeatedMotionsCarveAlike) {
  const std::vector<Vector3> motions = {
      {0.5f, 0, 0},         {0.5f, 0.5f, 0},       {0.25f, 0.5f, 0},  {0.25f, 0.5f, -0.25f},
      {0.25f, 0.5f, 0.25f}, {0.25f, -0.5f, 0.25f}, {0, -0.5f, 0.25f}, {0, 0, -0.5f},
  };
  std::vector<Vector3> points = {{7, 9, 3}};
  for (const Vector3& d : motions) {
    for (int k = 0; k < 3; ++k) points.push_back(points.back() + d);
  }
  std::vector<Vector3> back(points.rbegin(), points.rend());
  expect_alike({polyline(points), polyline(back), polyline({points[0], points[0]})});
}

Vector3 random_point(std::mt19937& engine, const ZBuffer& g) {
  std::uniform_real_distribution<float> x(-6, 36), y(-6, 26), z(-1, 6);
  std::uniform_int_distribution<int> kind(0, 3);
  Vector3 p(x(engine), y(engine), z(engine));
  // One point in four on a cell centre line in x, y or both.
  switch (kind(engine)) {
    case 0: p.x = g.x0 + std::round((p.x - g.x0) / g.step) * g.step; break;
    case 1: p.y = g.y0 + std::round((p.y - g.y0) / g.step) * g.step; break;
    default: break;
  }
  return p;
}

// Random moves of every kind on one grid whose cells start at random heights,
// so that the fast sweep meets cells below, at and above the cutter.
TEST_P(FastSweep, RandomMovesOverRandomStockCarveAlike) {
  std::mt19937 engine(20241224);
  std::uniform_real_distribution<float> height(-1, kTop);
  std::uniform_int_distribution<int> call(0, 9), count(2, 12);
  std::normal_distribution<float> wander(0, 1.5f);
  ZBuffer& g = zbuf_grid();
  for (float& c : g.cells) c = kTop;
  TwinGrids twins(cutter_);
  for (std::size_t k = 0; k < g.cells.size(); k += 3) twins.set(k, height(engine));
  for (int n = 0; n < 150; ++n) {
    const int kind = call(engine);
    Move m{kind < 6   ? Call::segment
           : kind < 9 ? Call::polyline
                      : Call::stamp,
           {random_point(engine, g)}};
    const int points = m.call == Call::segment ? 2 : m.call == Call::stamp ? 1 : count(engine);
    while (int(m.points.size()) < points) {
      // Short moves from the last point, now and then a long one.
      const Vector3 last = m.points.back();
      const Vector3 next = call(engine) == 0
                               ? random_point(engine, g)
                               : Vector3(last.x + wander(engine), last.y + wander(engine),
                                         last.z + 0.2f * wander(engine));
      m.points.push_back(next);
    }
    if (!twins.apply(m)) return;
  }
}

// Level passes over stock they have carved already, at a height of 2 and
// of 0, over a grid whose box starts at (x, y) and spans 30 x 20: the level
// triangles of the cutter (flat bottoms, rims swept level) then find the
// cells they cover at or below their height, and painting them changes
// nothing. Cells set between the passes a least step above or below that
// height, to it, to the zero of the other sign, NaN, infinite or the stock
// top, inside the passes, on their borders and beyond, are carved alike.
void expect_level_passes_alike(int cutter, float x, float y) {
  const ZBuffer& g = zbuf_grid();
  const auto on_centre_line = [](float v, float origin) {
    const float step = zbuf_grid().step;
    return origin + std::round((v - origin) / step) * step;
  };
  std::mt19937 engine(35);
  std::uniform_real_distribution<float> across(x + 4, x + 26), along(y + 2, y + 18);
  for (const float z : {2.0f, 0.0f}) {
    SCOPED_TRACE("at z " + std::to_string(z));
    // A zig-zag of 1.5 mm moves, every other row on cell centre lines.
    std::vector<Vector3> zigzag;
    for (int row = 0; row < 5; ++row) {
      const float v = y + 5.0f + 2.5f * float(row);
      for (int k = 0; k <= 12; ++k) {
        const float u = x + (row % 2 == 0 ? 6.0f + 1.5f * float(k) : 24.0f - 1.5f * float(k));
        zigzag.push_back(row % 2 == 0 ? Vector3(on_centre_line(u, g.x0), on_centre_line(v, g.y0), z)
                                      : Vector3(u, v, z));
      }
    }
    std::vector<Move> passes;
    for (std::size_t k = 1; k < zigzag.size(); ++k)
      passes.push_back(segment(zigzag[k - 1], zigzag[k]));
    passes.push_back(polyline(zigzag));
    passes.push_back(stamp(zigzag[20]));
    for (float& c : zbuf_grid().cells) c = kTop;
    TwinGrids twins(cutter);
    const float values[] = {std::nextafter(z, kTop),
                            std::nextafter(z, -kTop),
                            z,
                            -z,
                            std::nanf(""),
                            INFINITY,
                            kTop,
                            std::numeric_limits<float>::denorm_min()};
    std::uniform_int_distribution<int> value(0, int(std::size(values)) - 1);
    for (int round = 0; round < 4; ++round) {
      for (const Move& m : passes) {
        if (!twins.apply(m)) return;
      }
      for (int n = 0; n < 60; ++n) {
        const auto i = std::size_t(zbuf_round((across(engine) - g.x0) / g.step));
        const auto j = std::size_t(zbuf_round((along(engine) - g.y0) / g.step));
        twins.set(i + j * std::size_t(g.nx), values[value(engine)]);
      }
    }
  }
}

TEST_P(FastSweep, LevelPassesOverCarvedStockCarveAlike) {
  expect_level_passes_alike(cutter_, 0, 0);
}

// The same away from the origin, where the rounding of the coordinates
// outgrows the nudge off the cell centre lines (and so far that no level
// triangle is tested).
TEST(FastSweepRuns, LevelPassesOnFarGridsCarveAlike) {
  on_far_grids({{"flat", 0, 3}, {"bull", 1, 4}}, {150.0f, -200.0f, 150000.0f},
               [](float at) { expect_level_passes_alike(0, at, -at); });
}

// Moves whose coordinates are not finite, or far beyond any grid, change
// nothing in either sweep or the same cells in both.
TEST_P(FastSweep, NonFiniteAndFarMovesCarveAlike) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  expect_alike({
      segment({nan, 10, 2}, {20, 10, 2}),
      segment({10, 10, 2}, {20, nan, 2}),
      segment({10, 10, nan}, {20, 10, 2}),
      segment({10, 10, 2}, {inf, 10, 2}),
      segment({-inf, 10, 2}, {10, 10, -inf}),
      polyline({{10, 10, 2}, {nan, nan, nan}, {15, 12, 2}}),
      stamp({inf, inf, 2}),
      segment({1e7f, 1e7f, 2}, {1e7f + 1, 1e7f, 2}),
      segment({-3e5f, 10, 2}, {3e5f, 10.5f, 2}),
  });
}

// Contours and links as levellinker sweeps them: circles flattened into long
// polylines at one height, joined by ramping links and plunges, level after
// level, on a grid whose cells are as coarse as the cutter's facets.
TEST(FastSweepRuns, ContoursAndLinksOfSeveralLevelsCarveAlike) {
  struct Run {
    float rc, radius, step;
  };
  for (const Run& run : {Run{0, 5, 1.0f}, Run{0, 3, 0.5f}, Run{3, 0, 0.5f}, Run{1, 4, 0.7f}}) {
    SCOPED_TRACE("cutter " + std::to_string(run.rc) + " " + std::to_string(run.radius) + ", step " +
                 std::to_string(run.step));
    reset_cutter_registry();
    ASSERT_EQ(zbuf_create(run.step, 0, 60, 0, 60, 2.5f * (run.rc + run.radius) + 2.0f, 0.0f), 0);
    const int cutter = zbuf_add_cutter(run.rc, run.radius, 30, 0.1f);
    ASSERT_EQ(cutter, 0);
    TwinGrids twins(cutter);
    for (int level = 1; level <= 3; ++level) {
      const float z = -1.5f * static_cast<float>(level);
      for (const float r : {16.0f, 12.0f, 8.0f, 4.0f}) {
        std::vector<Vector3> circle;
        const int n = 40 + static_cast<int>(4.0f * r);
        for (int k = 0; k <= n; ++k) {
          const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
          circle.push_back({30.0f + r * std::cos(a), 30.0f + r * std::sin(a), z});
        }
        if (!twins.apply(polyline(circle))) return;
        const Vector3 end = circle.back();
        // A ramping link inward, a plunge and a lift.
        if (!twins.apply(segment(end, {end.x - 4.0f, end.y + 0.3f, z + 0.5f}))) return;
        if (!twins.apply(
                segment({end.x - 4.0f, end.y + 0.3f, z + 3.0f}, {end.x - 4.0f, end.y + 0.3f, z})))
          return;
        if (!twins.apply(
                segment({end.x - 4.0f, end.y + 0.3f, z}, {end.x - 4.0f, end.y + 0.3f, z + 3.0f})))
          return;
      }
    }
  }
}

// Level contours swept again over the stock they carved, as levellinker's
// passes beside and below one another do, with cells raised between the
// sweeps: the quadrilaterals the cutter's level edges sweep then mostly
// find the cells they may cover no higher and are left out, and every cell
// raised under one must be carved again as the plain sweep carves it. Each
// run has its own cutter, step and grid origin; the contours are circles of
// short moves at two heights (one of them 0, whose zeros of either sign are
// kept as painted), a zig-zag on cell centre lines (the rim's vertices
// nudged off them), an arc that leaves the grid, and a ramp whose
// quadrilaterals are not level. The cells raised are set a least step above
// or below the height, to it, to the zero of the other sign, NaN, infinite
// or the stock top, one in five of those under the contours.
TEST(FastSweepRuns, LevelContoursOverRaisedCellsCarveAlike) {
  struct Run {
    Shape shape;
    float step, x, y;
  };
  const Run runs[] = {
      {{"flat", 0, 5}, 1.0f, 0, 0},         {{"flat", 0, 3}, 0.2f, 0.13f, -0.07f},
      {{"flat", 0, 2}, 0.37f, -200, 150},   {{"bull", 1, 4}, 0.5f, 40, 0.25f},
      {{"ball", 3, 0}, 0.5f, 0.05f, 0.05f}, {{"flat", 0, 5}, 0.7f, 3000, -1000},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(std::string(run.shape.name) + " " + std::to_string(run.shape.radius) + ", step " +
                 std::to_string(run.step) + " at " + std::to_string(run.x) + ", " +
                 std::to_string(run.y));
    reset_cutter_registry();
    ASSERT_EQ(zbuf_create(run.step, run.x, run.x + 40, run.y, run.y + 30, 0, kTop), 0);
    ASSERT_EQ(zbuf_add_cutter(run.shape.rc, run.shape.radius, 8, 0.1f), 0);
    const ZBuffer& g = zbuf_grid();
    const auto on_line = [&g](float v, float origin) {
      return origin + std::round((v - origin) / g.step) * g.step;
    };
    for (const float z : {1.5f, 0.0f}) {
      SCOPED_TRACE("at z " + std::to_string(z));
      std::vector<Move> contours;
      for (const float r : {11.0f, 7.5f, 4.0f}) {
        std::vector<Vector3> circle;
        const int n = static_cast<int>(5.0f * r);
        for (int k = 0; k <= n; ++k) {
          const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
          circle.push_back({run.x + 20 + r * std::cos(a), run.y + 15 + r * std::sin(a), z});
        }
        contours.push_back(polyline(circle));
      }
      std::vector<Vector3> zigzag;
      for (int k = 0; k <= 24; ++k) {
        const float u = run.x + 8 + 1.0f * static_cast<float>(k);
        const float v = run.y + (k % 2 == 0 ? 5.0f : 6.5f);
        zigzag.push_back({on_line(u, g.x0), on_line(v, g.y0), z});
      }
      contours.push_back(polyline(zigzag));
      contours.push_back(polyline(arc(run.x + 36, run.y + 26, 3, z, z, 12)));  // past the grid
      contours.push_back(polyline({{run.x + 10, run.y + 24, z + 0.6f},
                                   {run.x + 13, run.y + 24.5f, z + 0.3f},
                                   {run.x + 16, run.y + 24.2f, z}}));
      for (std::size_t k = 1; k < zigzag.size(); k += 5)
        contours.push_back(segment(zigzag[k - 1], zigzag[k]));
      for (float& c : zbuf_grid().cells) c = kTop;
      TwinGrids twins(0);
      const float values[] = {
          std::nextafter(z, kTop), std::nextafter(z, -kTop), z, -z, std::nanf(""), INFINITY, kTop};
      std::mt19937 engine(351);
      std::uniform_int_distribution<int> pick(0, 4), value(0, int(std::size(values)) - 1);
      for (int round = 0; round < 4; ++round) {
        for (const Move& m : contours) {
          if (!twins.apply(m)) return;
        }
        for (std::size_t k = 0; k < g.cells.size(); ++k) {
          if (g.cells[k] <= z + 0.6f && pick(engine) == 0) twins.set(k, values[value(engine)]);
        }
      }
    }
  }
}

// A grid far from the origin, where the coordinates keep fewer places below
// the point, and a grid whose step changed after the cutter was built, so
// that the facets' prepared steps no longer match the grid's.
TEST(FastSweepRuns, FarGridsAndChangedStepsCarveAlike) {
  struct Case {
    float x, y, step, new_step;
    Shape shape;
  };
  const Case cases[] = {
      {4000, -2500, 0.1f, 0.1f, {"flat", 0, 2}},
      {4000, -2500, 0.37f, 0.37f, {"ball", 2, 0}},
      {-90000, 30000, 0.5f, 0.5f, {"bull", 0.5f, 2}},
      {0, 0, 0.25f, 0.3f, {"flat", 0, 2}},
      {0, 0, 0.25f, 0.2f, {"ball", 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape.name) + " at " + std::to_string(c.x) + ", step " +
                 std::to_string(c.step));
    reset_cutter_registry();
    ASSERT_EQ(zbuf_create(c.step, c.x, c.x + 20, c.y, c.y + 15, 1, kTop), 0);
    const int cutter = zbuf_add_cutter(c.shape.rc, c.shape.radius, 8, 0.1f);
    ASSERT_EQ(cutter, 0);
    zbuf_set_step(c.new_step);
    TwinGrids twins(cutter);
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> dx(-2, 22), dy(-2, 17), dz(0, 4);
    Vector3 last(c.x + 10, c.y + 7, 2);
    for (int n = 0; n < 60; ++n) {
      const Vector3 next(c.x + dx(engine), c.y + dy(engine), n % 3 == 0 ? last.z : dz(engine));
      const Move m = n % 4 == 0 ? polyline({last, {last.x + 0.5f, last.y, last.z}, next})
                                : segment(last, next);
      if (!twins.apply(m)) return;
      last = next;
    }
  }
}

// A grid made again with the same origin and step but more rows and
// columns, after a motion that ended near the top of the former one: the
// motions that start where the last one ended (whose placed vertices the
// sweep keeps) carve alike, the first with its trailing part beyond the
// former grid.
TEST(FastSweepRuns, GridMadeAgainLargerCarvesAlike) {
  for (const Shape& shape : {Shape{"flat", 0, 3}, Shape{"ball", 2, 0}}) {
    SCOPED_TRACE(shape.name);
    reset_cutter_registry();
    ASSERT_EQ(zbuf_create(0.25f, 0, 10, 0, 10, 1, kTop), 0);
    ASSERT_EQ(zbuf_add_cutter(shape.rc, shape.radius, 8, 0.1f), 0);
    zbuf_sweep_cutter(5, 3, 2, 5, 10.5f, 2, 0);
    ASSERT_EQ(zbuf_create(0.25f, 0, 20, 0, 20, 1, kTop), 0);
    TwinGrids twins(0);
    if (!twins.apply(segment({5, 10.5f, 2}, {5.5f, 7, 2}))) return;
    zbuf_sweep_polyline(2, std::vector<float>{5, 5}, std::vector<float>{3, 10.5f},
                        std::vector<float>{2, 2}, 0);
    ASSERT_EQ(zbuf_create(0.25f, 0, 30, 0, 30, 1, kTop), 0);
    TwinGrids again(0);
    if (!again.apply(polyline({{5, 10.5f, 2}, {5, 12, 2}, {7, 9, 2}}))) return;
  }
}

const Shape kShapes[] = {{"flat 3", 0, 3},      {"flat 0.4", 0, 0.4f}, {"ball 3", 3, 0},
                         {"ball 0.5", 0.5f, 0}, {"bull 1 5", 1, 5},    {"bull 0.5 2", 0.5f, 2}};

std::vector<Setup> setups() {
  std::vector<Setup> all;
  for (const Shape& s : kShapes) {
    for (const float step : {0.1f, 0.2f, 0.37f, 1.0f}) all.push_back({s, step});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Shapes, FastSweep, testing::ValuesIn(setups()), setup_name);

}  // namespace
}  // namespace zmt::geom
