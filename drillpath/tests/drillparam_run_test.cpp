// The whole parameter reader over zones made by the fixture writers: the
// run's values and points, the base of the clearance height, and the stops
// of a run that cannot go on.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/drillparam.h"
#include "partdata/partbase.h"
#include "partdata/partbox.h"
#include "partdata/tests/partdb_kit.h"
#include "system/tests/console_of_stop.h"
#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

using data::testing_kit::ZoneKit;
using Parameters = std::map<int, std::string>;

// The parameters of the flat-grid run: tool 5 (corner 2, radius 5), a grid
// of step 10 over [0, 10] x [0, 10] in rows, top Z 27, entry 22, bottom 12.
Parameters flat_grid() {
  return {{1, "1"},   {2, "5"},  {3, "2"},   {4, "5"},       {7, "10"},  {8, "1"},   {13, "0"},
          {14, "10"}, {15, "0"}, {16, "10"}, {17, "-99999"}, {18, "10"}, {19, "2"},  {20, "5"},
          {38, "10"}, {40, "0"}, {78, "2"},  {79, "1"},      {101, "0"}, {102, "20"}};
}

class DrillZone : public ::testing::Test {
 protected:
  void write_parameters(const Parameters& values) {
    std::vector<std::string> args{"par", zone.tmp() + "/outil.par"};
    for (const auto& [i, v] : values) args.push_back(std::to_string(i) + "=" + v);
    testkit::fixture("zonefix.py", args);
  }
  // One active entity whose display points reach z = top.
  void part(float top) {
    zone.database(R"({"entities": [{"visu": [[-50, -50, -5], [50, 50, )" + std::to_string(top) +
                  "]]}]}");
  }
  void read(DrillRun& run, float& base, int& count) {
    base = initial_clearance_base;
    count = 0;
    read_drill_parameters(run, base, count);
  }
  // The console of a reading that must stop the run.
  std::string console_of_stopped_read() {
    return sys::test_support::console_of_stop(zone.file("console"), [this] {
      DrillRun run;
      float base = 0;
      int count = 0;
      read(run, base, count);
    });
  }
  ZoneKit zone;
};

TEST_F(DrillZone, FlatGridRun) {
  write_parameters(flat_grid());
  part(0);
  DrillRun run;
  float base = 0;
  int count = 0;
  read(run, base, count);
  EXPECT_EQ(run.tool, 5);
  EXPECT_EQ(run.header_value, 5.0f);
  EXPECT_EQ(run.top, 27.0f);
  EXPECT_EQ(run.depth_limit, -99999.0f);
  EXPECT_FALSE(run.limits);
  EXPECT_EQ(run.cycle.type, 2);
  EXPECT_EQ(run.cycle.step, 2.0f);
  EXPECT_EQ(run.cycle.retract, 1.0f);
  ASSERT_EQ(count, 4);
  const float expected[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int i = 0; i < 4; ++i) {
    const DrillPoint& p = run.points[static_cast<std::size_t>(i)];
    EXPECT_EQ(p.x, expected[i][0]);
    EXPECT_EQ(p.y, expected[i][1]);
    EXPECT_EQ(p.top, 27.0f);
    EXPECT_EQ(p.bottom, 12.0f);
  }
  // The entry height 22 stands the offset 10 above the part's top 0.
  EXPECT_EQ(base, 22.0f);
  // The clearance height is stored with the toolpath, not by the reader.
  EXPECT_FALSE(testkit::file_exists(zone.file("outil5.zma")));
}

struct HeightCase {
  const char* name;
  Parameters changes;
  float part_top;  // 1e9: no part database
  float top, bottom, header, base;
};

