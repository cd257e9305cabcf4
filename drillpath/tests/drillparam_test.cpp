// The drilling parameters: the zigzag grid, the limit contours of a .lim
// file, the points of a .per file, the clearance base, and the whole reader
// over a zone made by the fixture writers.
#include "drillpath/drillparam.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partdata/tests/partdb_kit.h"
#include "partdata/unitview.h"
#include "system/reperes.h"
#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

using data::testing_kit::ZoneKit;
using Plane = std::vector<std::array<float, 2>>;

// Keeps only x and y, in visiting order, so that one comparison checks both the coordinates and
// the sequence. The floats are compared exactly; top, bottom and contour are lost here and need
// checks of their own.
Plane plane(const std::vector<DrillPoint>& points) {
  Plane out;
  for (const DrillPoint& p : points) out.push_back({p.x, p.y});
  return out;
}

struct GridCase {
  const char* name;
  // In the order of the initializers: step, true for rows along X or false for columns along Y,
  // then minimum and maximum of x and of y.
  GridWindow grid;
  Plane expected;
};

TEST(ZigzagGrid, OrderAndWindow) {
  // Both ends of the window count when the step reaches them: 1 to 10 by 3 is three steps, so four
  // points. With the maximum below the minimum the length still counts: 10 to 0 by 4 has room for
  // two steps, giving 10, 14, 18.
  const GridCase cases[] = {
      {"rows along X", {10, true, 0, 10, 0, 10}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"columns along Y", {10, false, 0, 10, 0, 10}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
      {"three rows", {5, true, 0, 5, 0, 10}, {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 10}, {5, 10}}},
      {"a step that does not divide the window",
       {3, true, 1, 10, 0, 0},
       {{1, 0}, {4, 0}, {7, 0}, {10, 0}}},
      {"maximum below the minimum: from the minimum upward",
       {4, true, 10, 0, 0, 0},
       {{10, 0}, {14, 0}, {18, 0}}},
      {"step 0", {0, true, 0, 10, 0, 10}, {}},
      {"negative step", {-2, true, 0, 10, 0, 10}, {}},
  };
  for (const GridCase& c : cases) {
    std::vector<DrillPoint> points;
    // A null limits pointer means no filtering, and the pair is the top and bottom given to each
    // point.
    zigzag_grid(c.grid, nullptr, {27, 12}, points);
    EXPECT_EQ(plane(points), c.expected) << c.name;
    // The count is worked out from the window alone and must agree with the list built, including
    // 0 for a step that is not positive.
    EXPECT_EQ(grid_point_count(c.grid), static_cast<long long>(c.expected.size())) << c.name;
    for (const DrillPoint& p : points) {
      EXPECT_EQ(p.top, 27.0f);
      EXPECT_EQ(p.bottom, 12.0f);
      EXPECT_EQ(p.contour, 0);
    }
  }
  // A row here would take 1e6 / 1e-9 = 1e15 steps; the answer is -1 instead of a count.
  EXPECT_EQ(grid_point_count({1e-9f, true, 0, 1e6f, 0, 1}), -1);
  EXPECT_EQ(grid_point_count({0.5f, true, 0, 1000, 0, 100}), 2001LL * 201LL);
}

// Five points for four corners: the first is repeated at the end, which closes the contour.
LimitContour square(float x0, float y0, float x1, float y1) {
  return LimitContour{{x0, x1, x1, x0, x0}, {y0, y0, y1, y1, y0}};
}

