// The path base: loading and its cache, path entries, polylines, crossings
// with a plane, segment frames and the nearest point.
#include "partdata/pathbase.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partdata/partbase.h"
#include "partdata/tests/partdb_kit.h"

namespace zmt::data {
namespace {

using testing_kit::ZoneKit;

// A closed square of side 10 whose first point is repeated at the end, so it takes 1 + 3 + 5 * 3 =
// 19 values. Several tests swap the entity by searching for the exact text "entity": 10 and
// replacing its 12 characters; if the spacing changes here, find fails and replace throws.
const char* square_path = R"({"box": [0, 10, 0, 10, 0, 0], "offset": 0.5, "entity": 10,
    "polylines": [{"vector": [0, 0, 1],
                   "points": [[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0], [0, 0, 0]]}]})";
// These become entity 10, active, and entity 11, with state 2. A path that names entity 11 is
// therefore disabled on loading.
const char* two_entities = R"({"entities": [{"state": 1}, {"state": 2}]})";

int load() {
  int status = -1;
  loadbase(41, 42, status);
  return status;
}

struct LoadCase {
  const char* name;
  std::string base;  // empty: no path base files
  int status;
};

// Record 1 of base.dim is a header and paths start at record 2, so a file of one record has no
// path and gives status 1. pathcount returns the last path's record number, which is 2 for a
// single path. A header claiming 50 records is cut down to what the file holds.
TEST(PathBase, LoadsOnlyAUsableBase) {
  const std::string square = square_path;
  const LoadCase cases[] = {
      {"no files", "", 1},
      {"one record", R"({"paths": [], "records": 1})", 1},
      {"one path", R"({"paths": [)" + square + "]}", 0},
      {"count beyond the file", R"({"records": 50, "paths": [)" + square + "]}", 0},
  };
  for (const LoadCase& c : cases) {
    // Both the loaded path base and the part database outlive a zone, so both are cleared;
    // otherwise the case without files could still see the paths of an earlier one.
    reset_path_base();
    reset_part_database();
    ZoneKit zone;
    zone.database(two_entities);
    if (!c.base.empty()) zone.path_base(c.base);
    EXPECT_EQ(load(), c.status) << c.name;
    EXPECT_EQ(pathcount(), c.status == 0 ? 2 : 0) << c.name;
  }
}

// Path 2 belongs to active entity 10 and path 3 to entity 11 with state 2. A disabled path is
// recognised by start 0, while its entity number is still returned; a number past the last path
// gives start 0 too. The zone entry EC=2 doubles the offset from 0.5 to 1 but leaves the box as
// stored.
TEST(PathBase, PathEntriesDisabledByTheirEntity) {
  ZoneKit zone;
  zone.zone_entries({"EC=2"});
  zone.database(two_entities);
  std::string disabled = std::string(square_path);
  disabled.replace(disabled.find("\"entity\": 10"), 12, "\"entity\": 11");
  zone.path_base(std::string(R"({"paths": [)") + square_path + "," + disabled + "]}");
  ASSERT_EQ(load(), 0);
  int start = 0, end = 0, word10 = 0, entity = 0;
  PathReals reals{};
  getpath(2, start, end, reals, word10, entity);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 20);                                       // 1 count, 3 vector, 15 point values
  EXPECT_EQ(reals, (PathReals{0, 10, 0, 10, 0, 0, 1.0f}));  // the offset times the factor 2
  EXPECT_EQ(entity, 10);
  getpath(3, start, end, reals, word10, entity);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(entity, 11);
  getpath(4, start, end, reals, word10, entity);
  EXPECT_EQ(start, 0);
}

