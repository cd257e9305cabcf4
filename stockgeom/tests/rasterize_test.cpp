#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "stockgeom/sweep.h"
#include "stockgeom/tests/raster_oracle.h"
#include "stockgeom/zbuffer.h"

namespace zmt::geom {
namespace {

constexpr float kHigh = 1000.0f;

struct Comparison {
  int painted = 0;
  int decided = 0;
};

// Paints one triangle on a fresh grid and compares every cell with the
// direct test of its centre.
Comparison compare_with_oracle(Vector3 p1, Vector3 p2, Vector3 p3, bool prepared_path) {
  ZBuffer& g = zbuf_grid();
  for (float& c : g.cells) c = kHigh;
  sort_triangle_vertices(p1, p2, p3);
  if (prepared_path) {
    Facet f;
    Vector3 n = cross(p2 - p1, p3 - p1);
    n.normalize();
    set_raster_data(f, p1, p2, p3, n, g.step);
    rasterize_facet(f, p1, p2, p3);
  } else {
    rasterize_triangle(p1, p2, p3);
  }
  const oracle::Point a = oracle::to_point(p1), b = oracle::to_point(p2), c = oracle::to_point(p3);
  Comparison result;
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      bool ambiguous = false;
      const double expected = oracle::fill_rule_height(a, b, c, oracle::centre_x(g, i),
                                                       oracle::centre_y(g, j), 2e-3, ambiguous);
      const float cell = g.at(i, j);
      if (cell != kHigh) ++result.painted;
      if (ambiguous) {
        // Either way, a painted cell holds the plane's height.
        if (cell != kHigh) {
          EXPECT_NEAR(cell,
                      oracle::plane_height(a, b, c, oracle::centre_x(g, i), oracle::centre_y(g, j)),
                      2e-3);
        }
        continue;
      }
      ++result.decided;
      if (expected == oracle::kNone) {
        EXPECT_EQ(cell, kHigh) << "cell " << i << "," << j << " painted outside";
      } else {
        EXPECT_NEAR(cell, expected, 2e-3) << "cell " << i << "," << j;
      }
    }
  }
  return result;
}

std::mt19937& random() {
  static std::mt19937 engine(20261222);
  return engine;
}

Vector3 random_vertex(float lo, float hi) {
  std::uniform_real_distribution<float> xy(lo, hi);
  std::uniform_real_distribution<float> z(-5, 5);
  return {xy(random()), xy(random()), z(random())};
}

// Triangles steep enough (|nz| >= 0.2) that float stepping of the plane stays
// within the comparison tolerance.
bool usable(const Vector3& a, const Vector3& b, const Vector3& c) {
  Vector3 n = cross(b - a, c - a);
  const float len = n.length();
  return len > 0.01f && std::fabs(n.z / len) >= 0.2f;
}