// A point is kept when an odd number of contours surround it. (2, 2) lies in contours 0 and 1, so
// it is dropped; (0, 0) lies in contour 0 alone. The contour edges run at halves, so no grid point
// falls on one and the outcome never hangs on rounding.
TEST(ZigzagGrid, LimitsKeepOddInsidesWithTheirContour) {
  // Contour 1 is a hole in contour 0; contour 2 stands apart.
  const std::vector<LimitContour> limits{square(-0.5f, -0.5f, 4.5f, 4.5f),
                                         square(0.5f, 0.5f, 3.5f, 3.5f),
                                         square(9.5f, -0.5f, 12.5f, 1.5f)};
  std::vector<DrillPoint> points;
  zigzag_grid({1, true, 0, 14, 0, 4}, &limits, {0, 0}, points);
  std::vector<DrillPoint> expected;
  bool forward = true;
  for (int j = 0; j <= 4; ++j, forward = !forward) {
    for (int k = 0; k <= 14; ++k) {
      // Odd rows run backwards: in row 1, k = 0 is x = 14, so the points of contour 2 (12, 11, 10)
      // come before those of contour 0 (4, 0).
      int i = forward ? k : 14 - k;
      bool hole = i >= 1 && i <= 3 && j >= 1 && j <= 3;
      if (i <= 4 && !hole) expected.push_back({float(i), float(j), 0, 0, 0});
      if (i >= 10 && i <= 12 && j <= 1) expected.push_back({float(i), float(j), 0, 0, 2});
    }
  }
  // Must stop the test on a mismatch, as the loop below indexes both lists with the same n.
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t n = 0; n < points.size(); ++n) {
    EXPECT_EQ(points[n].x, expected[n].x) << n;
    EXPECT_EQ(points[n].y, expected[n].y) << n;
    EXPECT_EQ(points[n].contour, expected[n].contour) << n;
  }
}

TEST(ClearanceBase, EntryHeightOnlyFromTheOffsetAboveThePart) {
  // The arguments are entry height, part top and offset. 22 - 12 is exactly the offset 10, so the
  // entry height holds; 21.99 falls just short and the part's top is taken.
  EXPECT_EQ(clearance_base_of(22, 12, 10), 22.0f);
  EXPECT_EQ(clearance_base_of(21.99f, 12, 10), 12.0f);
  EXPECT_EQ(clearance_base_of(15, 12, 10), 12.0f);
  EXPECT_EQ(clearance_base_of(-50, -9999999.0f, 10), -50.0f);  // no part
}

// A zone whose CALCUL is the CAD system shifted by (100, 0, 0).
class ZoneFiles : public ::testing::Test {
 protected:
  // The axis file has to exist before the system is defined from it. The shift makes file
  // coordinates differ from the results: x = 1 in a file must come out as 101, so a reader that
  // left out the change of system would fail.
  void SetUp() override {
    testkit::fixture("drzone.py", {"mul", zone.file("outil5.mul"), "--shift", "100,0,0"});
    ASSERT_EQ(sys::define_axis_system_scaled(sys::calcul_system, data::unitscale(),
                                             zone.file("outil5.mul")),
              0);
  }
  ZoneKit zone;
};

TEST_F(ZoneFiles, LimitContoursChainedFromTheirSegments) {
  // A long word in the fifth place of a record, to show that its length does not upset the numbers
  // after it.
  const std::string word(200, 'w');
  // A closed triangle, a closed square given CR LF, an open chain; the
  // starts of later segments are not read.
  testkit::write_file(zone.file("outil5.lim"),
                      "1 2 3 4 arc 0 0 0 10 0 0\n"
                      "1 2 3 4 " +
                          word +
                          " 99 99 0 5 8 0\n"
                          "1 2 3 4 arc 5 8 0 0 0 0\n"
                          "0 0 0 0 l\r\n20 0 0\r\n30 0 0\r\n"
                          "0 0 0 0 l 30 0 0 30 10 5\r\n"
                          "0 0 0 0 l 30 10 0 20 10 0\r\n"
                          "0 0 0 0 l 20 10 0 20 0 0\r\n"
                          "0 0 0 0 l 50 0 0 60 0 0\n"
                          "0 0 0 0 l 60 0 0 60 5 0\n");
  std::vector<LimitContour> closed;
  ASSERT_TRUE(read_limit_contours(zone.file("outil5.lim"), closed));
  ASSERT_EQ(closed.size(), 2u);
  // The first segment gives its start and its end, each later one only its end: 0, 10, 5, 0, plus
  // the shift of 100. The chain closes on coming back to its start; the one from (50, 0) never
  // does and is left out.
  EXPECT_EQ(closed[0].x, (std::vector<float>{100, 110, 105, 100}));
  EXPECT_EQ(closed[0].y, (std::vector<float>{0, 0, 8, 0}));
  EXPECT_EQ(closed[1].x, (std::vector<float>{120, 130, 130, 120, 120}));
  EXPECT_EQ(closed[1].y, (std::vector<float>{0, 0, 10, 10, 0}));
  EXPECT_FALSE(read_limit_contours(zone.file("none.lim"), closed));
}

