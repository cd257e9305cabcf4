// Part boxes: display points and faces of the active entities, stored boxes,
// the Z range, and conversion into CALCUL.
#include "partdata/partbox.h"

#include <string>

#include <gtest/gtest.h>

#include "partdata/tests/partdb_kit.h"
#include "system/reperes.h"

namespace zmt::data {
namespace {

using testing_kit::ZoneKit;

// Start value of the minima, and negated of the maxima; as an integer below 16777216 it is exact
// in a float and can be compared with ==.
constexpr float E = 9999999.0f;
// The order is xmin, xmax, ymin, ymax, zmin, zmax. Each minimum lies above its maximum, so the
// first point counted replaces both, and a box still in this state means that nothing was counted.
const PartBox empty_box{E, -E, E, -E, E, -E};

struct BoxCase {
  const char* name;
  const char* database;
  int mode;
  PartBox expected;
};

TEST(VisuBox, ActiveDisplayGeometryOnly) {
  // An entity without "state" counts as active. In the separator case the points with x or z at
  // 90000 are skipped but the one with y at 90000 is kept, hence y from 0 to 90000 and x only from
  // 1 to 2. In the polyline case the count 0 closes the first face, and the y maximum of 7 proves
  // that the walk went on to the grid after it. Word 8 is the entity's first display record, so
  // setting it to 50 or 2147483647 sends the walk outside the file.
  const BoxCase cases[] = {
      {"inactive or without geometry",
       R"({"entities": [{"state": 2, "visu": [[1, 1, 1]]}, {"state": 3, "visu": [[2, 2, 2]]},
                        {"state": 1}]})",
       2, empty_box},
      {"class 3 left out in mode 1",
       R"({"entities": [{"kind": 3, "visu": [[5, 6, 7]]}, {"visu": [[1, 2, 3]]}]})",
       1,
       {1, 1, 2, 2, 3, 3}},
      {"class 3 counted in mode 2",
       R"({"entities": [{"kind": 3, "visu": [[5, 6, 7]]}, {"visu": [[1, 2, 3]]}]})",
       2,
       {1, 5, 2, 6, 3, 7}},
      {"separators by x or z, not by y",
       R"({"entities": [{"visu": [[1, 0, 0], [90000, 5, 5], [2, 90000, 1], [3, 1, 90000]]}]})",
       2,
       {1, 2, 0, 90000, 0, 1}},
      {"grid face of 2 x 3 points",
       R"({"entities": [{"faces": [{"grid": [2, 3, [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0],
                                                    [0, 2, -1], [4, 2, 5]]]}]}]})",
       2,
       {0, 4, 0, 2, -1, 5}},
      {"polyline face with counts 4, 2, 0, then a grid",
       R"({"entities": [{"faces": [
            {"kind": 2, "polylines": [[[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
                                      [[-3, 0, 0], [0, 0, 9]]]},
            {"grid": [1, 1, [[0, 7, 0]]]}]}]})",
       2,
       {-3, 1, 0, 7, 0, 9}},
      {"last run without data end record",
       R"({"entities": [{"visu": [[1, 1, 1]]}, {"visu": [[-1, -2, -3], [4, 4, 4]]}],
           "visu_end": false})",
       2,
       {-1, 4, -2, 4, -3, 4}},
      {"a walk past the file end spoils no later entity",
       R"({"entities": [{"visu": [[1, 1, 1]], "words": {"8": 50}}, {"visu": [[2, 3, 4]]}]})",
       2,
       {2, 2, 3, 3, 4, 4}},
      {"a run at the last record number a word holds ends there",
       R"({"entities": [{"visu": [[1, 1, 1]], "words": {"8": 2147483647}}, {"visu": [[2, 3, 4]]}]})",
       2,
       {2, 2, 3, 3, 4, 4}},
      {"a kind record whose x truncates to 99998 ends the faces",
       R"({"entities": [{"visu": [[1, 1, 1]],
                         "faces": [{"raw": [[99998.5, 0, 0], [1, 0, 0], [50, 50, 50], [0, 0, 0]]}]}]})",
       2,
       {1, 1, 1, 1, 1, 1}},
      {"damaged face counts end the entity",
       R"({"entities": [{"visu": [[1, 1, 1]],
                         "faces": [{"raw": [[2, 0, 0], [-4, 0, 0], [5, 5, 5]]},
                                   {"raw": [[1, 0, 0], [-1, 3, 0]]}]}]})",
       2,
       {1, 1, 1, 1, 1, 1}},
  };
  for (const BoxCase& c : cases) {
    reset_part_database();
    ZoneKit zone;
    zone.database(c.database);
    // The box goes in as zeros, so visubox has to set the start values itself; otherwise a 0 would
    // survive as minimum in cases such as 1, 1, 2, 2, 3, 3.
    PartBox box{};
    EXPECT_EQ(visubox(c.mode, box), 0) << c.name;
    EXPECT_EQ(box, c.expected) << c.name;
  }
}

