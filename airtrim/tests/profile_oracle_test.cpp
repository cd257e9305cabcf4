// The tool profiles against the tool's exact shape: on a grid of random
// heights, the stock under a flat, ball and bull-nose tool and the cut at
// random points (the grid's corners and beyond among them) agree with a
// direct computation from the tool's surface, within the resolution of the
// tables (rho^2 to 0.0005), and no cell beyond the tool changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "airtrim/toolprofile.h"
#include "stockgeom/zbuffer.h"

namespace zmt::air {
namespace {

// A tool by its corner radius c and radius R as the registry takes them.
struct Tool {
  double corner, radius;
  double reach() const { return radius == 0 ? corner : radius; }
  // Depth of the surface below the reference point at squared distance rho2
  // from the axis (rho2 within the reach).
  double depth(double rho2) const {
    const double rho = std::sqrt(std::max(0.0, rho2));
    if (corner == 0) return 0;
    if (radius == 0) return std::sqrt(std::max(0.0, corner * corner - rho2));
    const double flat = radius - corner;
    if (rho <= flat) return corner;
    const double across = rho - flat;
    return std::sqrt(std::max(0.0, corner * corner - across * across));
  }
};

// Squared distances closer than this to the rim may fall either side of it
// in the table; heights are compared over that band of rho^2.
constexpr double band = 0.0011;
constexpr double slack = 2e-5;

// What the oracle knows of one cell under the tool at (x, y).
struct CellBounds {
  bool certainly_in = false;
  bool possibly_in = false;
  double deepest = 0, shallowest = 0;  // the surface's depth over the band
};

CellBounds bounds(const Tool& t, double dx, double dy) {
  const double rho2 = dx * dx + dy * dy;
  const double rim2 = t.reach() * t.reach();
  CellBounds b;
  b.certainly_in = rho2 < rim2 - band;
  b.possibly_in = rho2 <= rim2 + band;
  b.deepest = t.depth(std::max(0.0, rho2 - band));
  b.shallowest = t.depth(std::min(rim2, rho2 + band));
  return b;
}

class ProfileOracle : public testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    ASSERT_EQ(geom::zbuf_create(GetParam(), 0, 20, 0, 15, 0, 0), 0);
    std::uniform_real_distribution<float> height(-5, 5);
    for (float& c : geom::zbuf_grid().cells) c = height(random_);
  }
  void TearDown() override {
    reset_profiles();
    geom::zbuf_reset();
  }

  double centre_x(int i) const { return double(geom::zbuf_grid().x0) + i * double(GetParam()); }
  double centre_y(int j) const { return double(geom::zbuf_grid().y0) + j * double(GetParam()); }

  // Random points over the grid and around it, and its four corners.
  std::vector<std::pair<float, float>> points() {
    const geom::ZBuffer& g = geom::zbuf_grid();
    const float right = g.x0 + float(g.nx - 1) * g.step, top = g.y0 + float(g.ny - 1) * g.step;
    std::vector<std::pair<float, float>> p{{g.x0, g.y0}, {right, g.y0},       {g.x0, top},
                                           {right, top}, {g.x0 - 2, top + 1}, {right + 40, 7}};
    std::uniform_real_distribution<float> x(-4, 24), y(-4, 19);
    for (int k = 0; k < 40; ++k) p.emplace_back(x(random_), y(random_));
    return p;
  }

  std::mt19937 random_{20240611};
};

const Tool tools[] = {{0, 3}, {2.5, 0}, {1, 3}, {0.5, 4.2}};

TEST_P(ProfileOracle, StockUnderTheToolMatchesTheToolShape) {
  const geom::ZBuffer& g = geom::zbuf_grid();
  for (const Tool& t : tools) {
    const int slot = zbuf_add_tool(float(t.corner), float(t.radius));
    ASSERT_GE(slot, 0);
    for (const auto& [x, y] : points()) {
      double low = no_stock, high = no_stock;
      bool any_in = false;
      for (int j = 0; j < g.ny; ++j) {
        for (int i = 0; i < g.nx; ++i) {
          const CellBounds b = bounds(t, centre_x(i) - x, centre_y(j) - y);
          const double cell = g.at(i, j);
          if (b.certainly_in) low = std::max(low, cell + b.shallowest);
          if (b.possibly_in) high = std::max(high, cell + b.deepest);
          any_in = any_in || b.possibly_in;
        }
      }
      const float got = zbuf_stock_under_tool(x, y, slot);
      if (!any_in) {
        // Only cells beyond the tool, if any: each adds its height less 99999.
        EXPECT_LT(got, -99990.0f) << x << "," << y;
        continue;
      }
      EXPECT_GE(got, low - slack) << t.corner << "/" << t.radius << " at " << x << "," << y;
      EXPECT_LE(got, high + slack) << t.corner << "/" << t.radius << " at " << x << "," << y;
    }
  }
}