TEST_F(ZoneFiles, ARecordThatEndsEarlyEndsTheSegments) {
  // The last record ends after the first value of its end: with the other
  // values taken from the record before, it would close the chain at (1, 0).
  testkit::write_file(zone.file("outil5.lim"),
                      "0 0 0 0 l 1 0 0 5 0 0\n"
                      "0 0 0 0 l 5 0 0 9 0 0\n"
                      "0 0 0 0 l 9 0 0 1\n");
  std::vector<LimitContour> closed;
  // The file itself was read, so the result is true even though no contour came of it.
  ASSERT_TRUE(read_limit_contours(zone.file("outil5.lim"), closed));
  EXPECT_TRUE(closed.empty());
}

TEST_F(ZoneFiles, PointFileInCalculFilteredByTheLimits) {
  testkit::write_file(zone.file("outil5.per"), "1 1 7\n-1 1 0\n  2.5\t3 0\n4 4\n5\n");
  // The square is given in shifted coordinates, since points are tested after the change of
  // system: -1 becomes 99 and falls outside.
  const std::vector<LimitContour> limits{square(100, 0, 110, 10)};
  std::vector<DrillPoint> points;
  std::string problem;
  EXPECT_EQ(read_point_file(zone.file("outil5.per"), nullptr, {30, 20}, points, problem),
            PointFile::read);
  // The numbers are scanned wherever the lines break: "4 4" and "5" are one point.
  EXPECT_EQ(plane(points), (Plane{{101, 1}, {99, 1}, {102.5f, 3}, {104, 4}}));
  EXPECT_EQ(points[0].top, 30.0f);
  EXPECT_EQ(points[0].bottom, 20.0f);
  // The same vector is passed again, and the three points expected show that a reading replaces
  // what the vector held.
  EXPECT_EQ(read_point_file(zone.file("outil5.per"), &limits, {30, 20}, points, problem),
            PointFile::read);
  EXPECT_EQ(plane(points), (Plane{{101, 1}, {102.5f, 3}, {104, 4}}));
  EXPECT_EQ(points[1].contour, 0);
  EXPECT_EQ(read_point_file(zone.file("none.per"), nullptr, {30, 20}, points, problem),
            PointFile::missing);
  std::string many;
  // Runs to max_drill_points inclusive, which writes one point more than the limit.
  for (int i = 0; i <= max_drill_points; ++i) many += "1 2 3\n";
  testkit::write_file(zone.file("many.per"), many);
  EXPECT_EQ(read_point_file(zone.file("many.per"), nullptr, {30, 20}, points, problem),
            PointFile::too_many);
}

// A point file that does not read whole is refused, naming the line: the
// points after a typo are never dropped in silence.
TEST_F(ZoneFiles, PointFileThatDoesNotReadWholeIsRefused) {
  const struct Case {
    const char* text;
    std::string problem;
  } cases[] = {
      {"1 1 7\n4 4\nx\n9 9 0\n", ", line 3: x is not a number"},
      {"1 1 7\n2,5 3 0\n", ", line 2: 2,5 is not a number"},
      {"1 1 7\n2 3 nan\n", ", line 2: nan is not a number"},
      {"1 1 7\n2 3 1e39\n", ", line 2: 1e39 is not a number"},
      {"1 1 7\r\n4 4\r\n", ", line 3: the last point has fewer than 3 numbers"},
  };
  for (const Case& c : cases) {
    testkit::write_file(zone.file("outil5.per"), c.text);
    // Fresh for each case, so that a message left by the case before cannot pass for this one.
    std::vector<DrillPoint> points;
    std::string problem;
    EXPECT_EQ(read_point_file(zone.file("outil5.per"), nullptr, {30, 20}, points, problem),
              PointFile::damaged)
        << c.text;
    EXPECT_EQ(problem, zone.file("outil5.per") + c.problem) << c.text;
  }
  // A directory under the file's name exists but cannot be read, so it is reported as damaged and
  // not as missing, with a message that names no line.
  testkit::make_dirs(zone.file("folder.per"));
  std::vector<DrillPoint> points;
  std::string problem;
  EXPECT_EQ(read_point_file(zone.file("folder.per"), nullptr, {30, 20}, points, problem),
            PointFile::damaged);
  EXPECT_EQ(problem, "cannot read " + zone.file("folder.per") + ": is a directory");
}

}  // namespace
}  // namespace zmt::drill
