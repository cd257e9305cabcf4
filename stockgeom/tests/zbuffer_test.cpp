/*
 * Checks the operations on the process-wide height grid, from sizing and creation through updates
 * and maximum queries to release and the by-reference forms. The grid outlives a test, so a test
 * that needs one creates its own first. Expected values are worked out by hand from the rule that
 * cell (i, j) is centred at x0 + i step, y0 + j step. Bad boxes, a step of 0 and infinite
 * coordinates show that calls refuse or end.
 */
#include "stockgeom/zbuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace zmt::geom {
namespace {

struct CreateCase {
  float step, xmin, xmax, ymin, ymax, margin;
  float x0, y0;
  int nx, ny;
};

// In the last case step 2 and margin 1 reach 3, so x0 = -4 - 3 = -7 and nx = trunc((4 + 3 + 7) /
// 2) + 1 = 8. The numbers are exact in binary, which lets the origins be compared for equality.
TEST(ZBufferCreate, GridReachesAMarginAndAStepBeyondTheBox) {
  // x0 = xmin - (margin + step); nx = trunc((xmax + t - x0) / step) + 1.
  const CreateCase cases[] = {
      {1, 0, 10, 0, 10, 0, -1, -1, 13, 13},
      {1, 0, 10, 0, 10, 0.5f, -1.5f, -1.5f, 14, 14},
      {0.5f, 0, 3, 0, 1, 0, -0.5f, -0.5f, 9, 5},
      {2, -4, 4, 1, 1, 1, -7, -2, 8, 4},
  };
  for (const auto& c : cases) {
    // Sized before anything is allocated.
    EXPECT_EQ(zbuf_cell_count(c.step, c.xmin, c.xmax, c.ymin, c.ymax, c.margin),
              std::int64_t(c.nx) * c.ny);
    ASSERT_EQ(zbuf_create(c.step, c.xmin, c.xmax, c.ymin, c.ymax, c.margin, 7.5f), 0);
    const ZBuffer& g = zbuf_grid();
    EXPECT_EQ(g.x0, c.x0);
    EXPECT_EQ(g.y0, c.y0);
    EXPECT_EQ(g.nx, c.nx);
    EXPECT_EQ(g.ny, c.ny);
    EXPECT_EQ(g.step, c.step);
    ASSERT_EQ(g.cells.size(), std::size_t(c.nx) * c.ny);
    for (float v : g.cells) ASSERT_EQ(v, 7.5f);
    float xmin, xmax, ymin, ymax;
    zbuf_get_extent(xmin, xmax, ymin, ymax);
    EXPECT_EQ(xmin, c.xmin);
    EXPECT_EQ(xmax, c.xmax);
    EXPECT_EQ(ymin, c.ymin);
    EXPECT_EQ(ymax, c.ymax);
    EXPECT_EQ(zbuf_step(), c.step);
  }
}

TEST(ZBufferCreate, BadStepsAndBoxesAreRefusedAndLeaveNoGrid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each row is step, xmin, xmax, ymin, ymax, margin. In the last one the span 1e30 / 1e-30
  // overflows float to infinity, which is over the count limit.
  const float bad[][6] = {
      {0, 0, 10, 0, 10, 0},   {-1, 0, 10, 0, 10, 0},
      {nan, 0, 10, 0, 10, 0}, {1, 10, 0, 0, 10, 0},
      {1, 0, 10, 5, 4, 0},    {1, 0, inf, 0, 10, 0},
      {1, 0, 10, nan, 10, 0}, {1e-30f, 0, 1e30f, 0, 1e30f, 0},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(zbuf_cell_count(b[0], b[1], b[2], b[3], b[4], b[5]), -1);
    // A good grid is made first, so the empty one seen afterwards shows that a refused creation
    // drops the previous cells.
    ASSERT_EQ(zbuf_create(1, 0, 1, 0, 1, 0, 0), 0);
    EXPECT_EQ(zbuf_create(b[0], b[1], b[2], b[3], b[4], b[5], 0), -1);
    EXPECT_EQ(zbuf_grid().nx, 0);
    EXPECT_EQ(zbuf_grid().ny, 0);
    EXPECT_TRUE(zbuf_grid().cells.empty());
  }
}

// A grid of 2^24 + 1 cells each way (x0 = -1, span 2^24 - 2 + 2) is
// counted, not made.
TEST(ZBufferCreate, CellCountOfAGridTooLargeToMake) {
  // Chosen so that high + 1 + 1 = 2^24 is still exact in float; the product of the counts needs 64
  // bits.
  const float high = 16777214.0f;
  EXPECT_EQ(zbuf_cell_count(1, 0, high, 0, high, 0), std::int64_t(16777217) * 16777217);
}

TEST(ZBufferRound, HalvesGoAwayFromZero) {
  // 0.49999997 is the float just below 0.5: adding 0.5 in single precision would round to 1, so it
  // shows that the sum is made in double. Values beyond int saturate, and NaN ends at the lowest
  // int.
  const std::pair<float, int> cases[] = {
      {0.5f, 1},
      {-0.5f, -1},
      {2.5f, 3},
      {-2.5f, -3},
      {-0.49f, 0},
      {0.49f, 0},
      {0.49999997f, 0},
      {1.4f, 1},
      {-1.6f, -2},
      {0.0f, 0},
      {3e9f, INT_MAX},
      {-3e9f, INT_MIN},
      {std::numeric_limits<float>::quiet_NaN(), INT_MIN},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(zbuf_round(value), expected) << value;
}

TEST(ZBufferFill, FillsTheBoxAndLeavesTheMargin) {
  ASSERT_EQ(zbuf_create(1, 0, 10, 0, 5, 0, -3), 0);  // columns 0..12, rows 0..7
  // With x0 and y0 at -1, the box 0..10 by 0..5 maps to columns 1..11 and rows 1..6.
  zbuf_fill(4);
  const ZBuffer& g = zbuf_grid();
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      const bool inside = i >= 1 && i <= 11 && j >= 1 && j <= 6;
      EXPECT_EQ(g.at(i, j), inside ? 4.0f : -3.0f) << i << "," << j;
    }
  }
}

