// The fixture writer's surface data (baseusis.bas), curve points
// (baseusib.bas) and config.zmt against golden files checked by hand, read
// back through the part database library.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/tests/kernel_zone.h"
#include "partdata/partbase.h"

namespace zmt::drill {
namespace {

// baseusis.bas, hand-checked: header 160 bytes (count 13, last offset 450,
// header length 166), "003R " and its NUL, the 128-byte header record, then
// 13 records of 12 bytes: the end record; the grid's kind (1, 0, 0) and size
// (2 points, 1 line); its two points each followed by its normal; the
// section's kind (2, 0, 0), count (1, 0, 0), point, normal and closing count
// (0, 0, 0); and the entity's end record.
// baseusib.bas: the end record, (1, 2, 3), a separator, (4, 5, 6), the end.
const char* golden_entities = R"({"entities": [
    {"type": 1, "usis": [{"grid": [2, 1, [[0, 0, 1, 0, 0, 1], [2, 0, 1, 0, 0, 1]]]},
                         {"section": [[[0, 0, 5, 0, 0, 1]]], "kind": 2}]},
    {"type": 1, "usib": [[1, 2, 3], [99999, 99999, 99999], [4, 5, 6]]}]})";

std::string golden(const std::string& name) {
  return testkit::read_file(testkit::source_dir() + "/tests/fixtures/golden/" + name);
}

std::vector<std::array<float, 3>> records(int type, int first, int last) {
  std::vector<std::array<float, 3>> points;
  for (int r = first; r <= last; ++r) {
    std::array<float, 3> p{};
    int status = -1;
    data::satread(type, r, p[0], p[1], p[2], status);
    EXPECT_EQ(status, 0) << r;
    points.push_back(p);
  }
  return points;
}

TEST(PartFixtures, SurfaceAndCurveFilesAgreeWithTheGoldenFiles) {
  testing::KernelZone zone;
  zone.database(golden_entities);
  ASSERT_EQ(golden("baseusis_grid_section.bas").size(), 450u);
  ASSERT_EQ(golden("baseusib_curve.bas").size(), 354u);
  EXPECT_EQ(testkit::read_file(zone.zone("baseusis.bas")), golden("baseusis_grid_section.bas"));
  EXPECT_EQ(testkit::read_file(zone.zone("baseusib.bas")), golden("baseusib_curve.bas"));

  int status = -1, first = 0, last = 0;
  data::basgetusis(10, first, status);
  EXPECT_EQ(first, 2);
  data::basheadw(10, last, status);
  EXPECT_EQ(last, 13);
  data::usisopen(status);
  ASSERT_EQ(status, 0);
  const std::vector<std::array<float, 3>> usis = records(data::sat_usis, first, last);
  const std::vector<std::array<float, 3>> expected_usis{
      {1, 0, 0}, {2, 1, 0}, {0, 0, 1}, {0, 0, 1}, {2, 0, 1}, {0, 0, 1},
      {2, 0, 0}, {1, 0, 0}, {0, 0, 5}, {0, 0, 1}, {0, 0, 0}, {99998, 99998, 99998}};
  EXPECT_EQ(usis, expected_usis);

  data::basgetusib(11, first, status);
  EXPECT_EQ(first, 2);
  data::basheadw(9, last, status);
  EXPECT_EQ(last, 5);
  data::usibopen(status);
  ASSERT_EQ(status, 0);
  const std::vector<std::array<float, 3>> expected_usib{
      {1, 2, 3}, {99999, 99999, 99999}, {4, 5, 6}, {99998, 99998, 99998}};
  EXPECT_EQ(records(data::sat_usib, first, last), expected_usib);
}

TEST(PartFixtures, DatabaseWithoutSurfacesOrCurvesHasNeitherFile) {
  testing::KernelZone zone;
  zone.database(R"({"entities": [{"type": 1, "visu": [[1, 2, 3]]}]})");
  EXPECT_FALSE(testkit::file_exists(zone.zone("baseusis.bas")));
  EXPECT_FALSE(testkit::file_exists(zone.zone("baseusib.bas")));
}

TEST(PartFixtures, ConfigurationFileAgreesWithTheGoldenFile) {
  testing::KernelZone zone;
  zone.config({"1.5", "-2.25"});
  EXPECT_EQ(golden("config.zmt"), "1.5\n-2.25\n");
  EXPECT_EQ(testkit::read_file(zone.cfg("config.zmt")), golden("config.zmt"));
}

}  // namespace
}  // namespace zmt::drill
