// Tool profiles over the stock grid: the offset of a tool, the tables, the
// registry, the cut, the stock query, the sweep and the dumps.
#include "airtrim/toolprofile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "stockgeom/zbuffer.h"
#include "system/memory.h"
#include "tests/support/testkit.h"

namespace zmt::air {
namespace {

class ProfileTest : public testing::Test {
 protected:
  void TearDown() override {
    reset_profiles();
    geom::zbuf_reset();
  }
  // A grid over [-10, 10] x [-10, 10] whose cell centres are multiples of the
  // step, every cell at z.
  static void flat_grid(float step, float z) {
    ASSERT_EQ(geom::zbuf_create(step, -10, 10, -10, 10, 0, z), 0);
  }
  static float cell_at(float x, float y) {
    const geom::ZBuffer& g = geom::zbuf_grid();
    return g.at(g.column_of(x), g.row_of(y));
  }
};

TEST(OffsetRadii, OffsetsTheToolSurface) {
  struct Case {
    float corner, radius, offset;
    OffsetTool expected;
  };
  const Case cases[] = {
      {0, 5, -0.5f, {0, 4.5f, -0.5f}},  // a flat end shrinks and drops
      {0, 5, 3, {3, 8, 0}},             // and grows into a torus
      {1, 5, -0.5f, {0.5f, 4.5f, 0}},   // a torus keeps some corner
      {1, 5, -2, {0, 4, -1}},           // or becomes a flat end
      {5, 0, -0.5f, {4.5f, 0, 0}},      // a ball stays a ball
      {0.3f, 0, -0.5f, {0, 0, 0}},      // down to nothing
  };
  for (const Case& c : cases) {
    const OffsetTool t = offset_radii(c.corner, c.radius, c.offset);
    EXPECT_FLOAT_EQ(t.corner, c.expected.corner) << c.corner << " " << c.radius << " " << c.offset;
    EXPECT_FLOAT_EQ(t.radius, c.expected.radius) << c.corner << " " << c.radius << " " << c.offset;
    EXPECT_FLOAT_EQ(t.shift, c.expected.shift) << c.corner << " " << c.radius << " " << c.offset;
  }
}

TEST(OffsetRadii, AnOffsetThatLeavesNothingIsReported) {
  testing::internal::CaptureStdout();
  const OffsetTool t = offset_radii(0, 0.4f, -0.5f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " offset impossible\n");
  EXPECT_EQ(t.corner, 0.0f);
  EXPECT_EQ(t.radius, 0.0f);
  EXPECT_EQ(t.shift, 0.0f);
}

TEST_F(ProfileTest, TablesHoldTheDepthOfTheToolBelowItsReferencePoint) {
  flat_grid(0.5f, 0);
  struct Case {
    float corner, radius;
    int size;
    std::vector<std::pair<int, float>> entries;  // index, value
  };
  const Case cases[] = {
      // round(((5 x 1.4142135) + 0.5)^2 x 1000) entries; 0 up to round(25 x 1000).
      {0, 5, 57321, {{0, 0}, {25000, 0}, {25001, beyond_tool}, {57320, beyond_tool}}},
      // A ball of 2: sqrt(4 - i / 1000).
      {2, 0, 11078, {{0, 2}, {1000, 1.7320508f}, {4000, 0}, {4001, beyond_tool}}},
      // A torus (1, 5): the corner up to round(16 x 1000), then the arc.
      {1, 5, 57321, {{0, 1}, {16000, 1}, {20250, 0.8660254f}, {25000, 0}, {25001, beyond_tool}}},
  };
  for (const Case& c : cases) {
    const int slot = zbuf_add_tool(c.corner, c.radius);
    ASSERT_GE(slot, 0);
    const std::vector<float>& table = profile_table(slot);
    EXPECT_EQ(static_cast<int>(table.size()), c.size);
    EXPECT_EQ(profile_radius(slot), c.corner != 0 && c.radius == 0 ? c.corner : c.radius);
    for (const auto& [index, value] : c.entries) {
      EXPECT_FLOAT_EQ(table[static_cast<std::size_t>(index)], value)
          << c.corner << " " << c.radius << " @" << index;
    }
  }
}

TEST_F(ProfileTest, TheRegistryRefusesAProfileWithoutAGridAndAnEleventh) {
  EXPECT_EQ(zbuf_add_tool(0, 5), -1);
  flat_grid(0.5f, 0);
  for (int k = 0; k < profile_slots; ++k) EXPECT_EQ(zbuf_add_tool(0, 1), k);
  EXPECT_EQ(zbuf_add_tool(0, 1), -1);
  EXPECT_EQ(profile_count(), profile_slots);
  // A released slot keeps its place and is not reused.
  zbuf_free_tool(3);
  EXPECT_TRUE(profile_table(3).empty());
  EXPECT_EQ(zbuf_add_tool(0, 1), -1);
  EXPECT_EQ(zbuf_stock_under_tool(0, 0, 3), no_stock);
  EXPECT_EQ(zbuf_stock_under_tool(0, 0, 11), no_stock);
  EXPECT_EQ(zbuf_stock_under_tool(0, 0, -1), no_stock);
}

TEST_F(ProfileTest, AProfileWhoseTableExceedsTheMemoryLimitIsRefused) {
  flat_grid(0.5f, 0);
  sys::set_memory_limit(16 << 20);
  EXPECT_EQ(zbuf_add_tool(0, 100), -1);  // a table of about 80 MB
  EXPECT_EQ(zbuf_add_tool(0, 5), 0);
}

TEST_F(ProfileTest, AGridReleasedRefusesNewProfiles) {
  flat_grid(0.5f, 0);
  geom::zbuf_free();
  EXPECT_EQ(zbuf_add_tool(0, 5), -1);
}

TEST_F(ProfileTest, AFlatCutLowersExactlyTheCellsUnderTheTool) {
  flat_grid(0.5f, 10);
  const int flat = zbuf_add_tool(0, 5);
  zbuf_cut(0, 0, 4, flat);
  const geom::ZBuffer& g = geom::zbuf_grid();
  int lowered = 0;
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      // Centres are multiples of 0.5: rho^2 x 1000 is exact.
      const double x = -10.5 + 0.5 * i, y = -10.5 + 0.5 * j;
      const bool under = x * x + y * y <= 25.0;
      EXPECT_EQ(g.at(i, j), under ? 4.0f : 10.0f) << x << "," << y;
      lowered += under;
    }
  }
  EXPECT_EQ(lowered, 317);  // lattice points of spacing 0.5 within radius 5
  // A second cut above the stock changes nothing.
  zbuf_cut(0, 0, 6, flat);
  EXPECT_EQ(cell_at(0, 0), 4.0f);
}