// On status 1 the caller's box keeps its old values, so the status must be checked before the box
// is used.
TEST(VisuBox, UnreadableDatabaseLeavesTheBoxAndSaysSo) {
  ZoneKit zone;
  PartBox box{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(visubox(2, box), 1);
  EXPECT_EQ(box, (PartBox{1, 2, 3, 4, 5, 6}));
}

// The two matrices scale by 0.5 and by 2, so taking the wrong one would show. The expected box is
// the doubled one: x 1 to 4 becomes 2 to 8, and z -6 to 3 becomes -12 to 6.
TEST(VisuBox, PointsAreCarriedIntoCalcul) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"visu": [[1, -2, 3], [4, 5, -6]]}]})");
  sys::Matrix to{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
  sys::Matrix from{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  sys::reset_axis_systems();
  ASSERT_EQ(sys::set_axis_system_matrices(3, to, from), 0);
  PartBox box{};
  visubox(2, box);
  EXPECT_EQ(box, (PartBox{2, 8, -4, 10, -12, 6}));
}

// Only the first two entities count in mode 2; the others drop out for state 2, for having no
// display geometry, and for an xmin of 99999. Mode 1 also leaves out the second, which is of kind
// 3, so the first box remains alone.
TEST(PartBoxes, StoredBoxesOfActiveEntities) {
  ZoneKit zone;
  zone.database(R"({"entities": [
      {"visu": [[0, 0, 0]], "box": [0, 10, 0, 20, -5, 0]},
      {"visu": [[0, 0, 0]], "box": [-3, 1, 5, 25, 0, 7], "kind": 3},
      {"visu": [[0, 0, 0]], "box": [-100, 100, -100, 100, -100, 100], "state": 2},
      {"box": [-50, 50, -50, 50, -50, 50]},
      {"visu": [[0, 0, 0]], "box": [99999, 0, 0, 0, 0, 0]}]})");
  PartBox box{};
  partbox(2, box);
  EXPECT_EQ(box, (PartBox{-3, 10, 0, 25, -5, 7}));
  partbox(1, box);
  EXPECT_EQ(box, (PartBox{0, 10, 0, 20, -5, 0}));
}

// The start values differ: partbox begins at 999999, visubox at 9999999. A caller testing for an
// empty box must use the one that belongs to the call.
TEST(PartBoxes, EmptyDatabaseGivesTheStartBoxes) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"state": 2, "visu": [[1, 1, 1]]}]})");
  PartBox box{};
  partbox(2, box);
  EXPECT_EQ(box, (PartBox{999999, -999999, 999999, -999999, 999999, -999999}));
  visubox(2, box);
  EXPECT_EQ(box, empty_box);
}

// The range comes from the entities' z word, not from their points, which lie at 0 here. The
// values 50, -60 and 70 drop out for kind 3, state 3 and missing display geometry.
TEST(PartBoxes, ZRangeOfActiveEntitiesOutsideClassThree) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"visu": [[0, 0, 0]], "z": -4}, {"visu": [[0, 0, 0]], "z": 9},
                                  {"visu": [[0, 0, 0]], "z": 50, "kind": 3},
                                  {"visu": [[0, 0, 0]], "z": -60, "state": 3}, {"z": 70}]})");
  float zmin = 0, zmax = 0;
  partzrange(zmin, zmax);
  EXPECT_EQ(zmin, -4.0f);
  EXPECT_EQ(zmax, 9.0f);
}

// State 3 would keep this entity out of visubox; entitybox takes the record number and reads its
// points regardless.
TEST(PartBoxes, EntityBoxWhateverItsState) {
  ZoneKit zone;
  zone.database(R"({"entities": [{"state": 3, "visu": [[1, 2, 3], [-1, 0, 8]]}]})");
  PartBox box{};
  entitybox(10, box);
  EXPECT_EQ(box, (PartBox{-1, 1, 0, 2, 3, 8}));
}

}  // namespace
}  // namespace zmt::data
