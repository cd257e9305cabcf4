// The windowed path base: which paths are copied, how their points, vectors,
// boxes and offsets reach CALCUL, the two empty record files in $TMP, and the
// failures that leave no copy after the message and the pause.
#include "drillpath/inibase.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/toolz2.h"
#include "partdata/partbase.h"
#include "partdata/tests/partdb_kit.h"
#include "partdata/unitview.h"
#include "system/recfile.h"
#include "system/reperes.h"
#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

using data::testing_kit::ZoneKit;

const char* two_entities = R"({"entities": [{"state": 1}, {"state": 2}]})";

// CALCUL is the CAD system turned by the degrees about Z, then shifted.
void define_calcul(const ZoneKit& zone, const std::string& turn, const std::string& shift) {
  const std::string path = zone.file("outil7.mul");
  testkit::fixture("drzone.py", {"mul", path, "--turn", turn, "--shift", shift});
  ASSERT_EQ(sys::define_axis_system_scaled(sys::calcul_system, data::unitscale(), path), 0);
}

void copy_window(float xmin, float xmax, float ymin, float ymax) {
  testing::internal::CaptureStdout();
  inibase(2.0f, 3.0f, xmin, xmax, ymin, ymax);
  testing::internal::GetCapturedStdout();
}

struct Polyline {
  Point3 vector;
  std::vector<Point3> points;
};

// The polylines of the store from start to end.
std::vector<Polyline> copied(int start, int end) {
  std::vector<Polyline> lines;
  for (int index = start; index < end;) {
    Polyline line;
    if (!wingetpoly(index, line.points, line.vector)) break;
    lines.push_back(line);
  }
  return lines;
}

void expect_entry(int i, int start, int end, const data::PathReals& reals) {
  int got_start = -1, got_end = -1;
  data::PathReals got{};
  wingetentry(i, got_start, got_end, got);
  EXPECT_EQ(got_start, start) << "entry " << i;
  EXPECT_EQ(got_end, end) << "entry " << i;
  EXPECT_EQ(got, reals) << "entry " << i;
}

TEST(Inibase, CopiesThePathsInTheWindowIntoCalcul) {
  ZoneKit zone;
  zone.database(two_entities);
  // Path 2 starts at value 1005, stored as the split pair (-1, 5); path 3
  // belongs to an entity of state 2; path 4 lies outside the window.
  zone.path_base(R"({"values_before": 1004, "paths": [
    {"box": [0, 10, 0, 10, 0, 0], "offset": 0.5, "entity": 10, "start_pair": [-1, 5],
     "polylines": [{"vector": [1, 0, 0], "points": [[1, 2, 3], [99999, 99999, 99999], [-95000, 4, 0]]},
                   {"vector": [0, 0, -1], "points": [[5, 5, 0]]}]},
    {"box": [0, 10, 0, 10, 0, 0], "entity": 11,
     "polylines": [{"vector": [0, 0, 1], "points": [[1, 1, 1]]}]},
    {"box": [500, 600, 0, 10, 0, 0], "entity": 10,
     "polylines": [{"vector": [0, 0, 1], "points": [[550, 5, 0]]}]},
    {"box": [2, 3, 2, 3, 1, 1], "entity": 10,
     "polylines": [{"vector": [0, 1, 0], "points": [[2, 2, 1], [3, 3, 1]]}]}]})");
  // CALCUL (x, y, z) = (10 - y, x, z + 5) of the CAD point.
  define_calcul(zone, "90", "10,0,5");
  copy_window(-100, 100, -100, 100);
  const WindowedBase& w = windowed_base();
  EXPECT_EQ(w.status, inibase_ok);
  ASSERT_EQ(w.entries, 2);
  EXPECT_EQ(w.a, 2.0f);
  EXPECT_EQ(w.b, 3.0f);
  expect_entry(1, 1, 21, {0, 10, 0, 10, 5, 5, 0.5f});
  expect_entry(2, 21, 31, {7, 8, 2, 3, 6, 6, 0});
  const std::vector<Polyline> first = copied(1, 21);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].vector, (Point3{0, 1, 0}));
  EXPECT_EQ(first[0].points,
            (std::vector<Point3>{{8, 1, 8}, {99999, 99999, 99999}, {6, -95000, 5}}));
  EXPECT_EQ(first[1].vector, (Point3{0, 0, -1}));
  EXPECT_EQ(first[1].points, (std::vector<Point3>{{5, 5, 5}}));
  const std::vector<Polyline> second = copied(21, 31);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].vector, (Point3{-1, 0, 0}));
  EXPECT_EQ(second[0].points, (std::vector<Point3>{{8, 2, 6}, {7, 3, 6}}));
  // The zone's files stay open; the copies in $TMP are empty record files.
  EXPECT_TRUE(sys::fb_descriptor(w.zone_dim)->open);
  EXPECT_TRUE(sys::fb_descriptor(w.zone_res)->open);
  sys::fbcloseall();
  EXPECT_EQ(testkit::read_file(zone.tmp() + "/base.dim").size(), 299u);
  EXPECT_EQ(testkit::read_file(zone.tmp() + "/base.res").size(), 294u);
  EXPECT_EQ(data::testing_kit::record_count(zone.tmp() + "/base.dim"), 0);
}