TEST_F(ProfileTest, StockUnderABallIsItsRadiusAboveAFlatGrid) {
  flat_grid(0.5f, 0);
  const int ball = zbuf_add_tool(2, 0);
  const int flat = zbuf_add_tool(0, 2);
  EXPECT_FLOAT_EQ(zbuf_stock_under_tool(1, 1, ball), 2.0f);
  EXPECT_FLOAT_EQ(zbuf_stock_under_tool(1, 1, flat), 0.0f);
  // Beyond the grid nothing lies under the tool.
  EXPECT_EQ(zbuf_stock_under_tool(100, 0, ball), no_stock);
}

TEST_F(ProfileTest, ASweepCutsAtEveryStepAndAShortOneAtItsTwoEnds) {
  struct Case {
    float length;
    std::vector<float> cut;  // x of the cells lowered along y = 0
  };
  const Case cases[] = {
      {1.9f, {0, 2}},           // shorter than two steps: start and end
      {4.0f, {0, 1, 2, 3, 4}},  // four steps: five cuts
  };
  for (const Case& c : cases) {
    reset_profiles();
    flat_grid(1, 10);
    const int thin = zbuf_add_tool(0, 0.2f);  // reaches only the cell of its axis
    zbuf_sweep(0, 0, 5, c.length, 0, 5, thin);
    for (float x = -2; x <= 6; x += 1) {
      const bool cut = std::find(c.cut.begin(), c.cut.end(), x) != c.cut.end();
      EXPECT_EQ(cell_at(x, 0), cut ? 5.0f : 10.0f) << c.length << " at " << x;
    }
  }
}

TEST_F(ProfileTest, ASweepDescendsAlongItsSegment) {
  flat_grid(1, 10);
  const int thin = zbuf_add_tool(0, 0.2f);
  // 3.015 long: three steps of (0, 1, -0.1).
  zbuf_sweep(0, 0, 6, 0, 3, 5.7f, thin);
  for (int k = 0; k <= 3; ++k)
    EXPECT_NEAR(cell_at(0, static_cast<float>(k)), 6.0f - 0.1f * k, 1e-5f);
  EXPECT_EQ(cell_at(0, 4), 10.0f);
}