// Entity 0 has no record, so its state cannot be read and the path is kept. The next path must
// still be disabled by entity 11, which shows that the failed read does not spoil the later one.
// The output is captured just to keep it off the console.
TEST(PathBase, PathWithoutEntityDisablesNoLaterState) {
  ZoneKit zone;
  zone.database(two_entities);
  std::string none = std::string(square_path);
  none.replace(none.find("\"entity\": 10"), 12, "\"entity\": 0");
  std::string disabled = std::string(square_path);
  disabled.replace(disabled.find("\"entity\": 10"), 12, "\"entity\": 11");
  zone.path_base(std::string(R"({"paths": [)") + none + "," + disabled + "]}");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_EQ(load(), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  int start = 0, end = 0, word10 = 0, entity = 0;
  PathReals reals{};
  getpath(2, start, end, reals, word10, entity);
  EXPECT_EQ(start, 1);  // no entity record to read: kept
  getpath(3, start, end, reals, word10, entity);
  EXPECT_EQ(start, 0);  // entity 11 has state 2
}

// No database is written here, so loading succeeds with a warning and the path keeps its start
// index. Both streams are joined because the test does not fix which one carries the text.
TEST(PathBase, MissingDatabaseKeepsThePathsWithAWarning) {
  ZoneKit zone;
  zone.path_base(std::string(R"({"paths": [)") + square_path + "]}");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(load(), 0);
  std::string said =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Path base: entity states not readable"), std::string::npos) << said;
  int start = 0, end = 0, word10 = 0, entity = 0;
  PathReals reals{};
  getpath(2, start, end, reals, word10, entity);
  EXPECT_EQ(start, 1);
}

// Every path and polyline as getpath and readpoly hand them out.
std::string walk_base() {
  std::string seen;
  // Record 1 is the header, so k is a record number and starts at 2.
  for (int k = 2; k <= pathcount(); ++k) {
    int start = 0, end = 0, word10 = 0, entity = 0;
    PathReals reals{};
    getpath(k, start, end, reals, word10, entity);
    seen += std::to_string(k) + ":" + std::to_string(start) + "-" + std::to_string(end) + " ";
    // readpoly moves index on past the polyline it has read, and end is one past the last value,
    // so the loop stops when the two meet. It relies on readpoly moving index forward for damaged
    // counts too. A disabled path has start 0 and is not walked.
    for (int index = start; start != 0 && index < end;) {
      std::vector<Point3> points;
      int m = 0;
      Point3 vector{};
      readpoly(points, m, index, vector);
      seen += "m" + std::to_string(m) + " v" + std::to_string(vector[2]);
      for (const Point3& p : points)
        seen += " " + std::to_string(p[0]) + "," + std::to_string(p[1]);
      seen += "; ";
    }
  }
  return seen;
}

// The base has five records in base.dim and 3 + 4 * 19 = 79 values, so limits of 3 and 10 cannot
// hold it. The new limits have to be set before loadbase runs, since loading fills the cache.
// Comparing the two walks as text covers indices, counts, vectors and points at once.
TEST(PathBase, FilesBeyondTheCacheGiveTheSameValues) {
  ZoneKit zone;
  zone.database(two_entities);
  std::string far = std::string(square_path);
  far.replace(far.find("\"entity\": 10"), 12, "\"entity\": 11");
  zone.path_base(std::string(R"({"values_before": 3, "paths": [)") + square_path + "," +
                 square_path + "," + far + "," + square_path + "]}");
  ASSERT_EQ(load(), 0);
  std::string cached = walk_base();
  reset_path_base();
  set_path_cache_limits(3, 10);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(walk_base(), cached);
  // The disabled path keeps its end index 61, and the next path starts there: three leading values
  // and three paths of 19 put that start at 3 + 57 + 1 = 61.
  EXPECT_NE(cached.find("4:0-61"), std::string::npos) << cached;  // the far disabled path
  EXPECT_NE(cached.find("5:61-80 m5 v1.000000 0.000000,0.000000 10.000000,0.000000"),
            std::string::npos)
      << cached;
}

// The pair (-1, 5) joins to 1 * 1000 + 5 = 1005, the first index after the 1004 leading values.
// Each polyline of one point takes 1 + 3 + 3 = 7 values, hence 1012, 1019 and 1026. A count of 9
// would need 4 + 27 values from 1012, past the last one at 1032, so it yields no points, as does
// -2. The last path's end lies far outside: its one polyline is read, then an empty one ends the
// walk.
TEST(PathBase, SplitStartIndexAndDamagedCounts) {
  ZoneKit zone;
  zone.database(two_entities);
  // Start 1005 stored as the split pair (-1, 5); a second path whose point
  // count runs past the values, a third with a negative count.
  zone.path_base(R"({"values_before": 1004, "paths": [
      {"box": [0, 10, 0, 10, 0, 0], "start_pair": [-1, 5],
       "polylines": [{"vector": [0, 0, 1], "points": [[1, 2, 3]]}]},
      {"box": [0, 10, 0, 10, 0, 0], "polylines": [{"vector": [0, 0, 1], "points": [[1, 2, 3]], "count": 9}]},
      {"box": [0, 10, 0, 10, 0, 0], "polylines": [{"vector": [0, 0, 1], "points": [[1, 2, 3]], "count": -2}]},
      {"box": [0, 10, 0, 10, 0, 0], "end_pair": [90000000, 0],
       "polylines": [{"vector": [0, 0, 1], "points": [[4, 5, 6]]}]}]})");
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(walk_base(),
            "2:1005-1012 m1 v1.000000 1.000000,2.000000; 3:1012-1019 m0 v0.000000; "
            "4:1019-1026 m0 v0.000000; 5:1026-90000000 m1 v1.000000 4.000000,5.000000; "
            "m0 v0.000000; ");
}

