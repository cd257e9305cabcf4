// The kernel's tool heights over its windowed path base, against heights
// worked out by hand over a small copy filled by the test, and the dump of
// the copy.
#include "drillpath/toolz2.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/inibase.h"
#include "partdata/tests/partdb_kit.h"
#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

// The unit factor comes from a zone of the test's own.
class WindowedHeights : public ::testing::Test {
 protected:
  data::testing_kit::ZoneKit zone;
};

// The square (0, 0)-(20, 20) at z = 0, its vector up, as one windowed entry
// with the path offset.
void square_copy(float offset) {
  ASSERT_TRUE(winalloc(2));
  int write = winstore(200);
  const std::vector<Point3> square{{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}};
  ASSERT_TRUE(winputpoly(write, square, {0, 0, 1}));
  winputentry(1, 1, write, {0, 20, 0, 20, 0, 0, offset});
  windowed_base().entries = 1;
}

// The point height; a lower height of -99999 leaves the kernel's rules out.
float height_at(float x, float y, float lower = -99999.0f) {
  float z = 0;
  int failure = -1;
  toolzpt2(x, y, 0, lower, z, failure);
  EXPECT_EQ(failure, 0);
  return z;
}

TEST_F(WindowedHeights, OverTheSquareAndBesideItsEdge) {
  square_copy(0);
  outinit2(3.0f, 0.0f);
  // Inside: the square's crossings offset by rp = 3.
  EXPECT_NEAR(height_at(10, 10), 3.0f, 1e-5);
  // One beside the edge x = 0: the samples are spheres of rr = 0.5 + 3 every
  // 3.333 along the edge (one at y = 10), cut 1 across: half chord
  // sqrt(3.5^2 - 1).
  EXPECT_NEAR(height_at(-1, 10), std::sqrt(3.5f * 3.5f - 1.0f + 0.000004f), 1e-5);
  // Beyond the reach of every sphere nothing is under the tool.
  EXPECT_EQ(height_at(-4, 10), -99999.0f);
}

TEST_F(WindowedHeights, SmallOffsetsAreIgnoredAndSmallSpheresWidened) {
  struct Case {
    float a, offset, expected_inside;
  };
  // rp + offset below 1: the offset does not count; from 1 on it does.
  for (const Case& c : {Case{0.5f, 0.3f, 0.5f}, Case{0.5f, 0.6f, 1.1f}, Case{2, 0.3f, 2.3f}}) {
    reset_windowed_base();
    square_copy(c.offset);
    outinit2(c.a, 0);
    EXPECT_NEAR(height_at(10, 10), c.expected_inside, 1e-5) << c.a << " " << c.offset;
  }
  // A sphere of at least 2 (not 0.5 + 0.5) under a tool 0.3 beside the edge.
  reset_windowed_base();
  square_copy(0);
  outinit2(0.5f, 0);
  EXPECT_NEAR(height_at(-0.3f, 10), std::sqrt(4.0f - 0.09f + 0.000004f), 1e-5);
}

TEST_F(WindowedHeights, FlatBottomOverTheEdgeSpheres) {
  square_copy(0);
  outinit2(3.0f, 2.0f);
  // Outside the square by 4: the crossings are the square moved out by b
  // along the vector's horizontal part (none); a sample sphere rr = 3.5 at 4
  // across: the torus rule z + sqrt(W^2 - (d - b)^2) with d = 4, b = 2.
  EXPECT_NEAR(height_at(-4, 10), std::sqrt(3.5f * 3.5f - 4.0f), 1e-5);
}

TEST_F(WindowedHeights, KernelHeightRules) {
  square_copy(0);
  outinit2(3.0f, 0.0f);
  struct Case {
    int mode;
    float kernel, lower, x, expected;
  };
  const Case cases[] = {
      {0, 0, 0, -4, 0},        // nothing under, flag 0: raised to h = 0
      {1, 0.5f, 2, -4, 2.5f},  // nothing under, flag 1: h
      {2, 0.5f, 2, -4, 2.5f},  // nothing under, flag 2: h
      {1, 10, 2, 10, 12},      // below h, flag 1: raised
      {2, 10, 2, 10, 3},       // below h, flag 2: kept
      {1, 0, 1, 10, 3},        // above h: kept
  };
  for (const Case& c : cases) {
    set_kernel_values(c.mode, c.kernel);
    EXPECT_NEAR(height_at(c.x, 10, c.lower), c.expected, 1e-5) << c.mode << " " << c.x;
  }
}

TEST_F(WindowedHeights, ProfileAcrossTheSquare) {
  square_copy(0);
  outinit2(3.0f, 0.0f);
  float q = 0;
  std::vector<Point3> profile;
  toolzseg2(-10, 10, 30, 10, 0, q, profile);
  EXPECT_EQ(q, 1.0f);              // a step of 0 becomes 1
  ASSERT_EQ(profile.size(), 42u);  // 41 steps of 1 and the end
  for (const Point3& p : profile) {
    EXPECT_NEAR(p[1], 10.0f, 1e-4);
    float x = p[0];
    if (x > 3.6f && x < 16.4f) {
      EXPECT_NEAR(p[2], 3.0f, 1e-4) << x;
    } else if (x < -3.6f || x > 23.6f) {
      EXPECT_EQ(p[2], -99999.0f) << x;
    }
  }
  float highest = 0;
  toolzmax2(-10, 10, -5, 10, highest, 7.0f, 0, q, profile);
  EXPECT_EQ(highest, 7.0f);  // nothing under: the fallback
}

TEST_F(WindowedHeights, DumpOffsetPolylinesWithCuttingMoves) {
  testkit::ScratchDir dir;
  ASSERT_TRUE(winalloc(1));
  int write = winstore(100);
  ASSERT_TRUE(winputpoly(write, {{0, 0, 0}, {99999, 99999, 99999}, {1, 0, 0}}, {0, 0, 1}));
  ASSERT_TRUE(winputpoly(write, {{2, 2, 2}}, {1, 0, 0}));
  winputentry(1, 1, write, {0, 2, 0, 2, 0, 2, 0.5f});
  windowed_base().entries = 1;
  std::filesystem::current_path(dir.path());
  testing::internal::CaptureStdout();
  dumpbase2(20, 1.0f, 2.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " 0.0 2.0 0.0 2.0 1 21\n");
  // Offset by 0.5 + 1 along the vector, the second also by b = 2 sideways.
  EXPECT_EQ(testkit::read_file(dir / "outil900.res"),
            "     2.000         0         0     0\n"
            "     0.000     0.000     1.500 -1003\n"
            " 99999.000 99999.000 99999.000  9999\n"
            "     1.000     0.000     1.500 -1003\n"
            " 99999.000 99999.000 99999.000  9999\n"
            "     5.500     2.000     2.000 -1003\n"
            " 99999.000 99999.000 99999.000  9999\n");
}

}  // namespace
}  // namespace zmt::drill