std::string line(float x, float y, float z, int code) {
  char text[64];
  std::snprintf(text, sizeof text, "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
  return text;
}

TEST_F(ProfileTest, DumpsGiveColumnsThenRowsUnderTheirOwnHeader) {
  testkit::ScratchDir dir;
  ASSERT_EQ(geom::zbuf_create(1, 0, 1, 0, 2, 0, 0), 0);  // columns x = -1..2, rows y = -1..3
  geom::ZBuffer& g = geom::zbuf_grid();
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) g.at(i, j) = static_cast<float>(i + 10 * j);
  }
  const std::string header = "    10.000         0         0     0\n";
  const std::string end = line(99999, 99999, 99999, 9999);
  const auto h = [](int x, int y) { return static_cast<float>((x + 1) + 10 * (y + 1)); };
  std::string columns, rows;
  for (int x = 0; x <= 1; ++x) {
    for (int y = 0; y <= 2; ++y) columns += line(float(x), float(y), h(x, y), -1003);
    columns += end;
  }
  for (int y = 0; y <= 2; ++y) {
    for (int x = 0; x <= 1; ++x) rows += line(float(x), float(y), h(x, y), -1003);
    rows += end;
  }
  struct Case {
    int kind;
    std::string expected;
  };
  const Case cases[] = {
      {3, header + columns + rows},
      {1, header + columns},
      {2, header + rows},
      {0, header},
  };
  for (const Case& c : cases) {
    zbuf1_dump_res_window(dir / "w.res", 0, 1, 0, 2, c.kind, -1003);
    EXPECT_EQ(testkit::read_file(dir / "w.res"), c.expected) << c.kind;
  }
  // 1 header, 2 columns of 3 cells and 3 rows of 2 cells, each closed.
  EXPECT_EQ(std::count(cases[0].expected.begin(), cases[0].expected.end(), '\n'), 18);
  // A window reaching beyond the grid dumps the cells inside it; the whole
  // grid has 4 columns of 5 cells.
  zbuf1_dump_res_window(dir / "w.res", -50, 0, 2, 50, 1, 7);
  EXPECT_EQ(testkit::read_file(dir / "w.res"),
            header + line(-1, 2, h(-1, 2), 7) + line(-1, 3, h(-1, 3), 7) + end +
                line(0, 2, h(0, 2), 7) + line(0, 3, h(0, 3), 7) + end);
  zbuf1_dump_res(dir / "g.res", 3, -1003);
  const std::string grid = testkit::read_file(dir / "g.res");
  EXPECT_EQ(std::count(grid.begin(), grid.end(), '\n'), 1 + 4 * 6 + 5 * 5);
}

TEST_F(ProfileTest, ADumpThatCannotBeCreatedIsSkippedSilently) {
  flat_grid(1, 0);
  testing::internal::CaptureStdout();
  zbuf1_dump_res_window("/nonexistent/dir/w.res", 0, 1, 0, 1, 3, -1003);
  zbuf1_dump_res("/nonexistent/dir/g.res", 3, -1003);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ProfileTest, ByReferenceFormsReachTheSameOperations) {
  flat_grid(0.5f, 3);
  int slot = -5;
  wf_add_tool(2.0f, 0.0f, slot);
  EXPECT_EQ(slot, 0);
  float height = 0;
  wf_stock_under_tool(0.0f, 0.0f, slot, height);
  EXPECT_FLOAT_EQ(height, 5.0f);
  wf_cut(0.0f, 0.0f, 4.0f, slot);
  EXPECT_FLOAT_EQ(cell_at(0, 0), 2.0f);
  wf_sweep(1.0f, 1.0f, 4.0f, 1.0f, 1.0f, 4.0f, slot);
  EXPECT_FLOAT_EQ(cell_at(1, 1), 2.0f);
  testkit::ScratchDir dir;
  const std::string path = dir / "d.res";
  const std::string padded = path + "     ";
  wf_dump_res_window(padded.c_str(), static_cast<int>(padded.size()), 0.0f, 0.0f, 0.0f, 0.0f, 2, 1);
  EXPECT_EQ(testkit::read_file(path), "    10.000         0         0     0\n" + line(0, 0, 2, 1) +
                                          line(99999, 99999, 99999, 9999));
  wf_dump_res(padded.c_str(), static_cast<int>(padded.size()), 0, 1);
  EXPECT_EQ(testkit::read_file(path), "    10.000         0         0     0\n");
  wf_free_tool(slot);
  EXPECT_TRUE(profile_table(slot).empty());
}

}  // namespace
}  // namespace zmt::air
