// Patch sections and edge tubes in the frame of a query segment: the box
// test, the cells cut by the plane u = u0 (corners on the plane, opposite
// corners, saddles, missing points), the table's capacity stop, and the
// rings of a ball end and of a flat tool around an edge.
#include "drillpath/projpatch.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/tests/kernel_zone.h"
#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

TEST(SegmentMeetsBox, OnlyBothEndsBeyondOneSideKeepApart) {
  const struct {
    float x1, y1, x2, y2;
    int swap, expected;
  } cases[] = {
      {-2, 0.5f, -1.5f, 0.7f, 0, 0},  // both left
      {2, 0.5f, 3, 0.7f, 0, 0},       // both right
      {0.5f, -3, 0.2f, -2, 0, 0},     // both below
      {0.5f, 3, 0.2f, 2, 0, 0},       // both above
      {-2, 0.5f, 2, 0.5f, 0, 1},      // through
      {-2, 0.5f, 0.5f, 3, 0, 1},      // beyond two different sides: kept
      {1, 0.5f, 3, 0.5f, 0, 1},       // touching the right side
      // Swapped: X bounds 10..20 (second pair), Y bounds 0..1 (first pair).
      {15, 0.5f, 16, 0.5f, 1, 1},
      {0.5f, 0.5f, 0.6f, 0.5f, 1, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(segment_meets_box(k.x1, k.y1, k.x2, k.y2, 0, 1, 0, 1, 10, 20, k.swap), k.expected)
        << k.x1 << " " << k.y1 << " " << k.x2 << " " << k.y2;
}

struct FramePointCase {
  float u, v, z;
};

PatchPoints patch_of(const std::vector<FramePointCase>& points) {
  PatchPoints patch;
  for (const FramePointCase& p : points) {
    patch.u.push_back(p.u);
    patch.v.push_back(p.v);
    patch.z.push_back(p.z);
  }
  return patch;
}

TEST(SectionPatch, CellsCutByThePlane) {
  const struct {
    const char* what;
    int points, lines;
    std::vector<FramePointCase> patch;
    float u0;
    std::vector<SectionSegment> expected;
  } cases[] = {
      {"plane through the cell",
       2,
       2,
       {{-1, 0, 1}, {1, 0, 3}, {-1, 2, 1}, {1, 2, 3}},
       0,
       {{0, 2, 2, 2, 7}}},
      {"plane missing the cell", 2, 2, {{-1, 0, 1}, {1, 0, 3}, {-1, 2, 1}, {1, 2, 3}}, 1.5f, {}},
      // The middle column lies on the plane and counts as 0.001 beyond it:
      // only the cells on its left are cut, next to the column.
      {"plane through a grid line",
       3,
       2,
       {{-1, 0, 0}, {0, 0, 1}, {1, 0, 2}, {-1, 1, 0}, {0, 1, 1}, {1, 1, 2}},
       0,
       {{0, 1.0f, 1, 1.0f, 7}}},
      // A diamond cut through two opposite corners: one segment between them.
      {"opposite corners",
       2,
       2,
       {{0, 0, 5}, {1, 1, 5}, {-1, 1, 5}, {0, 2, 5}},
       0,
       {{2, 5, 0, 5, 7}}},
      // A saddle crossed four times: from the smallest to the largest v.
      {"saddle", 2, 2, {{1, 0, 0}, {-1, 0, 2}, {-1, 2, 4}, {1, 2, 6}}, 0, {{0, 1, 2, 5, 7}}},
      {"missing corner skips the cell",
       2,
       2,
       {{-1, 0, 1}, {99999, 99999, 99999}, {-1, 2, 1}, {1, 2, 3}},
       0,
       {}},
      {"missing height skips the cell",
       2,
       2,
       {{-1, 0, 1}, {1, 0, 99999}, {-1, 2, 1}, {1, 2, 3}},
       0,
       {}},
  };
  for (const auto& k : cases) {
    SectionTable sections;
    sections.clear(k.u0);
    section_patch(k.points, k.lines, 0, 7, k.u0, patch_of(k.patch), sections);
    ASSERT_EQ(sections.size(), static_cast<int>(k.expected.size())) << k.what;
    for (int i = 0; i < sections.size(); ++i) {
      const SectionSegment& s = sections[i];
      const SectionSegment& e = k.expected[static_cast<std::size_t>(i)];
      // Opposite corners and grid lines are cut 0.001 beside the corner.
      EXPECT_NEAR(s.va, e.va, 2e-3) << k.what;
      EXPECT_NEAR(s.za, e.za, 2e-3) << k.what;
      EXPECT_NEAR(s.vb, e.vb, 2e-3) << k.what;
      EXPECT_NEAR(s.zb, e.zb, 2e-3) << k.what;
      EXPECT_EQ(s.code, 7) << k.what;
    }
  }
}

TEST(SectionPatch, PatchFromABaseIndex) {
  // Two points before the patch are not part of it.
  const PatchPoints patch =
      patch_of({{5, 5, 5}, {-5, 5, 5}, {-1, 0, 1}, {1, 0, 3}, {-1, 2, 1}, {1, 2, 3}});
  SectionTable sections;
  section_patch(2, 2, 2, 0, 0, patch, sections);
  ASSERT_EQ(sections.size(), 1);
  EXPECT_NEAR(sections[0].za, 2, 1e-5);
}

TEST(SectionTable, FullTableStopsBeforeStoring) {
  testing::KernelZone zone;
  const std::string console = zone.tmp("console.txt");
  EXPECT_EXIT(
      {
        testing::console_to_file(console);
        SectionTable sections(3);
        sections.clear(1.5f);
        sections.add({});
        sections.add({});
        sections.add({});
      },
      ::testing::ExitedWithCode(1), "");
  const std::string text = testkit::read_file(console);
  EXPECT_NE(text.find(" lrdim 3 300000 to many points call your support 1.5\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("lrdim to many points call your support\n"), std::string::npos) << text;
  EXPECT_NE(text.find("try to limit the window"), std::string::npos) << text;
  EXPECT_NE(text.find(" Error number  100 : lr"), std::string::npos) << text;
  EXPECT_NE(text.find("Stop - Program terminated."), std::string::npos) << text;
}

TEST(EdgeFrame, HorizontalSlopedAndUprightEdges) {
  Vec3 e1{}, e2{};
  ASSERT_TRUE(edge_frame({0, 0, 10}, {10, 0, 10}, e1, e2));
  EXPECT_EQ(e2, (Vec3{0, 1, 0}));
  EXPECT_EQ(e1, (Vec3{0, 0, 1}));
  // A rising edge: e1 is perpendicular to it and to e2.
  ASSERT_TRUE(edge_frame({0, 0, 0}, {3, 0, 4}, e1, e2));
  EXPECT_NEAR(e1[0], -0.8f, 1e-6);
  EXPECT_NEAR(e1[2], 0.6f, 1e-6);
  EXPECT_FALSE(edge_frame({1, 1, 0}, {1.005f, 1, 5}, e1, e2));
}

float degrees(float a) { return a * 3.14159265f / 180.0f; }

TEST(EdgeTube, BallRingsAroundAHorizontalEdge) {
  const std::vector<Direction> directions = angle_table(10.0f, 0.0f);  // 0, 10, .., 180
  PatchPoints patch;
  int ring = 0, count = 0;
  FrameBox box{};
  ASSERT_TRUE(
      edge_tube(directions, 0.0f, patch, ring, {0, 0, 10}, {10, 0, 10}, 5.012f, count, box));
  ASSERT_EQ(ring, 19);
  EXPECT_EQ(count, 38);
  // Ring point k of the first line: (0, r cos, 10 + r sin - 0.01); the second
  // line is the same ring at the other end.
  for (int k = 0; k < ring; ++k) {
    const float a = degrees(10.0f * static_cast<float>(k));
    EXPECT_NEAR(patch.u[static_cast<std::size_t>(k)], 0.0f, 1e-5) << k;
    EXPECT_NEAR(patch.v[static_cast<std::size_t>(k)], 5.012f * std::cos(a), 1e-4) << k;
    EXPECT_NEAR(patch.z[static_cast<std::size_t>(k)], 10.0f + 5.012f * std::sin(a) - 0.01f, 1e-4)
        << k;
    EXPECT_NEAR(patch.u[static_cast<std::size_t>(ring + k)], 10.0f, 1e-5) << k;
  }
  EXPECT_NEAR(box[0], -0.1f, 1e-5);
  EXPECT_NEAR(box[1], 10.1f, 1e-5);
  EXPECT_NEAR(box[2], -5.112f, 1e-4);
  EXPECT_NEAR(box[3], 5.112f, 1e-4);
  // Its section across the edge is the half ring: at v = 0, the ring's top.
  SectionTable sections;
  section_patch(ring, 2, 0, 0, 5.0f, patch, sections);
  ASSERT_EQ(sections.size(), 18);
  float top = -1e9f;
  for (int i = 0; i < sections.size(); ++i) {
    const SectionSegment& s = sections[i];
    const float lo = std::fmin(s.va, s.vb), hi = std::fmax(s.va, s.vb);
    if (lo <= 0.0f && 0.0f <= hi) top = std::fmax(top, std::fmax(s.za, s.zb));
  }
  EXPECT_NEAR(top, 10.0f + 5.012f - 0.01f, 1e-4);
}

TEST(EdgeTube, FlatToolRingsArePushedOutByTheContactTolerance) {
  const std::vector<Direction> directions = angle_table(10.0f, 3.0f);
  PatchPoints patch;
  int ring = 0, count = 5;  // appended after five points already there
  FrameBox box{};
  ASSERT_TRUE(
      edge_tube(directions, 3.012f, patch, ring, {0, 0, 10}, {10, 0, 10}, 2.0f, count, box));
  EXPECT_EQ(count, 5 + 2 * ring);
  for (int k = 0; k < ring; ++k) {
    const std::size_t i = static_cast<std::size_t>(5 + k);
    const Direction& d = directions[static_cast<std::size_t>(k)];
    const float push = std::fabs(d.cosine) < 0.0001f ? 0.0f : (d.cosine > 0 ? 3.012f : -3.012f);
    EXPECT_NEAR(patch.v[i], 2.0f * d.cosine + push, 1e-4) << k;
    EXPECT_NEAR(patch.z[i], 10.0f + 2.0f * d.sine, 1e-4) << k;
  }
  // A small corner radius: the ring stands on a horizontal e1, raised by it.
  patch = PatchPoints{};
  count = 0;
  ASSERT_TRUE(edge_tube(directions, 3.012f, patch, ring, {0, 0, 0}, {3, 0, 4}, 0.04f, count, box));
  EXPECT_NEAR(patch.z[0], 0.04f, 1e-5);             // angle 0: w = e2, horizontal
  EXPECT_NEAR(patch.u[13], -0.04f - 3.012f, 1e-4);  // 90 degrees: w = e1 = (-1, 0, 0)
}

TEST(EdgeTube, UprightEdgeGivesNoTube) {
  PatchPoints patch;
  int ring = 0, count = 0;
  FrameBox box{};
  EXPECT_FALSE(edge_tube(angle_table(10.0f, 0.0f), 0.0f, patch, ring, {1, 1, 0}, {1, 1, 5}, 5.0f,
                         count, box));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(box, (FrameBox{999999.0f, -999999.0f, 999999.0f, -999999.0f}));
}

TEST(EdgeTube, ThinnedFlatRingKeepsItsEndsAndShape) {
  const std::vector<Direction> directions = angle_table(1.0f, 3.0f);
  PatchPoints full, thin;
  int full_ring = 0, thin_ring = 0, count = 0;
  FrameBox box{};
  ASSERT_TRUE(
      edge_tube(directions, 3.012f, full, full_ring, {0, 0, 0}, {10, 0, 0}, 2.0f, count, box));
  count = 0;
  ASSERT_TRUE(edge_tube(directions, 3.012f, thin, thin_ring, {0, 0, 0}, {10, 0, 0}, 2.0f, count,
                        box, true));
  EXPECT_LT(thin_ring, full_ring);
  EXPECT_GT(thin_ring, full_ring / 11);
  EXPECT_EQ(thin.v.front(), full.v.front());
  EXPECT_EQ(thin.v[static_cast<std::size_t>(thin_ring - 1)],
            full.v[static_cast<std::size_t>(full_ring - 1)]);
}

}  // namespace
}  // namespace zmt::drill
