// The segment search: its frame, the crossings of section bundles that
// proj_select pairs (two, three, four crossings, near duplicates, a vertex
// on the plane, separators), the strip of candidates, and the ten-chord
// boundary between subdivided curve edges and tubes.
#include "drillpath/projsearch.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/cpoint.h"
#include "drillpath/projinit.h"
#include "drillpath/tests/kernel_zone.h"
#include "drillpath/tests/part_shapes.h"

namespace zmt::drill {
namespace {

TEST(SegmentFrame, AcrossAndAlongTheSegment) {
  SegmentFrame frame{};
  segment_frame(1, 1, 4, 5, frame);  // direction (0.6, 0.8)
  float u = 0, v = 0;
  to_frame(frame, 4, 5, u, v);
  EXPECT_NEAR(u, 0.8f * 4 - 0.6f * 5, 1e-6);
  EXPECT_NEAR(v, 0.6f * 4 + 0.8f * 5, 1e-6);
  float vs = 0;
  to_frame(frame, 1, 1, u, vs);
  EXPECT_NEAR(v - vs, 5.0f, 1e-5);  // ve - vs is the length
  float x = 0, y = 0;
  from_frame(frame, 0.2f, 6.4f, x, y);
  EXPECT_NEAR(x, 4.0f, 1e-5);
  EXPECT_NEAR(y, 5.0f, 1e-5);
  const FrameBox box = box_to_frame(frame, 0, 1, 0, 1);
  EXPECT_NEAR(box[0], -0.6f, 1e-6);  // corner (0, 1)
  EXPECT_NEAR(box[1], 0.8f, 1e-6);   // corner (1, 0)
  EXPECT_NEAR(box[2], 0.0f, 1e-6);
  EXPECT_NEAR(box[3], 1.4f, 1e-6);
}

// The three-dimensional form: the full product of the matrix rows with the
// point, or the point as it is when the matrix is marked as none.
TEST(SegmentFrame, ThreeDimensionalPoints) {
  SegmentFrame frame{};
  segment_frame(1, 1, 4, 5, frame);
  Vec3 out{};
  to_frame(frame, Vec3{4, 5, 7}, out);
  EXPECT_NEAR(out[0], 0.8f * 4 - 0.6f * 5, 1e-6);
  EXPECT_NEAR(out[1], 0.6f * 4 + 0.8f * 5, 1e-6);
  EXPECT_EQ(out[2], 7.0f);
  const SegmentFrame tilted{1, 2, 3, 4, 5, 6, 7, 8, 9};
  to_frame(tilted, Vec3{1, -1, 2}, out);
  EXPECT_EQ(out, (Vec3{1 - 2 + 6, 4 - 5 + 12, 7 - 8 + 18}));
  const SegmentFrame none{-9999.0f, 2, 3, 4, 5, 6, 7, 8, 9};
  to_frame(none, Vec3{1, -1, 2}, out);
  EXPECT_EQ(out, (Vec3{1, -1, 2}));
}

TEST(CrossPlane, CrossingsAndEndsNearThePlane) {
  FramePoint p{-1, 0, 0}, q{1, 2, 4};
  float v = 0, z = 0;
  ASSERT_TRUE(cross_plane(p, q, 0, v, z));
  EXPECT_FLOAT_EQ(v, 1);
  EXPECT_FLOAT_EQ(z, 2);
  // An end within 0.001 of the plane is moved 0.001 beyond it, in place.
  p = {0.0005f, 0, 0};
  q = {-1, 2, 4};
  ASSERT_TRUE(cross_plane(p, q, 0, v, z));
  EXPECT_FLOAT_EQ(p.u, 0.001f);
  EXPECT_NEAR(v, 2 * 0.001f / 1.001f, 1e-6);
  p = {-0.0004f, 0, 0};
  q = {0.0007f, 1, 0};
  EXPECT_FALSE(cross_plane(p, q, 0, v, z));  // both moved to the same side
  p = {2, 0, 0};
  q = {3, 1, 0};
  EXPECT_FALSE(cross_plane(p, q, 0, v, z));
}

struct Vertex {
  float x, y, z;
};

// A bundle of the polylines; the frame of the segment (0, 0)-(0, 1) has
// u = x and v = y.
void store_polylines(const std::vector<std::vector<Vertex>>& polylines,
                     const std::array<float, 4>& box) {
  CPointRef head = cpoint_none, node = cpoint_none;
  for (const auto& line : polylines) {
    cpoint_new_value(static_cast<std::int32_t>(line.size()), node);
    if (head == cpoint_none) head = node;
    for (const Vertex& p : line) cpoint_new(p.x, p.y, p.z, node);
  }
  cpoint_new_value(std::int32_t{0}, node);
  kernel().bundles.add({box[0], box[1], box[2], box[3], head});
}

TEST(ProjSelect, CrossingsPairedIntoSections) {
  const struct {
    const char* what;
    std::vector<Vertex> line;
    std::vector<std::array<float, 2>> sections;  // va, vb
  } cases[] = {
      {"two crossings", {{-1, 0, 5}, {1, 1, 5}, {-1, 2, 5}}, {{0.5f, 1.5f}}},
      {"three crossings", {{-1, 0, 5}, {1, 1, 5}, {-1, 2, 5}, {1, 3, 5}}, {}},
      {"four crossings",
       {{-1, 0, 5}, {1, 1, 5}, {-1, 2, 5}, {1, 3, 5}, {-1, 4, 5}},
       {{0.5f, 1.5f}, {2.5f, 3.5f}}},
      {"four crossings walked backward",
       {{-1, 4, 5}, {1, 3, 5}, {-1, 2, 5}, {1, 1, 5}, {-1, 0, 5}},
       {{0.5f, 1.5f}, {2.5f, 3.5f}}},
      // The crossings at 1.0005 and 1.0015 lie 0.001 apart: both go.
      {"near duplicates",
       {{-1, 0, 5}, {1, 1, 5}, {-1, 1.001f, 5}, {1, 1.002f, 5}, {-1, 3, 5}},
       {{0.5f, 2.001f}}},
      {"two close crossings stay",
       {{-1, 0, 5}, {1, 0.001f, 5}, {-1, 0.002f, 5}},
       {{0.0005f, 0.0015f}}},
      // A vertex on the plane counts as lying 0.001 beyond it.
      {"vertex on the plane", {{-1, 0, 5}, {0, 1, 5}, {-1, 2, 5}}, {{0.999f, 1.001f}}},
      {"separator", {{-1, 0, 5}, {99999, 99999, 99999}, {1, 1, 5}, {-1, 2, 5}}, {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    testing::fresh_process_state();
    store_polylines({t.line}, {-2, 2, -1, 5});
    SegmentFrame frame{};
    segment_frame(0, 0, 0, 1, frame);
    kernel().sections.clear(0);
    proj_select(0, 0, 1, frame);
    const SectionTable& s = kernel().sections;
    ASSERT_EQ(s.size(), static_cast<int>(t.sections.size()));
    for (int i = 0; i < s.size(); ++i) {
      EXPECT_NEAR(s[i].va, t.sections[static_cast<std::size_t>(i)][0], 2e-5);
      EXPECT_NEAR(s[i].vb, t.sections[static_cast<std::size_t>(i)][1], 2e-5);
      EXPECT_FLOAT_EQ(s[i].za, 5);
      EXPECT_EQ(s[i].code, 4);
    }
  }
}

TEST(ProjSelect, BundlesAwayFromThePlaneOrTheSegmentAreSkipped) {
  testing::fresh_process_state();
  const std::vector<Vertex> line{{-1, 0, 5}, {1, 1, 5}, {-1, 2, 5}};
  store_polylines({line}, {0.5f, 2, -1, 5});  // u = 0 outside its box
  store_polylines({line}, {-2, 2, 30, 40});   // beyond the segment
  store_polylines({line, line}, {-2, 2, -1, 5});
  SegmentFrame frame{};
  segment_frame(0, 0, 0, 1, frame);
  kernel().sections.clear(0);
  proj_select(0, 0, 1, frame);
  EXPECT_EQ(kernel().sections.size(), 2);
}

TEST(AddCandidate, StrictlyInsideTheStripAndTheWindow) {
  testing::fresh_process_state();
  const Strip strip = set_strip(0, 1, 5);  // w = 5: (-3.995, 5.995)
  EXPECT_FLOAT_EQ(strip.w2, 25);
  add_candidate(0, 1, 5, strip, 4, 2, 7, 0, 0, 10);           // d = 3, h = 4
  add_candidate(0, 1, 5, strip, 1 + 4.995f, 2, 7, 0, 0, 10);  // on the strip's edge: no
  add_candidate(0, 1, 5, strip, 1 - 4.995f, 2, 7, 0, 0, 10);
  add_candidate(0, 1, 5, strip, 4, 10.5f, 7, 0, 0, 10);            // beyond vmax
  add_candidate(3, 1, 2, set_strip(3, 1, 2), 4, 2, 7, 10, 0, 10);  // flat radius: h = reach
  const SpillTable<Candidate>& c = kernel().candidates;
  ASSERT_EQ(c.size(), 2);
  EXPECT_FLOAT_EQ(c.get(1).h, 4);
  EXPECT_FLOAT_EQ(c.get(1).d2, 9);
  EXPECT_FLOAT_EQ(c.get(1).v, 2);
  EXPECT_FLOAT_EQ(c.get(2).h, 2);
  EXPECT_EQ(c.get(2).code, 10);
}

TEST(CurveEdges, TenChordsSubdividedLongerATube) {
  const float ten = tool_sizes(5, 0, 0).ten_chords;
  for (float length : {ten, ten * 1.001f}) {
    SCOPED_TRACE(length);
    testing::KernelZone zone;
    zone.parameters({{1, 1}, {2, 5}, {3, 5}, {4, 5}, {17, -99999}});
    zone.database(R"({"entities": [{"type": 1, "usib": [[0, 0, 10], [)" + testing::number(length) +
                  R"(, 0, 10]], "box": [0, 5, 0, 0, 10, 10]}]})");
    ::testing::internal::CaptureStdout();
    proj_init(1);
    ::testing::internal::GetCapturedStdout();
    // The segment (2, 0)-(2, 1): u = x, v = y, across the edge.
    std::vector<PlanePoint> output;
    float result = -99999;
    proj_search(2, 0, 2, 1, 0.01f, 1, result, output);
    const bool tube = length > ten;
    EXPECT_EQ(kernel().candidates.size() > 2, !tube);
    EXPECT_EQ(kernel().sections.size() > 0, tube);
    // Either way the ball stands on the edge: 10 + about 5.
    ASSERT_FALSE(output.empty());
    EXPECT_NEAR(output.front().z, 15.0f, 0.02f);
  }
}

TEST(ProjSegment, PointQueriesAndSegments) {
  testing::KernelZone zone;
  zone.parameters({{1, 1}, {2, 5}, {3, 2}, {4, 5}, {17, -99999}});
  zone.database(R"({"entities": [{"type": 1, "usis": [)" +
                testing::grid_json(11, 11, -50, 50, -50, 50, testing::plane(0, 0, 0)) +
                R"(], "box": [-50, 50, -50, 50, 0, 0]}]})");
  ::testing::internal::CaptureStdout();
  proj_init(1);
  ::testing::internal::GetCapturedStdout();
  std::vector<PlanePoint> output;
  int flag = 2;
  proj_segment(3, 4, 3.005f, 4, 1, output, flag);
  EXPECT_EQ(flag, 1);
  ASSERT_FALSE(output.empty());
  EXPECT_FLOAT_EQ(output[0].x, 3);
  EXPECT_FLOAT_EQ(output[0].y, 4);
  EXPECT_NEAR(output[0].z, 2, 1e-4);
  // A longer segment: the flag holds the number of points, the first at its start.
  proj_segment(3, 4, 10, 4, 1, output, flag);
  EXPECT_EQ(flag, static_cast<int>(output.size()));
  EXPECT_FLOAT_EQ(output[0].x, 3);
  // Nothing under the tool: 99999.
  proj_segment(500, 500, 500, 500, 1, output, flag);
  EXPECT_EQ(output[0].z, 99999.0f);
}

}  // namespace
}  // namespace zmt::drill