TEST_P(ProfileOracle, CutFollowsTheToolShapeAndLeavesTheRest) {
  geom::ZBuffer& g = geom::zbuf_grid();
  std::uniform_real_distribution<float> level(-4, 4);
  for (const Tool& t : tools) {
    const int slot = zbuf_add_tool(float(t.corner), float(t.radius));
    for (const auto& [x, y] : points()) {
      const std::vector<float> before = g.cells;
      const float z = level(random_);
      zbuf_cut(x, y, z, slot);
      for (int j = 0; j < g.ny; ++j) {
        for (int i = 0; i < g.nx; ++i) {
          const CellBounds b = bounds(t, centre_x(i) - x, centre_y(j) - y);
          const double old = before[std::size_t(i + j * g.nx)];
          const double now = g.at(i, j);
          if (!b.possibly_in) {
            ASSERT_EQ(now, old) << i << "," << j << " beyond the tool at " << x << "," << y;
            continue;
          }
          const double lowest = std::min(old, z - b.deepest);
          const double highest = b.certainly_in ? std::min(old, z - b.shallowest) : old;
          ASSERT_GE(now, lowest - slack) << i << "," << j << " under the tool at " << x << "," << y;
          ASSERT_LE(now, highest + slack)
              << i << "," << j << " under the tool at " << x << "," << y;
        }
      }
    }
  }
}

// The scan of a tool's square as written plainly: every column and row from
// the cell of x - R to that of x + R, centres advanced from the first one
// row after row, cells beyond the grid skipped.
template <typename Visit>
void plain_scan(int slot, float x, float y, Visit visit) {
  geom::ZBuffer& g = geom::zbuf_grid();
  const float r = profile_radius(slot);
  const std::vector<float>& table = profile_table(slot);
  float yc = g.y0 + float(g.row_of(y - r)) * g.step;
  for (std::int64_t j = g.row_of(y - r); j <= g.row_of(y + r); ++j, yc += g.step) {
    float xc = g.x0 + float(g.column_of(x - r)) * g.step;
    for (std::int64_t i = g.column_of(x - r); i <= g.column_of(x + r); ++i, xc += g.step) {
      if (!g.contains(i, j)) continue;
      const float rho2 = (xc - x) * (xc - x) + (yc - y) * (yc - y);
      const int index = geom::zbuf_round(rho2 * 1000.0f);
      visit(g.at(i, j), index < int(table.size()) ? table[std::size_t(index)] : beyond_tool);
    }
  }
}