TEST_F(DrillZone, HeightsHeaderAndClearance) {
  const HeightCase cases[] = {
      {"part below the entry by the offset", {}, 12, 27, 12, 5, 22},
      {"part just less than the offset below", {}, 12.01f, 27, 12, 5, 12.01f},
      {"part above the entry", {}, 40, 27, 12, 5, 40},
      {"no part database: the entry height", {}, 1e9f, 27, 12, 5, 22},
      {"no corner radius", {{3, "0"}}, 0, 25, 10, 5, 20},
      {"no radius: the corner radius", {{4, "0"}}, 0, 27, 12, 2, 22},
      {"neither radius", {{3, "0"}, {4, "0"}}, 0, 25, 10, 0, 20},
  };
  for (const HeightCase& c : cases) {
    data::reset_part_database();
    data::reset_box_accumulator();
    ZoneKit case_zone;
    Parameters values = flat_grid();
    for (const auto& [i, v] : c.changes) values[i] = v;
    std::vector<std::string> args{"par", case_zone.tmp() + "/outil.par"};
    for (const auto& [i, v] : values) args.push_back(std::to_string(i) + "=" + v);
    testkit::fixture("zonefix.py", args);
    if (c.part_top < 1e8f) {
      case_zone.database(R"({"entities": [{"visu": [[-50, -50, -5], [50, 50, )" +
                         std::to_string(c.part_top) + "]]}]}");
    }
    DrillRun run;
    float base = 0;
    int count = 0;
    read(run, base, count);
    ASSERT_EQ(count, 4) << c.name;
    EXPECT_EQ(run.points[0].top, c.top) << c.name;
    EXPECT_EQ(run.points[0].bottom, c.bottom) << c.name;
    EXPECT_EQ(run.header_value, c.header) << c.name;
    EXPECT_FLOAT_EQ(base, c.base) << c.name;
  }
}

TEST_F(DrillZone, PointFileTakesThePlaceOfTheGrid) {
  Parameters values = flat_grid();
  values[40] = "1";
  write_parameters(values);
  part(0);
  testkit::write_file(zone.file("outil5.per"), "1 1 0\n20 20 0\n3 2 0\n");
  testkit::write_file(zone.file("outil5.lim"),
                      "0 0 0 0 l 0 0 0 5 0 0 0 0 0 0 l 5 0 0 5 5 0\n"
                      "0 0 0 0 l 5 5 0 0 5 0 0 0 0 0 l 0 5 0 0 0 0\n");
  DrillRun run;
  float base = 0;
  int count = 0;
  read(run, base, count);
  EXPECT_TRUE(run.limits);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(run.points[0].x, 1.0f);
  EXPECT_EQ(run.points[1].x, 3.0f);
  EXPECT_EQ(run.points[1].contour, 0);
}

TEST_F(DrillZone, RunsThatCannotGoOnStop) {
  {
    const std::string shown = console_of_stopped_read();
    EXPECT_NE(shown.find(" Error number   10 : outil.par"), std::string::npos) << shown;
  }
  Parameters values = flat_grid();
  values[40] = "1";
  write_parameters(values);
  {
    const std::string shown = console_of_stopped_read();
    EXPECT_NE(shown.find(" Error number  100 : " + zone.file("outil5.lim")), std::string::npos)
        << shown;
  }
  values = flat_grid();
  values[7] = "0.01";  // 1001 x 1001 grid points
  write_parameters(values);
  {
    const std::string shown = console_of_stopped_read();
    EXPECT_NE(shown.find("more than 100000 drilling points"), std::string::npos) << shown;
  }
}

// A negative retract sends the rapids of a pecking cycle below the peck
// just cut, into the stock: the run stops before anything is written. A
// plunge does not use it.
TEST_F(DrillZone, NegativeRetractOfAPeckingCycleStops) {
  part(0);
  for (const char* type : {"3", "4"}) {
    Parameters values = flat_grid();
    values[78] = type;
    values[79] = "-1";
    write_parameters(values);
    const std::string shown = console_of_stopped_read();
    EXPECT_NE(
        shown.find(" Error number   10 : outil.par: parameter 79 (chip-break retract) below 0"),
        std::string::npos)
        << type << shown;
  }
  Parameters values = flat_grid();
  values[79] = "-1";
  write_parameters(values);
  DrillRun run;
  float base = 0;
  int count = 0;
  read(run, base, count);
  EXPECT_EQ(run.cycle.retract, -1.0f);
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace zmt::drill