// The last path's end stored as the split pair (-0.5, -1e10): the lowest
// integer, no index of a value.
TEST(PathBase, EndIndexOfTheLowestIntegerGivesNoValues) {
  // The file does hold a value at index 1, the point count, so the 0 shows that the last path's
  // end limits what polyreal hands out. value starts at -1 to prove that it is set and not left
  // alone.
  ZoneKit zone;
  zone.database(two_entities);
  zone.path_base(R"({"paths": [{"box": [0, 10, 0, 10, 0, 0], "end_pair": [-0.5, -1e10],
       "polylines": [{"vector": [0, 0, 1], "points": [[1, 2, 3]]}]}]})");
  ASSERT_EQ(load(), 0);
  float value = -1;
  polyreal(value, 1);
  EXPECT_EQ(value, 0.0f);
}

// The plane is x = c, and a pair holds y and z of one crossing followed by y and z of the next.
struct CrossCase {
  const char* name;
  std::vector<Point3> points;
  float c;
  std::vector<CrossingPair> pairs;
};

TEST(Crossings, PairsOfAPolylineWithAPlane) {
  const std::vector<Point3> square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  // For x = 5 the edge from (0, 0, 0) to (10, 2, 4) is met halfway at y 1, z 2, and the edge back
  // at y 3, z 2. Vertices lying on the plane are moved by 0.001 first: at x = 0 this puts the
  // whole square on one side, so there is no pair. In the cancelling case the crossings are only
  // 0.0005 apart in y.
  const CrossCase cases[] = {
      {"through the middle", square, 5, {{0, 0, 10, 0}}},
      {"through two vertices", square, 10, {{0, 0, 10, 0}}},
      {"along an edge nudged off", square, 0, {}},
      {"two crossings at one place cancel", {{0, 0, 0}, {10, 0, 0}, {0, 0.001f, 0}}, 5, {}},
      {"an odd count gives none", {{0, 0, 0}, {10, 1, 0}, {0, 2, 0}, {10, 3, 0}}, 5, {}},
      {"heights carried", {{0, 0, 0}, {10, 2, 4}, {0, 4, 0}}, 5, {{1, 2, 3, 2}}},
      {"separators break the line",
       {{0, 0, 0}, {10, 0, 0}, {99999, 99999, 99999}, {10, 10, 0}, {0, 10, 0}},
       5,
       {{0, 0, 10, 0}}},
  };
  for (const CrossCase& c : cases) {
    // zcross changes the points it is given, so each case works on a copy.
    std::vector<Point3> points = c.points;
    std::vector<CrossingPair> pairs;
    zcross(points, c.c, pairs);
    ASSERT_EQ(pairs.size(), c.pairs.size()) << c.name;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(pairs[i][j], c.pairs[i][j], 1e-3) << c.name;
    }
  }
  std::vector<Point3> points = square;
  std::vector<CrossingPair> pairs;
  zcross(points, 10, pairs);
  EXPECT_EQ(points[1][0], 10.001f);  // the nudge stays in the caller's points
  EXPECT_EQ(points[2][0], 10.001f);
}