TEST(ZBufferCells, RaiseAndLowerChangeOnlyTheirCellInsideTheGrid) {
  ASSERT_EQ(zbuf_create(1, 0, 4, 0, 4, 0, 2), 0);  // 7 x 7 cells from -1
  const std::vector<float> before = zbuf_grid().cells;
  // Indices run 0..6. x = -2 gives column -1, y = 6 gives row 7, and -1.6 gives -0.6, which rounds
  // to -1, so all four points lie outside.
  for (const auto& [x, y] : {std::pair{-2.0f, 1.0f}, {1.0f, 6.0f}, {9.0f, 9.0f}, {-1.6f, -1.6f}}) {
    zbuf_raise_cell(x, y, 100);
    zbuf_lower_cell(x, y, -100);
  }
  EXPECT_EQ(zbuf_grid().cells, before);
  zbuf_raise_cell(1.2f, 2.9f, 5);    // cell (2, 4)
  zbuf_raise_cell(1.2f, 2.9f, 3);    // lower than the cell: no change
  zbuf_lower_cell(3.4f, -0.6f, -1);  // cell (4, 0)
  zbuf_lower_cell(3.4f, -0.6f, 0);   // higher than the cell: no change
  const ZBuffer& g = zbuf_grid();
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      const float expected = (i == 2 && j == 4) ? 5.0f : (i == 4 && j == 0) ? -1.0f : 2.0f;
      EXPECT_EQ(g.at(i, j), expected) << i << "," << j;
    }
  }
}

TEST(ZBufferCells, DepositRaisesAlongTheSegmentEveryHalfStep) {
  ASSERT_EQ(zbuf_create(1, 0, 10, 0, 2, 0, -1), 0);
  // Shorter than a step: only the cells of its two ends (centres 2 and 3).
  zbuf_deposit_segment(2.2f, 1, 5, 2.6f, 1, 5.2f);
  const ZBuffer& g = zbuf_grid();
  for (int i = 0; i < g.nx; ++i) {
    const float expected = i == 3 ? 5.0f : i == 4 ? 5.2f : -1.0f;
    EXPECT_EQ(g.at(i, 2), expected) << i;
  }
  // |d| = 10 gives 20 samples, x = 0.4 k and z = 0.3 k, none near a cell
  // border; the cell centred at c keeps the highest sample in [c - 0.5, c + 0.5).
  zbuf_deposit_segment(0, 0, 0, 8, 0, 6);
  // Cell 2 is centred at 1 and takes the samples at x 0.8 and 1.2, so it keeps z = 0.9. The
  // samples are running sums, hence the tolerance.
  const float expected[] = {-1, 0.3f, 0.9f, 1.8f, 2.4f, 3.3f, 3.9f, 4.8f, 5.4f, 6.0f, -1, -1, -1};
  for (int i = 0; i < g.nx; ++i) EXPECT_NEAR(g.at(i, 1), expected[i], 1e-5) << i;
}

TEST(ZBufferQuery, DiscFindsTheHighestCellWithinRadiusPlusStep) {
  ASSERT_EQ(zbuf_create(1, 0, 10, 0, 10, 0, 3), 0);
  EXPECT_EQ(zbuf_max_in_disc(5, 5, 1), 3.0f);
  zbuf_raise_cell(4, 4, 9);
  EXPECT_EQ(zbuf_max_in_disc(2, 4, 1), 9.0f);     // distance 2 = r + step
  EXPECT_EQ(zbuf_max_in_disc(1.5f, 4, 1), 3.0f);  // distance 2.5
  EXPECT_EQ(zbuf_max_in_disc(4, 2.2f, 0.9f), 9.0f);
  EXPECT_EQ(zbuf_max_in_disc(100, 100, 1), kNoStock);
  EXPECT_EQ(zbuf_max_in_disc(-1.5f, -1.5f, 1), 3.0f);  // partly outside: inside cells only
}