TEST(Inibase, LengthsScaleWithTheUnitFactor) {
  ZoneKit zone;
  zone.zone_entries({"EC=2"});
  zone.database(two_entities);
  zone.path_base(R"({"paths": [{"box": [0, 10, 0, 10, 0, 0], "offset": 0.5, "entity": 10,
     "polylines": [{"vector": [0, 0.6, 0.8], "points": [[1, 2, 3]]}]}]})");
  define_calcul(zone, "0", "0,0,0");
  copy_window(-100, 100, -100, 100);
  ASSERT_EQ(windowed_base().entries, 1);
  expect_entry(1, 1, 8, {0, 20, 0, 20, 0, 0, 1.0f});
  const std::vector<Polyline> lines = copied(1, 8);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points, (std::vector<Point3>{{2, 4, 6}}));
  // A direction keeps its length: scaled with CALCUL, then divided.
  EXPECT_NEAR(lines[0].vector[1], 0.6f, 1e-6);
  EXPECT_NEAR(lines[0].vector[2], 0.8f, 1e-6);
}

TEST(Inibase, AWindowMeetingNoPathCopiesNothing) {
  ZoneKit zone;
  zone.database(two_entities);
  zone.path_base(R"({"paths": [{"box": [0, 10, 0, 10, 0, 0], "entity": 10,
     "polylines": [{"vector": [0, 0, 1], "points": [[1, 2, 3]]}]}]})");
  // A box that only touches the window meets it.
  copy_window(10, 20, 10, 20);
  EXPECT_EQ(windowed_base().entries, 1);
  reset_windowed_base();
  copy_window(10.01f, 20, 0, 20);
  EXPECT_EQ(windowed_base().entries, 0);
  EXPECT_EQ(windowed_base().status, inibase_ok);
  EXPECT_TRUE(testkit::file_exists(zone.tmp() + "/base.dim"));
  EXPECT_TRUE(testkit::file_exists(zone.tmp() + "/base.res"));
}

struct FailureCase {
  const char* name;
  std::string base;  // empty: no path base
  bool tmp_missing = false;
};

TEST(Inibase, AFailedCopyPausesAndLeavesNoCopy) {
  const std::string line = R"({"vector": [0, 0, 1], "points": [[1, 2, 3]]})";
  const std::string box = R"("box": [0, 10, 0, 10, 0, 0], "entity": 10)";
  std::string many_lines = line;
  for (int i = 1; i < 40; ++i) many_lines += "," + line;
  const FailureCase cases[] = {
      {"no path base", ""},
      {"one record", R"({"paths": [], "records": 1})"},
      {"polyline past its path's end",
       "{\"paths\": [{" + box + ", \"end_pair\": [5, 0], \"polylines\": [" + line + "]}]}"},
      {"polyline beyond base.res",
       "{\"paths\": [{" + box +
           R"(, "polylines": [{"vector": [0, 0, 1], "count": 100, "points": [[1, 2, 3]]}]}]})"},
      {"paths out of order",  // the last path's end sizes the store
       "{\"paths\": [{" + box + ", \"polylines\": [" + many_lines + "]}, {" + box +
           ", \"start\": 1, \"end_pair\": [8, 0], \"polylines\": [" + line + "]}]}"},
      {"no $TMP", "{\"paths\": [{" + box + ", \"polylines\": [" + line + "]}]}", true},
  };
  for (const FailureCase& c : cases) {
    reset_windowed_base();
    data::reset_part_database();
    ZoneKit zone;
    zone.database(two_entities);
    if (!c.base.empty()) zone.path_base(c.base);
    if (c.tmp_missing) ::setenv("ZMTTMPDIR", (zone.tmp() + "/none").c_str(), 1);
    // A line on standard input that is not a terminal is read, never run.
    const std::string marker = zone.file("ran");
    testkit::write_file(zone.file("stdin"), "touch " + marker + "\n");
    ASSERT_NE(std::freopen(zone.file("stdin").c_str(), "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    inibase(2.0f, 3.0f, -100, 100, -100, 100);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find(" erreur dans inibase\n"
                         "Pause - Please enter a blank line (to continue) or a DOS command.\n"),
              std::string::npos)
        << c.name << ": " << shown;
    EXPECT_EQ(windowed_base().status, inibase_failed) << c.name;
    EXPECT_EQ(windowed_base().entries, 0) << c.name;
    EXPECT_FALSE(testkit::file_exists(marker)) << c.name;
  }
}

TEST(Toolz2, OutinitStoresTheToolValues) {
  ZoneKit zone;
  zone.zone_entries({"EC=2"});
  outinit2(1.5f, 4.0f);
  EXPECT_EQ(windowed_base().a, 1.5f);
  EXPECT_EQ(windowed_base().b, 4.0f);
  EXPECT_EQ(windowed_base().factor, 2.0f);
}

}  // namespace
}  // namespace zmt::drill