void run_random_triangles(bool prepared_path, float lo, float hi, int count) {
  ASSERT_EQ(zbuf_create(0.37f, 0, 20, 0, 15, 0, kHigh), 0);
  int painted = 0;
  for (int k = 0; k < count;) {
    const Vector3 a = random_vertex(lo, hi), b = random_vertex(lo, hi), c = random_vertex(lo, hi);
    if (!usable(a, b, c)) continue;
    painted += compare_with_oracle(a, b, c, prepared_path).painted;
    ++k;
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GT(painted, 100);  // the triangles really covered cells
}

TEST(Rasterize, RandomTrianglesMatchTheDirectTestOfEveryCell) {
  run_random_triangles(false, 0, 20, 300);
}

TEST(Rasterize, PreparedSlopesPaintLikeTheGeneralPath) { run_random_triangles(true, 0, 20, 300); }

// Triangles reaching far beyond the grid paint only the cells inside it
// (the sanitizer build checks that nothing is written outside).
TEST(Rasterize, TrianglesBeyondTheGridAreClipped) { run_random_triangles(false, -40, 60, 200); }

TEST(Rasterize, SmallTrianglesBetweenCentres) { run_random_triangles(false, 3, 4, 200); }

// Edges through cell centres, in exact arithmetic: centres on the lower line
// or the left edge stay, centres on the upper line or the right edge are
// painted.
TEST(Rasterize, FillRuleOnBorders) {
  struct Case {
    Vector3 a, b, c;
    std::vector<std::pair<int, int>> cells;  // centres (x, y) painted
  };
  const Case cases[] = {
      // flat bottom: y > 0, x > 0, x <= 4 - y
      {{0, 0, 1}, {4, 0, 1}, {0, 4, 1}, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {1, 3}}},
      // flat top: y <= 4, x > 0, x <= y
      {{0, 0, 1},
       {0, 4, 1},
       {4, 4, 1},
       {{1, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
      // P2 right of P1 P3: x > 0, x <= y below y = 2, x <= 4 - y above
      {{0, 0, 1}, {2, 2, 1}, {0, 4, 1}, {{1, 1}, {1, 2}, {2, 2}, {1, 3}}},
      // P2 left of P1 P3: x > -y below y = 2, x > y - 4 above, x <= 0
      {{0, 0, 1}, {-2, 2, 1}, {0, 4, 1}, {{0, 1}, {-1, 2}, {0, 2}, {0, 3}}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(zbuf_create(1, -5, 5, -5, 5, 0, 5), 0);  // centres on the integers
    Vector3 a = c.a, b = c.b, d = c.c;
    sort_triangle_vertices(a, b, d);
    rasterize_triangle(a, b, d);
    const ZBuffer& g = zbuf_grid();
    int painted = 0;
    for (int j = 0; j < g.ny; ++j) {
      for (int i = 0; i < g.nx; ++i) {
        const std::pair<int, int> centre{i - 6, j - 6};
        const bool expected = std::find(c.cells.begin(), c.cells.end(), centre) != c.cells.end();
        EXPECT_EQ(g.at(i, j), expected ? 1.0f : 5.0f) << centre.first << "," << centre.second;
        painted += g.at(i, j) == 1.0f;
      }
    }
    EXPECT_EQ(painted, int(c.cells.size()));
  }
}

TEST(Rasterize, VerticalAndDegenerateTrianglesPaintNothing) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, kHigh), 0);
  const std::vector<float> before = zbuf_grid().cells;
  rasterize_triangle({1, 1, 0}, {5, 1, 0}, {3, 1, 4});                // in the plane y = 1
  rasterize_triangle({1, 1, 0}, {5, 5, 0}, {3, 3, 4});                // in the plane x = y
  rasterize_triangle({1, 1, 0}, {1, 1, 0}, {4, 6, 0});                // no area
  rasterize_triangle({1, 1, 0}, {3, 1.00005f, 0}, {6, 1.00009f, 0});  // no height
  EXPECT_EQ(zbuf_grid().cells, before);
}

TEST(Rasterize, CellsOnlyGoDown) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  ZBuffer& g = zbuf_grid();
  for (std::size_t k = 0; k < g.cells.size(); ++k) g.cells[k] = float(k % 7) - 3;  // -3 .. 3
  const std::vector<float> before = g.cells;
  rasterize_triangle({1.1f, 1.2f, 0}, {8.9f, 2.3f, 0}, {4.2f, 9.1f, 0});
  int lowered = 0;
  for (std::size_t k = 0; k < g.cells.size(); ++k) {
    // The triangle lies at z = 0: a cell keeps its height or drops to 0.
    if (before[k] <= 0) {
      EXPECT_EQ(g.cells[k], before[k]);
    } else {
      EXPECT_TRUE(g.cells[k] == before[k] || g.cells[k] == 0.0f);
    }
    lowered += g.cells[k] != before[k];
  }
  EXPECT_GT(lowered, 30);
}

TEST(Rasterize, SortOrdersByYThenX) {
  struct Case {
    Vector3 a, b, c;
    Vector3 first, second, third;
  };
  const Case cases[] = {
      {{0, 3, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}},
      {{5, 1, 0}, {2, 1.00005f, 0}, {0, 4, 0}, {2, 1.00005f, 0}, {5, 1, 0}, {0, 4, 0}},
      {{1, 2, 0}, {3, 2, 0}, {2, 1, 0}, {2, 1, 0}, {1, 2, 0}, {3, 2, 0}},
  };
  for (const auto& c : cases) {
    Vector3 a = c.a, b = c.b, d = c.c;
    sort_triangle_vertices(a, b, d);
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
    EXPECT_EQ(d, c.third);
  }
}

TEST(Rasterize, NudgeMovesCoordinatesOffCellCentreLines) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);  // centres at -0.5 + 0.5 k
  Vector3 a(3.0005f, 1.2f, 7), b(2.9995f, 4.0f, 7), c(6.3f, 5.4991f, 7);
  EXPECT_TRUE(nudge_triangle(a, b, c));
  EXPECT_NEAR(a.x, 3.001f, 1e-6);
  EXPECT_EQ(a.y, 1.2f);
  EXPECT_NEAR(b.x, 3.001f, 1e-6);
  EXPECT_NEAR(b.y, 4.001f, 1e-6);
  EXPECT_EQ(c.x, 6.3f);
  EXPECT_NEAR(c.y, 5.501f, 1e-6);
  EXPECT_EQ(a.z, 7.0f);
  Vector3 d(3.0011f, 1.2f, 0), e(1.3f, 1.4f, 0), f(2.2f, 2.1f, 0);
  EXPECT_FALSE(nudge_triangle(d, e, f));
  EXPECT_EQ(d, Vector3(3.0011f, 1.2f, 0));
}

}  // namespace
}  // namespace zmt::geom
