// The kernel's two answers for the traverses and the depth limit of
// drillpath, against exact geometry: the highest contact along a segment
// (no face missed however narrow, the same heights as the point queries),
// and whether anything of the part lies under the tool (faces, section
// polylines and curves in plan, before their offset).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "drillpath/projinit.h"
#include "drillpath/projplan.h"
#include "drillpath/projsearch.h"
#include "drillpath/projwalk.h"
#include "drillpath/tests/kernel_zone.h"
#include "drillpath/tests/part_shapes.h"

namespace zmt::drill {
namespace {

using testing::KernelZone;

struct Tool {
  double corner, radius;  // parameters 3 and 4
};
const Tool ball{2, 2};
const Tool bull{2, 5};
const Tool flat{0, 5};

void set_up(const KernelZone& zone, const Tool& tool, const std::string& database) {
  testing::fresh_process_state();
  zone.parameters({{1, 1}, {2, 5}, {3, tool.corner}, {4, tool.radius}, {17, -99999}});
  zone.database(database);
  ::testing::internal::CaptureStdout();
  proj_init(1);
  ::testing::internal::GetCapturedStdout();
}

std::string entity(const std::string& usis, const std::string& box, const std::string& extra = "") {
  return R"({"type": 1, "usis": [)" + usis + R"(], "box": )" + box + extra + "}";
}

std::string database(const std::vector<std::string>& entities) {
  std::string list;
  for (const std::string& e : entities) list += (list.empty() ? "" : ",") + e;
  return R"({"entities": [)" + list + "]}";
}

// A plane at z 0 with a strip 0.1 wide at z 10 across the X axis at x = 3.
std::string plane_with_a_strip() {
  return database({entity(testing::grid_json(11, 11, -50, 50, -50, 50, testing::plane(0, 0, 0)),
                          testing::box_json(-50, 50, -50, 50, 0, 0)),
                   entity(testing::grid_json(2, 3, 3, 3.1, -20, 20, testing::plane(0, 0, 10)),
                          testing::box_json(3, 3.1, -20, 20, 10, 10))});
}

float point_height(float x, float y) {
  int flag = 2;
  return point_contact(x, y, 1.0f, flag);
}

TEST(ProjHighest, NoFaceIsMissedHoweverNarrow) {
  KernelZone zone;
  for (const Tool& tool : {ball, bull}) {
    set_up(zone, tool, plane_with_a_strip());
    // Across the strip, along it, and ending on it.
    EXPECT_NEAR(proj_highest(-10, 0.3f, 10, -0.2f), 10 + tool.corner, 1e-3);
    EXPECT_NEAR(proj_highest(3.05f, -10, 3.05f, 10), 10 + tool.corner, 1e-3);
    EXPECT_NEAR(proj_highest(-10, 0, 3.02f, 0), 10 + tool.corner, 1e-3);
    // Beside it, over the plane only.
    EXPECT_NEAR(proj_highest(-10, 30, 10, 30), tool.corner, 1e-3);
    EXPECT_NEAR(proj_highest(-10, 0, -3, 0), tool.corner, 1e-3);
    // A segment that is a point: the height there.
    EXPECT_NEAR(proj_highest(3.05f, 1, 3.05f, 1), 10 + tool.corner, 1e-3);
    EXPECT_NEAR(proj_highest(-10, 1, -10, 1.005f), tool.corner, 1e-3);
    // Nothing along the way.
    EXPECT_EQ(proj_highest(200, 200, 210, 200), no_height);
  }
}

// A curve across the way: its bump, highest right over it, is taken there.
TEST(ProjHighest, CurveCandidatesAtTheirHighest) {
  KernelZone zone;
  std::vector<std::array<double, 3>> line;
  for (double y = -20; y <= 20; y += 0.25) line.push_back({0, y, 10});
  set_up(zone, ball,
         database({R"({"type": 1, "usib": )" + testing::points_json(line) +
                   R"(, "box": [0, 0, -20, 20, 10, 10]})"}));
  EXPECT_NEAR(proj_highest(-7, 1, 7, 1.4f), 12, 0.03);
  EXPECT_GE(proj_highest(-7, 1, 7, 1.4f), 12 - 1e-4);
  // Ending 1 short of the curve: the ball reaches it, sqrt(4 - 1) above.
  EXPECT_NEAR(proj_highest(-7, 1, -1, 1), 10 + std::sqrt(3.0), 0.03);
  EXPECT_EQ(proj_highest(-7, 1, -3, 1), no_height);
}

// Over a curved surface the highest contact along a segment agrees with the
// point queries taken every 0.05 along it: never below them, and above only
// by what their sampling leaves out (both within 0.001, since a point query
// cuts the cells in its own direction).
TEST(ProjHighest, AgreesWithThePointQueries) {
  KernelZone zone;
  set_up(zone, bull,
         database({entity(testing::grid_json(81, 81, -20, 20, -20, 20, testing::sphere(40)),
                          testing::box_json(-20, 20, -20, 20, 28, 40))}));
  const float segments[][4] = {
      {-15, -3, 12, 4}, {2, -14, 3, 14}, {-10, 10, 10, -10}, {5, 5, 14, 9}};
  for (const auto& s : segments) {
    float sampled = no_height;
    for (int i = 0; i <= 1000; ++i) {
      const float t = static_cast<float>(i) / 1000.0f;
      sampled = std::max(sampled, point_height(s[0] + t * (s[2] - s[0]), s[1] + t * (s[3] - s[1])));
    }
    const float highest = proj_highest(s[0], s[1], s[2], s[3]);
    EXPECT_GE(highest, sampled - 0.001f) << s[0] << " " << s[1];
    EXPECT_LE(highest, sampled + 0.001f) << s[0] << " " << s[1];
  }
}

// A point where the tool touches nothing answers no contact even with a
// depth limit; one with a contact answers as drillpath's query does.
TEST(PointContact, NoContactWhateverTheDepthLimit) {
  KernelZone zone;
  testing::fresh_process_state();
  zone.parameters({{1, 1}, {2, 5}, {3, 2}, {4, 5}, {17, -50}});
  zone.database(plane_with_a_strip());
  ::testing::internal::CaptureStdout();
  proj_init(1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(point_height(200, 200), no_contact);
  EXPECT_NEAR(point_height(10, 10), 2, 1e-3);
  // The depth limit still stands in for the query of the kernel itself.
  std::vector<PlanePoint> answer;
  int flag = 2;
  proj_segment(200, 200, 200, 200, 1.0f, answer, flag);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer.front().z, -50 + 2);
}

struct Under {
  float x, y;
  bool under;
};

void expect_under(const std::vector<Under>& points) {
  for (const Under& p : points)
    EXPECT_EQ(part_under_tool(p.x, p.y), p.under) << "(" << p.x << ", " << p.y << ")";
}

// A grid of two cells 100 wide: inside a cell far from every point, within
// the radius of an edge, and beyond it; the offset of the entity widens it.
TEST(PartUnderTool, FacesOfAGrid) {
  KernelZone zone;
  const std::string grid = testing::grid_json(3, 2, -50, 50, -50, 50, testing::plane(0.3, 0, 0));
  const std::string box = testing::box_json(-50, 50, -50, 50, -15, 15);
  set_up(zone, bull, database({entity(grid, box)}));
  expect_under({{-25, 0, true},
                {-49, 25, true},
                {54.9f, 0, true},
                {55.1f, 0, false},
                {0, -54.9f, true},
                {53.5f, 53.5f, true},
                {53.5f, -53.5f, true},
                {53.6f, 53.6f, false},
                {200, 200, false}});
  set_up(zone, flat, database({entity(grid, box, R"(, "z": 1)")}));
  expect_under({{55.9f, 0, true}, {56.1f, 0, false}});
}

// A closed section polyline: its inside and its border within the radius.
TEST(PartUnderTool, SectionPolylines) {
  const auto at = [](double x, double y) { return testing::SurfacePoint{x, y, 10, 0, 0, 1}; };
  KernelZone zone;
  set_up(zone, ball,
         database({entity(testing::section_json(
                              {{at(-10, -10), at(10, -10), at(10, 10), at(-10, 10), at(-10, -10)}}),
                          testing::box_json(-10, 10, -10, 10, 10, 10))}));
  expect_under({{0, 0, true}, {11.9f, 0, true}, {12.1f, 0, false}, {0, -13, false}});
}

// A curve: within the radius of its points and of the edges between them.
TEST(PartUnderTool, Curves) {
  KernelZone zone;
  set_up(zone, bull,
         database(
             {R"({"type": 1, "usib": [[-10, 0, 5], [10, 0, 5]], "box": [-10, 10, 0, 0, 5, 5]})"}));
  expect_under({{0, 4.9f, true}, {0, 5.1f, false}, {14.9f, 0, true}, {15.1f, 0, false}});
}

}  // namespace
}  // namespace zmt::drill