TEST_P(ProfileOracle, TheScanEqualsThePlainScanBitForBit) {
  geom::ZBuffer& g = geom::zbuf_grid();
  std::uniform_real_distribution<float> level(-4, 4);
  for (const Tool& t : tools) {
    const int slot = zbuf_add_tool(float(t.corner), float(t.radius));
    for (const auto& [x, y] : points()) {
      float plain = no_stock;
      plain_scan(slot, x, y,
                 [&](float cell, float entry) { plain = std::max(plain, cell + entry); });
      ASSERT_EQ(zbuf_stock_under_tool(x, y, slot), plain) << x << "," << y;
      const float z = level(random_);
      std::vector<float> expected = g.cells;
      std::swap(expected, g.cells);
      plain_scan(slot, x, y, [&](float& cell, float entry) { cell = std::min(cell, z - entry); });
      std::swap(expected, g.cells);
      zbuf_cut(x, y, z, slot);
      ASSERT_EQ(g.cells, expected) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ProfileOracle, testing::Values(0.5f, 0.3f));

// The query and the cut go by blocks of cells; on stock carved into
// pockets and ledges, with cells that are NaN or infinite among them, on
// grids of several shapes and with tools from a small ball to a face mill
// far larger than the grid's side, every answer and every grid they leave
// hold the same bits as the plain scan's.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_cells(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

float plain_stock_under(int slot, float x, float y) {
  float best = no_stock;
  plain_scan(slot, x, y, [&](float cell, float entry) {
    const float v = cell + entry;
    if (v > best) best = v;
  });
  return best;
}

void plain_cut(int slot, float x, float y, float z) {
  plain_scan(slot, x, y, [&](float& cell, float entry) {
    const float v = z - entry;
    if (v < cell) cell = v;
  });
}

// Pockets and ledges at random heights, a few odd cells; written to the
// cells directly, as the grid is told.
void carve_pockets(std::mt19937& random) {
  geom::ZBuffer& g = geom::zbuf_grid();
  std::uniform_int_distribution<int> column(0, g.nx - 1), row(0, g.ny - 1), side(1, 60);
  std::uniform_real_distribution<float> height(-8, 18);
  for (int n = 0; n < 25; ++n) {
    const int i0 = column(random), j0 = row(random), w = side(random), h = side(random);
    const float z = height(random);
    for (int j = j0; j < std::min(j0 + h, g.ny); ++j) {
      for (int i = i0; i < std::min(i0 + w, g.nx); ++i) g.at(i, j) = z;
    }
  }
  for (int n = 0; n < 200; ++n) g.at(column(random), row(random)) = height(random);
  g.at(column(random), row(random)) = std::nanf("");
  g.at(column(random), row(random)) = std::numeric_limits<float>::infinity();
  g.at(column(random), row(random)) = -std::numeric_limits<float>::infinity();
  geom::zbuf_cells_changed();
}

struct Shape {
  float step, xmax, ymax;
};

class BlockQuery : public testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    ASSERT_EQ(geom::zbuf_create(GetParam().step, 0, GetParam().xmax, 0, GetParam().ymax, 0, 20), 0);
    carve_pockets(random_);
  }
  void TearDown() override {
    reset_profiles();
    geom::zbuf_reset();
  }

  // Queries and cuts at random points over the grid and around it.
  void expect_plain_moves(int slot, int moves) {
    geom::ZBuffer& g = geom::zbuf_grid();
    const float r = profile_radius(slot);
    std::uniform_real_distribution<float> x(-r - 5, GetParam().xmax + r + 5),
        y(-r - 5, GetParam().ymax + r + 5), z(-10, 22);
    std::bernoulli_distribution query(0.6);
    for (int n = 0; n < moves; ++n) {
      const float px = x(random_), py = y(random_);
      if (query(random_)) {
        const float fast = zbuf_stock_under_tool(px, py, slot);
        const float plain = plain_stock_under(slot, px, py);
        ASSERT_TRUE(same_bits(fast, plain))
            << "query at " << px << "," << py << ": " << fast << " against " << plain;
      } else {
        const float pz = z(random_);
        std::vector<float> expected = g.cells;
        std::swap(expected, g.cells);
        plain_cut(slot, px, py, pz);
        std::swap(expected, g.cells);
        zbuf_cut(px, py, pz, slot);
        ASSERT_TRUE(same_cells(g.cells, expected)) << "cut at " << px << "," << py << "," << pz;
      }
    }
  }

  std::mt19937 random_{20250101};
};

TEST_P(BlockQuery, FlatTorusBallAndFaceMillGiveThePlainAnswersAndCuts) {
  struct Tool {
    float corner, radius;
  };
  const float side = std::max(GetParam().xmax, GetParam().ymax);
  const Tool tools[] = {{0, 0.2f * side},  {3, 0.2f * side + 3}, {4, 0.1f * side},
                        {5, 0.25f * side}, {0, 1.3f * side},     {0, 1.5f}};
  for (const Tool& t : tools) {
    SCOPED_TRACE(std::to_string(t.corner) + "/" + std::to_string(t.radius));
    const int slot = zbuf_add_tool(t.corner, t.radius);
    ASSERT_GE(slot, 0);
    expect_plain_moves(slot, 120);
  }
}

// The grid changed by its own operations, or by writes it is told of,
// between the queries and cuts: the blocks follow it.
TEST_P(BlockQuery, AGridChangedOtherwiseIsFollowed) {
  const int slot = zbuf_add_tool(2, 0.15f * GetParam().xmax);
  ASSERT_GE(slot, 0);
  geom::ZBuffer& g = geom::zbuf_grid();
  expect_plain_moves(slot, 20);
  geom::zbuf_fill(30);
  expect_plain_moves(slot, 20);
  geom::zbuf_deposit_segment(1, 1, 45, GetParam().xmax - 1, GetParam().ymax - 1, 35);
  expect_plain_moves(slot, 20);
  geom::zbuf_raise_cell(GetParam().xmax / 2, GetParam().ymax / 2, 60);
  expect_plain_moves(slot, 20);
  g.at(g.nx / 3, g.ny / 3) = 70;
  geom::zbuf_cells_changed();
  expect_plain_moves(slot, 20);
  carve_pockets(random_);
  expect_plain_moves(slot, 20);
}

INSTANTIATE_TEST_SUITE_P(Grids, BlockQuery,
                         testing::Values(Shape{0.5f, 100, 80}, Shape{0.37f, 37, 61},
                                         Shape{1.0f, 3, 90}, Shape{0.25f, 20, 20}));

}  // namespace
}  // namespace zmt::air