// The direction is (3, 4) / 5. The first row of the frame measures across the segment, the second
// along it, the third keeps z. There is no shift of origin: the start gives 0.8 * 1 - 0.6 * 1 =
// 0.2 across and the end 0.8 * 4 - 0.6 * 5 = 0.2, while the end's value along is 0.6 * 4 + 0.8 * 5
// = 6.4.
TEST(Frames, SegmentFrameAcrossAndAlong) {
  Frame m{};
  segframe(1, 1, 4, 5, m);  // direction (0.6, 0.8)
  const float expected[] = {0.8f, -0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 1};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
  Point3 out{}, back{};
  frameapply({4, 5, 7}, out, m);
  EXPECT_NEAR(out[0], 0.2f, 1e-5);  // the same distance across as the start point
  EXPECT_NEAR(out[1], 6.4f, 1e-5);
  EXPECT_EQ(out[2], 7.0f);
  frameinverse(out, back, m);
  EXPECT_NEAR(back[0], 4, 1e-5);
  EXPECT_NEAR(back[1], 5, 1e-5);
  Frame none{};
  // The marker in the first element makes both calls copy the point. The other elements are 0, so
  // multiplying by this frame would not return the point.
  none[0] = no_frame;
  frameapply({4, 5, 7}, out, none);
  EXPECT_EQ(out, (Point3{4, 5, 7}));
  frameinverse({4, 5, 7}, out, none);
  EXPECT_EQ(out, (Point3{4, 5, 7}));
}

TEST(PathBase, NearestPointOnAFaceOrAnEdge) {
  ZoneKit zone;
  zone.database(two_entities);
  zone.path_base(std::string(R"({"paths": [)") + square_path + "]}");
  ASSERT_EQ(load(), 0);
  struct Case {
    Point3 query;
    float distance;
    Point3 point;
  };
  // The first query lies above the inside of the square and is measured straight down to its
  // plane; the other two lie outside and are measured to the nearest edge, x = 10 and y = 0. The
  // path's offset of 0.5 does not enter these distances.
  for (const Case& c : {Case{{5, 5, 3}, 3, {5, 5, 0}}, Case{{15, 5, 0}, 5, {10, 5, 0}},
                        Case{{3, -4, 0}, 4, {3, 0, 0}}}) {
    float best = 0;
    int entity = 0;
    Point3 point{};
    nearpath(c.query[0], c.query[1], c.query[2], 6, best, entity, point);
    EXPECT_NEAR(best, c.distance, 1e-4) << c.query[0];
    EXPECT_EQ(entity, 10);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(point[i], c.point[i], 1e-4);
  }
}

}  // namespace
}  // namespace zmt::data

namespace zmt::data {
namespace {

// base.dim and base.res of one path, checked by hand: header length 166
// ("015R " or "001R " and its NUL), 128 zero bytes; base.dim record 1 holds
// 2, record 2 start 1, end 8, the box 0 10 0 10 0 0, offset 0.5, 7 and
// entity 10 in 60 bytes; base.res the seven values 1, 0 0 1, 1 2 3.
TEST(PathBaseFiles, WriterAndReaderAgreeWithTheGoldenFiles) {
  // Both files are compared with the golden bytes before loading, so a change in the writer is not
  // mistaken for one in the reader. For base.dim the size is 166 + 128 + 2 * 60 = 414 bytes. With
  // no EC entry in the zone the offset comes back as the stored 0.5.
  ZoneKit zone;
  zone.database(two_entities);
  zone.path_base(R"({"paths": [{"box": [0, 10, 0, 10, 0, 0], "offset": 0.5, "word10": 7,
      "entity": 10, "polylines": [{"vector": [0, 0, 1], "points": [[1, 2, 3]]}]}]})");
  const std::string golden = testkit::source_dir() + "/tests/fixtures/golden/base_one_path";
  EXPECT_EQ(testkit::read_file(zone.file("base.dim")), testkit::read_file(golden + ".dim"));
  EXPECT_EQ(testkit::read_file(zone.file("base.res")), testkit::read_file(golden + ".res"));
  EXPECT_EQ(testkit::read_file(golden + ".dim").size(), 414u);
  ASSERT_EQ(load(), 0);
  int start = 0, end = 0, word10 = 0, entity = 0;
  PathReals reals{};
  getpath(2, start, end, reals, word10, entity);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 8);
  EXPECT_EQ(reals, (PathReals{0, 10, 0, 10, 0, 0, 0.5f}));
  EXPECT_EQ(word10, 7);
  std::vector<Point3> points;
  int m = 0;
  Point3 vector{};
  // start serves as the running index here: readpoly moves it from 1 over one count, three vector
  // and three point values to 8, which equals the path's end.
  readpoly(points, m, start, vector);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(start, 8);
  EXPECT_EQ(vector, (Point3{0, 0, 1}));
  EXPECT_EQ(points, (std::vector<Point3>{{1, 2, 3}}));
}

}  // namespace
}  // namespace zmt::data
