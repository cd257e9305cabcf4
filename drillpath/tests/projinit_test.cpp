// Set-up of the projection kernel on zones of the fixture writer: the tool
// and its tables, the tools it refuses, the work window and the scratch
// files, grid surfaces cut into patches and strips, section bundles, curve
// pieces, and the rules that select the entities of the window.
#include "drillpath/projinit.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/cpoint.h"
#include "drillpath/projsearch.h"
#include "drillpath/tests/kernel_zone.h"
#include "drillpath/tests/part_shapes.h"
#include "platform/recio.h"

namespace zmt::drill {
namespace {

using testing::KernelZone;

// A bull nose of radius 5 and corner radius 2 (c = 2, f = 3), tool 5.
std::map<int, double> bull_nose() { return {{1, 1}, {2, 5}, {3, 2}, {4, 5}, {17, -99999}}; }

std::vector<float> chain(CPointRef node, int n) {
  std::vector<float> words;
  for (int i = 0; i < n && node != cpoint_none; ++i) {
    float x = 0, y = 0, z = 0;
    cpoint_get(node, x, y, z, node);
    words.insert(words.end(), {x, y, z});
  }
  return words;
}

TEST(ProjInit, ToolTablesAndTolerances) {
  const struct {
    const char* what;
    std::map<int, double> parameters;
    float c, f, effective, chord_tolerance, contact_tolerance;
    std::size_t directions;
    int depth_flag;
    float config_value;
  } cases[] = {
      {"ball", {{1, 1}, {2, 5}, {3, 5}, {4, 5}, {17, -99999}}, 5, 0, 5, 0.005f, 0, 37, 0, -2.25f},
      {"bull nose", bull_nose(), 2, 3, 5, 0.005f, 3.012f, 51, 0, -2.25f},
      // The allowance takes c below 0: c is 0, R keeps the sum (below 3).
      {"negative c",
       {{1, 1}, {2, 5}, {3, 2}, {4, 5}, {10, -3}, {17, -99999}},
       0,
       3,
       2,
       0.002f,
       3.012f,
       0,
       0,
       -2.25f},
      {"small ball", {{1, 1}, {2, 5}, {3, 1}, {17, -50}}, 1, 0, 1, 0.002f, 0, 0, 1, 0.0f},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    KernelZone zone;
    zone.parameters(t.parameters);
    zone.config({"1.5", "-2.25"});
    proj_init(1);
    const ProjectionKernel& k = kernel();
    EXPECT_EQ(k.tool_number, 5);
    EXPECT_FLOAT_EQ(k.c, t.c);
    EXPECT_FLOAT_EQ(k.f, t.f);
    EXPECT_FLOAT_EQ(k.effective_radius, t.effective);
    EXPECT_FLOAT_EQ(k.chord_tolerance, t.chord_tolerance);
    EXPECT_FLOAT_EQ(k.contact_tolerance, t.contact_tolerance);
    if (t.directions != 0) {
      EXPECT_EQ(k.directions.size(), t.directions);
    }
    EXPECT_EQ(k.depth_flag, t.depth_flag);
    EXPECT_FLOAT_EQ(k.config_value, t.config_value);
    const ToolSizes sizes = tool_sizes(t.c, t.f, 0.0f);
    EXPECT_FLOAT_EQ(k.sizes.chord, sizes.chord);
    EXPECT_FLOAT_EQ(k.sizes.reach_height, sizes.reach_height);
    EXPECT_FLOAT_EQ(k.profile.scale, profile_heights(sizes.reach_radius, t.f, 0.0f).scale);
  }
}

TEST(ProjInit, ConfigurationMissingOrShortGivesZero) {
  for (const std::vector<std::string>& values : {std::vector<std::string>{}, {"7.5"}}) {
    KernelZone zone;
    zone.parameters(bull_nose());
    if (!values.empty()) zone.config(values);
    proj_init(1);
    EXPECT_EQ(kernel().config_value, 0.0f);
  }
}

TEST(ProjInit, ToolsWithoutReachStop) {
  const std::map<int, double> cases[] = {
      {{1, 1}, {2, 5}},                  // no radius at all (also an unreadable outil.par)
      {{1, 1}, {2, 5}, {3, 6}, {4, 5}},  // corner radius above the radius
      {{1, 1}, {2, 5}, {3, 0.001}},      // R not above the chord tolerance
  };
  for (const auto& parameters : cases) {
    KernelZone zone;
    zone.parameters(parameters);
    EXPECT_EXIT(proj_init(1), ::testing::ExitedWithCode(255), "");
  }
  KernelZone zone;
  zone.parameters(cases[1]);
  const std::string console = zone.tmp("console.txt");
  EXPECT_EXIT(
      {
        testing::console_to_file(console);
        proj_init(1);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(
      testkit::read_file(console),
      " *** Invalid tool for the projection: radius 5.000, corner radius 6.000, allowance 0.000\n");
}

TEST(ProjInit, WorkWindowUnitFactorAndScratchFiles) {
  const struct {
    bool view;
    bool factor_two;
    std::array<float, 4> window;
  } cases[] = {
      {false, false, {-100, 100, -100, 100}},
      {true, false, {-100, 110, -105, 105}},
      // Zone entry EC = 2: the window values of the file are doubled.
      {true, true, {-100, 120, -110, 110}},
  };
  for (const auto& t : cases) {
    KernelZone zone;
    zone.parameters(bull_nose());
    if (t.view) zone.tool_view(5, {0, 10, -5, 5});
    if (t.factor_two) testkit::fixture("zonefix.py", {"zone", zone.zone(""), "--ec", "2"});
    proj_init(1);
    EXPECT_EQ(kernel().window, t.window);
    EXPECT_EQ(kernel().unit, t.factor_two ? 2.0f : 1.0f);
    for (const char* name : {"ftp3.tmp", "tec.tmp", "cer.tmp"}) {
      EXPECT_TRUE(testkit::file_exists(zone.tmp(name))) << name;
      EXPECT_EQ(testkit::read_file(zone.tmp(name)), "") << name;
    }
  }
}

// Mode 2 also copies the path base of the window; the kernel's own entry
// sets it up in mode 1, without it.
TEST(ProjInit, ModeTwoAlsoCopiesThePathBaseOfTheWindow) {
  for (const bool standalone : {false, true}) {
    KernelZone zone;
    zone.parameters(bull_nose());
    zone.database(R"({"entities": [{"type": 1, "box": [0, 1, 0, 1, 0, 0]}]})");
    zone.path_base(R"({"paths": [{"box": [0, 1, 0, 1, 0, 0], "entity": 10,
                        "polylines": [{"vector": [0, 0, 1], "points": [[0, 0, 0], [1, 0, 0]]}]}]})");
    if (standalone) {
      proj_init_standalone();
    } else {
      proj_init(2);
    }
    EXPECT_EQ(kernel().mode, standalone ? 1 : 2);
    EXPECT_EQ(windowed_base().status, inibase_ok);
    EXPECT_EQ(windowed_base().entries, standalone ? 0 : 1);
    EXPECT_FLOAT_EQ(windowed_base().a, standalone ? 0.0f : 2.0f);
    EXPECT_FLOAT_EQ(windowed_base().b, standalone ? 0.0f : 3.0f);
    EXPECT_EQ(testkit::file_exists(zone.tmp("base.dim")), !standalone);
    EXPECT_EQ(testkit::file_exists(zone.tmp("base.res")), !standalone);
    EXPECT_TRUE(testkit::file_exists(zone.tmp("tec.tmp")));
  }
}

TEST(ProjInit, DebugLinesWithTheMarkerFile) {
  KernelZone zone;
  zone.parameters(bull_nose());
  zone.database(R"({"entities": [{"type": 1, "usis": [)" +
                testing::grid_json(2, 2, 0, 1, 0, 1, testing::plane(0, 0, 0)) +
                R"(], "box": [0, 1, 0, 1, 0, 0]}]})");
  testkit::write_file(zone.zone("dbug.tmp"), "");
  const std::string console = zone.tmp("console.txt");
  // In a child, so that no other test sees the working directory.
  EXPECT_EXIT(
      {
        std::filesystem::current_path(zone.zone(""));
        testing::console_to_file(console);
        proj_init(1);
        std::vector<PlanePoint> output;
        int flag = 0;
        proj_segment(0.5f, 0.5f, 0.5f, 0.5f, 1, output, flag);
        std::fflush(stdout);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string text = testkit::read_file(console);
  // Each text stands as given after the blank that begins a free-format line.
  for (const char* line :
       {"  @(#)proj61b\t2.2 4/15/99\n", " unit ouvert 18 ", " nunit  num  3 ",
        " fin lecture des c p  0\n", " nb de el     1 80000\n", " nb de cy     0\n", "        \n",
        " debut inter surface 1 80000\n", " debut inter c  0\n", " debut des ce 0\n",
        "  ki nkk 1 0 0.0\n", "  sortie :  "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

std::string plane_entity(int points, int lines) {
  return R"({"type": 1, "usis": [)" +
         testing::grid_json(points, lines, -50, 50, -50, 50, testing::plane(0, 0, 0)) +
         R"(], "box": [-50, 50, -50, 50, 0, 0]})";
}

TEST(PartWindow, GridSurfacesCutIntoPatchesAndStrips) {
  const struct {
    int points, lines;
    std::vector<std::array<int, 2>> shapes;  // line length, line count of each entity
  } cases[] = {
      {21, 21, {{11, 11}, {11, 11}, {11, 11}, {11, 11}}},
      // Five lines more: a strip of those lines with all points.
      {21, 25, {{11, 11}, {11, 11}, {11, 11}, {11, 11}, {21, 5}}},
      // Five points more: a strip of those point columns over all lines.
      {25, 21, {{11, 11}, {11, 11}, {11, 11}, {11, 11}, {21, 5}}},
      // Both: the corner is in both strips.
      {25, 25, {{11, 11}, {11, 11}, {11, 11}, {11, 11}, {25, 5}, {25, 5}}},
      // Fewer than 11 lines: the whole grid is one strip.
      {30, 5, {{30, 5}}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::to_string(t.points) + " x " + std::to_string(t.lines));
    KernelZone zone;
    zone.parameters(bull_nose());
    zone.database(R"({"entities": [)" + plane_entity(t.points, t.lines) + "]}");
    proj_init(1);
    const ProjectionKernel& k = kernel();
    ASSERT_EQ(k.entities.size(), static_cast<int>(t.shapes.size()));
    EXPECT_EQ(k.first_curve_piece, k.entities.size() + 1);
    for (int i = 1; i <= k.entities.size(); ++i) {
      const KernelEntity e = load_entity(i);
      EXPECT_EQ(e.line_length, t.shapes[static_cast<std::size_t>(i - 1)][0]) << i;
      EXPECT_EQ(e.line_count, t.shapes[static_cast<std::size_t>(i - 1)][1]) << i;
      EXPECT_EQ(e.mode, 0);
      EXPECT_EQ(e.radius, 0.0f);
    }
  }
}

TEST(PartWindow, PatchPointsBoxesAndChains) {
  KernelZone zone;
  zone.parameters(bull_nose());
  // 25 points a line over x in [-50, 70] (step 5), 21 lines over y in [-50, 50].
  zone.database(R"({"entities": [{"type": 1, "usis": [)" +
                testing::grid_json(25, 21, -50, 70, -50, 50, testing::plane(0, 0, 1)) +
                R"(], "box": [-50, 70, -50, 50, 1, 1]}]})");
  proj_init(1);
  // Patch 1: lines 1-11, points 1-11: x, y in [-50, 0], the box widened by 1;
  // its chain holds the offset points (z = 1 + c) line by line.
  const KernelEntity first = load_entity(1);
  EXPECT_EQ((std::array<float, 4>{first.xmin, first.xmax, first.ymin, first.ymax}),
            (std::array<float, 4>{-51, 1, -51, 1}));
  const std::vector<float> words = chain(first.head, 12);
  EXPECT_EQ((std::vector<float>(words.begin(), words.begin() + 3)),
            (std::vector<float>{-50, -50, 3}));
  EXPECT_EQ((std::vector<float>(words.begin() + 30, words.begin() + 33)),
            (std::vector<float>{0, -50, 3}));
  EXPECT_EQ((std::vector<float>(words.begin() + 33, words.end())),
            (std::vector<float>{-50, -45, 3}));
  // The strip of points 21-25 runs column by column: 21 lines of one column.
  const KernelEntity strip = load_entity(5);
  EXPECT_EQ((std::array<float, 4>{strip.xmin, strip.xmax, strip.ymin, strip.ymax}),
            (std::array<float, 4>{49, 71, -51, 51}));
  const std::vector<float> column = chain(strip.head, 22);
  EXPECT_EQ((std::vector<float>(column.begin() + 3, column.begin() + 6)),
            (std::vector<float>{50, -45, 3}));
  EXPECT_EQ((std::vector<float>(column.begin() + 63, column.end())),
            (std::vector<float>{55, -50, 3}));
}

TEST(PartWindow, EntitySelectionAndOffsetRange) {
  // Every entity a 2 x 2 plane patch over its box; the work window is
  // [-100, 100]^2 and the margin of an entity f + c + offset + 2 = 7 + offset.
  const auto entity = [](const std::string& words, double x0, double offset) {
    return R"({"type": 1, "z": )" + testing::number(offset) + R"(, "usis": [)" +
           testing::grid_json(2, 2, x0, x0 + 1, 0, 1, testing::plane(0, 0, 0)) + R"(], "box": [)" +
           testing::number(x0) + "," + testing::number(x0 + 1) + R"(, 0, 1, 0, 0])" + words + "}";
  };
  const struct {
    const char* what;
    std::vector<std::string> entities;
    int loaded;
    float zmin, zmax;
  } cases[] = {
      {"nothing in the window", {}, 0, 0, 0},
      {"offsets -0.25 and 0.5", {entity("", 0, -0.25), entity("", 5, 0.5)}, 2, -0.25f, 0.5f},
      {"positive offsets only", {entity("", 0, 0.5), entity("", 5, 1.5)}, 2, 0, 1.5f},
      {"type 2", {entity(R"(, "words": {"1": 2})", 0, 0)}, 0, 0, 0},
      {"state 2", {entity(R"(, "state": 2)", 0, 0)}, 0, 0, 0},
      {"class 3", {entity(R"(, "kind": 3)", 0, 0)}, 0, 0, 0},
      {"touching the widened window", {entity("", 107, 0)}, 1, 0, 0},
      {"beyond the widened window", {entity("", 107.01, 0)}, 0, 0, 0},
      {"the offset widens the margin", {entity("", 108, 1)}, 1, 0, 1},
      {"no data", {R"({"type": 1, "z": 2, "box": [0, 1, 0, 1, 0, 0]})"}, 0, 0, 2},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    KernelZone zone;
    zone.parameters(bull_nose());
    std::string list;
    for (const std::string& e : t.entities) list += (list.empty() ? "" : ",") + e;
    zone.database(R"({"entities": [)" + list + "]}");
    proj_init(1);
    EXPECT_EQ(kernel().entities.size(), t.loaded);
    EXPECT_FLOAT_EQ(kernel().zmin_offset, t.zmin);
    EXPECT_FLOAT_EQ(kernel().zmax_offset, t.zmax);
  }
}

TEST(PartWindow, SectionPolylinesGatheredIntoBundles) {
  KernelZone zone;
  zone.parameters(bull_nose());
  // Normals down are turned up.
  const auto at = [&](double x, double y) { return testing::SurfacePoint{x, y, 10, 0, 0, -1}; };
  std::vector<testing::SurfacePoint> long_line;
  for (int i = 0; i < 1001; ++i) long_line.push_back(at(i * 0.01, 0));
  const std::string sections = testing::section_json(
      {{at(0, 0), at(1, 0), {99999, 99999, 99999, 0, 0, 1}, at(1, 1)}, long_line, {at(2, 2)}});
  // A second entity lies far outside the window: its bundle is not stored.
  const std::string far = testing::section_json({{{500, 500, 0, 0, 0, 1}, {501, 500, 0, 0, 0, 1}}});
  zone.database(R"({"entities": [{"type": 1, "usis": [)" + sections +
                R"(], "box": [0, 10, 0, 2, 10, 10]}, {"type": 1, "usis": [)" + far +
                R"(], "box": [-90, 90, -90, 90, 0, 0]}]})");
  proj_init(1);
  const ProjectionKernel& k = kernel();
  ASSERT_EQ(k.bundles.size(), 2);
  // Bundle 1: the polylines of 4 and 1001 points (1007 nodes); the third
  // polyline starts a new bundle, since the first holds more than 1000 nodes.
  const KernelBundle first = k.bundles.get(1);
  EXPECT_NEAR(first.xmin, -0.2f, 1e-5);
  EXPECT_NEAR(first.xmax, 10.2f, 1e-4);
  EXPECT_NEAR(first.ymax, 1.2f, 1e-5);
  CPointRef node = first.head;
  std::int32_t count = 0;
  cpoint_get_value(node, count, node);
  EXPECT_EQ(count, 4);
  const std::vector<float> points = chain(node, 4);
  EXPECT_EQ(points, (std::vector<float>{0, 0, 12, 1, 0, 12, 99999, 99999, 99999, 1, 1, 12}));
  for (int i = 0; i < 4; ++i) cpoint_get_value(node, count, node);
  cpoint_get_value(node, count, node);
  EXPECT_EQ(count, 1001);
  for (int i = 0; i < 1001; ++i) cpoint_get_value(node, count, node);
  cpoint_get_value(node, count, node);
  EXPECT_EQ(count, 0);
  const KernelBundle second = k.bundles.get(2);
  EXPECT_EQ(second.head, node);
  cpoint_get_value(node, count, node);
  EXPECT_EQ(count, 1);
}

std::string curve_entity(const std::vector<std::array<double, 3>>& points,
                         const std::string& extra = "") {
  return R"({"type": 1, "usib": )" + testing::points_json(points) +
         R"(, "box": [-50, 50, -50, 50, 0, 0])" + extra + "}";
}

TEST(CurvePieces, CutAtSeparatorsOnceLong) {
  std::vector<std::array<double, 3>> straight;
  for (int i = 0; i < 450; ++i) straight.push_back({i * 0.1 - 20, 0, 10});
  std::vector<std::array<double, 3>> broken = straight;
  broken.insert(broken.begin() + 100, {99999, 99999, 99999});
  broken.insert(broken.begin() + 250, {99999, 99999, 99999});
  broken.insert(broken.begin(), {99999, 99999, 99999});
  const struct {
    const char* what;
    std::string entity;
    std::vector<int> nodes;
    float radius;
    int mode;
  } cases[] = {
      {"450 points, no separator", curve_entity(straight), {450}, 2, 0},
      // Cut at the separator after 250 nodes, not at the one after 100; the
      // leading separator is skipped.
      {"separators", curve_entity(broken), {251, 201}, 2, 0},
      {"an offset", curve_entity(straight, R"(, "z": 1)"), {450}, 3, 10},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    KernelZone zone;
    zone.parameters(bull_nose());
    zone.database(R"({"entities": [)" + t.entity + "]}");
    proj_init(1);
    const ProjectionKernel& k = kernel();
    EXPECT_EQ(k.first_curve_piece, 1);
    ASSERT_EQ(k.curve_pieces, static_cast<int>(t.nodes.size()));
    ASSERT_EQ(k.entities.size(), k.curve_pieces);
    for (int i = 1; i <= k.curve_pieces; ++i) {
      const KernelEntity e = load_entity(i);
      EXPECT_EQ(e.line_length, t.nodes[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(e.line_count, 0);
      EXPECT_EQ(e.mode, t.mode);
      EXPECT_FLOAT_EQ(e.radius, t.radius);
    }
    // The box of the points widened by c' + f and by 1.
    const KernelEntity e = load_entity(1);
    EXPECT_NEAR(e.xmin, -20 - t.radius - 3 - 1, 1e-4);
    EXPECT_NEAR(e.ymax, t.radius + 3 + 1, 1e-4);
    EXPECT_EQ(chain(e.head, 1), (std::vector<float>{-20, 0, 10}));
  }
}

TEST(CurvePieces, ClassThreeCurvesOnlyWithTheMarkerFile) {
  const std::vector<std::array<double, 3>> line{{0, 0, 0}, {1, 0, 0}};
  for (bool marker : {false, true}) {
    KernelZone zone;
    zone.parameters(bull_nose());
    zone.database(R"({"entities": [)" + curve_entity(line) + "," +
                  curve_entity(line, R"(, "kind": 3)") + "," +
                  curve_entity(line, R"(, "kind": 3, "state": 3)") + "]}");
    if (marker) testkit::write_file(zone.tmp("usibrut.tmp"), "");
    proj_init(1);
    EXPECT_EQ(kernel().curve_pieces, 1) << marker;
    EXPECT_EQ(kernel().usibrut, marker);
  }
}

TEST(SpillTable, EntriesBeyondMemoryLiveInTheScratchFile) {
  KernelZone zone;
  ASSERT_TRUE(platform::rio::open_direct(entity_unit, zone.tmp("tec.tmp"), entity_record_length));
  SpillTable<KernelEntity> table(2, entity_unit);
  for (int i = 1; i <= 5; ++i)
    table.add({float(i), 2, 3, 4, 5, 6 * i, 7, static_cast<CPointRef>(8 + i), -i});
  table.put(4, {40, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(table.size(), 5);
  for (int i : {1, 2, 3, 5}) {
    const KernelEntity e = table.get(i);
    EXPECT_EQ(e.xmin, float(i));
    EXPECT_EQ(e.line_length, 6 * i);
    EXPECT_EQ(e.head, static_cast<CPointRef>(8 + i));
    EXPECT_EQ(e.mode, -i);
  }
  EXPECT_EQ(table.get(4).xmin, 40.0f);
  platform::rio::close(entity_unit);
  // Records 3 to 5 of 48 bytes; records 1 and 2 stay in memory.
  EXPECT_EQ(testkit::read_file(zone.tmp("tec.tmp")).size(), 5u * 48u);
}

}  // namespace
}  // namespace zmt::drill