TEST(ZBufferQuery, SegmentSweepsTheDiscWithCapsAndBand) {
  ASSERT_EQ(zbuf_create(1, 0, 20, 0, 10, 0, 3), 0);
  // Squared length 0.5 is at most the step: the disc at the midpoint.
  zbuf_raise_cell(4, 4, 9);
  EXPECT_EQ(zbuf_max_along_segment(1.5f, 3.5f, 2, 4, 1), zbuf_max_in_disc(1.75f, 3.75f, 1));
  EXPECT_EQ(zbuf_max_along_segment(2, 4, 2, 4, 1), 9.0f);
  // A reach of 0.5 + 1 = 1.5 falls short of the cell at distance 2.
  EXPECT_EQ(zbuf_max_along_segment(2, 4, 2, 4, 0.5f), 3.0f);
  ASSERT_EQ(zbuf_create(1, 0, 20, 0, 10, 0, 3), 0);
  zbuf_raise_cell(6, 3, 9);                                 // two below the segment's line
  EXPECT_EQ(zbuf_max_along_segment(2, 5, 10, 5, 1), 9.0f);  // band reaches s = -2
  EXPECT_EQ(zbuf_max_along_segment(2, 5, 10, 5, 0), 3.0f);  // band reaches s = -1
  ASSERT_EQ(zbuf_create(1, 0, 20, 0, 10, 0, 3), 0);
  zbuf_raise_cell(12, 5, 8);                                // two beyond the end
  EXPECT_EQ(zbuf_max_along_segment(2, 5, 10, 5, 1), 8.0f);  // cap at t = 2
  // The end cap stops at x = 11, one cell short of the raised one.
  EXPECT_EQ(zbuf_max_along_segment(2, 5, 9, 5, 1), 3.0f);
  EXPECT_EQ(zbuf_max_along_segment(50, 50, 60, 60, 1), kNoStock);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(zbuf_max_along_segment(0, 0, inf, 0, 1), kNoStock);
}

TEST(ZBufferQuery, FreeReleasesTheCells) {
  ASSERT_EQ(zbuf_create(1, 0, 10, 0, 10, 0, 3), 0);
  zbuf_free();
  EXPECT_TRUE(zbuf_grid().cells.empty());
  // Later calls find no cells and touch nothing.
  EXPECT_EQ(zbuf_max_in_disc(5, 5, 1), kNoStock);
  EXPECT_EQ(zbuf_max_along_segment(0, 0, 9, 9, 1), kNoStock);
  zbuf_raise_cell(5, 5, 9);
  zbuf_deposit_segment(0, 0, 0, 9, 9, 9);
  zbuf_fill(1);
  // The step is stored as given, with no check on its sign.
  zbuf_set_step(-99999.0f);
  EXPECT_EQ(zbuf_step(), -99999.0f);
}

TEST(ZBufferCells, DegenerateStepsAndHugeSegmentsEnd) {
  ASSERT_EQ(zbuf_create(1, 0, 4, 0, 4, 0, 0), 0);
  // The squared length overflows to infinity, so the sample count is taken as 0.
  zbuf_deposit_segment(0, 0, 1, 1e30f, 0, 1);  // only its two ends
  EXPECT_EQ(zbuf_grid().at(1, 1), 1.0f);
  EXPECT_EQ(zbuf_grid().at(2, 1), 0.0f);
  // With step 0 the cell index comes from a division by zero, so the points land outside the grid,
  // and the sampling loops stop because adding the step changes nothing.
  zbuf_set_step(0);
  zbuf_deposit_segment(0, 0, 2, 3, 3, 2);
  EXPECT_EQ(zbuf_max_along_segment(0, 0, 3, 3, 1), kNoStock);
}

TEST(ZBufferByReference, FormsForwardToThePlainOperations) {
  int status = 1;
  wf_create_grid(1, 0, 10, 0, 10, 0, 3, status);
  EXPECT_EQ(status, 0);
  wf_fill_grid(4);
  wf_deposit_segment(5, 5, 8, 5, 5, 8);
  float result = 0;
  wf_max_in_disc(5, 5, 1, result);
  EXPECT_EQ(result, 8.0f);
  // Radius 1 plus step 1 keeps the sweep within y = 2, far from the cell raised to 8.
  wf_max_along_segment(0, 0, 2, 0, 1, result);
  EXPECT_EQ(result, 4.0f);
  float step = 0;
  wf_grid_step(step);
  EXPECT_EQ(step, 1.0f);
  wf_set_grid_step(2);
  EXPECT_EQ(zbuf_step(), 2.0f);
  wf_create_grid(0, 0, 10, 0, 10, 0, 3, status);
  EXPECT_NE(status, 0);
  // Trailing blanks and control characters go; a length shorter than the text cuts it, and length
  // 0 gives an empty path.
  EXPECT_EQ(trimmed_path("abc/def.bin   \t\r", 16), "abc/def.bin");
  EXPECT_EQ(trimmed_path("abcdef", 3), "abc");
  EXPECT_EQ(trimmed_path("ab", 0), "");
}

}  // namespace
}  // namespace zmt::geom
