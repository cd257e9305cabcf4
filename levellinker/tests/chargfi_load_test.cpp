#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "levellinker/chargfi.h"
#include "levellinker/ranger.h"
#include "levellinker/ugvstream.h"
#include "tests/support/testkit.h"

namespace zmt::ll {
namespace {

namespace kit = testkit;

// A level stream written by the independent writer, opened for reading.
class Stream {
 public:
  explicit Stream(const std::vector<std::string>& records) {
    std::vector<std::string> args = {dir_ / "ugv.bin"};
    args.insert(args.end(), records.begin(), records.end());
    kit::fixture("ugvbin.py", args);
    file_ = nurbsbin_open(dir_ / "ugv.bin", "rb");
  }
  std::FILE* file() const { return file_; }

 private:
  kit::ScratchDir dir_;
  std::FILE* file_ = nullptr;
};

TEST(LoadLevel, RecordsBecomeContoursCurvesAndPoints) {
  Stream s({"n:5,2", "c:0,2", "d:1", "p:0,0", "p:10,0", "m", "c:0,3", "d:-1", "p:0,0", "p:1,1",
            "p:2,1", "p:3,0", "f:0.05", "e"});
  Niveau level;
  ASSERT_EQ(load_level(s.file(), level), 1);
  EXPECT_FLOAT_EQ(level.z(), 5.0f);
  EXPECT_EQ(level.geometry_type(), 2);
  ASSERT_EQ(level.count(), 2);
  const Contour& a = level.items()[0];
  EXPECT_EQ(a.type(), 2);
  EXPECT_EQ(a.status(), 1);
  EXPECT_FLOAT_EQ(a.tolerance(), 0.1f);
  ASSERT_EQ(a.count(), 1);
  EXPECT_EQ(a.front().count(), 2);
  const Contour& b = level.items()[1];
  EXPECT_EQ(b.type(), 3);
  EXPECT_EQ(b.status(), -1);
  EXPECT_FLOAT_EQ(b.tolerance(), 0.05f);
  EXPECT_FLOAT_EQ(b.toler(), 0.05f);
  ASSERT_EQ(b.count(), 1);
  EXPECT_EQ(b.front().count(), 4);
  EXPECT_FLOAT_EQ(b.front().items()[2].x, 2.0f);
}

TEST(LoadLevel, StreamEndingAfterALevelGivesOneThenZero) {
  Stream s({"n:1,1", "c:0,0", "p:0,0", "p:1,0", "f:0.01", "e"});
  Niveau level;
  EXPECT_EQ(load_level(s.file(), level), 1);
  level.clear();
  LoadEnd end;
  EXPECT_EQ(load_level(s.file(), level, end), 0);
  EXPECT_EQ(level.count(), 0);
  EXPECT_EQ(end.how, StreamEnd::end_of_file);
  EXPECT_FALSE(end.partial_level);
}

TEST(LoadLevel, MarkerStopsPointsButNotTheContourGatheredBefore) {
  Stream s({"n:1,1", "c:0,4", "d:1", "p:0,0", "p:1,0", "f:0.01", "c:999,7", "d:-2", "p:5,5",
            "p:6,6", "f:0.02", "e"});
  Niveau level;
  ASSERT_EQ(load_level(s.file(), level), 1);
  ASSERT_EQ(level.count(), 1);
  const Contour& c = level.front();
  // The later c and d records still act on the pending contour.
  EXPECT_EQ(c.type(), 7);
  EXPECT_EQ(c.status(), -2);
  ASSERT_EQ(c.count(), 1);
  EXPECT_FLOAT_EQ(c.front().items()[1].x, 1.0f);
  EXPECT_FLOAT_EQ(c.toler(), 0.01f);
}

TEST(LoadLevel, RecordsWithoutMeaningForTheLevelAreSkipped) {
  Stream s({"n:1,1", "c:0,0", "p:0,0", "r:3,4", "p:1,0", "f:0.01", "e"});
  Niveau level;
  ASSERT_EQ(load_level(s.file(), level), 1);
  ASSERT_EQ(level.count(), 1);
  EXPECT_EQ(level.front().front().count(), 2);
}

TEST(LoadLevel, CurvesWithoutASegmentAndEmptyContoursAreLeftOut) {
  struct Case {
    std::vector<std::string> records;
    int contours;
    int curves;  // of the first contour
  };
  const std::vector<Case> cases = {
      // m f: the f closes an empty curve.
      {{"n:1,1", "c:0,0", "p:0,0", "p:1,0", "m", "f:0.01", "e"}, 1, 1},
      // a one-point curve between two segments
      {{"n:1,1", "c:0,0", "p:0,0", "p:1,0", "m", "p:1,0", "m", "p:1,0", "p:1,1", "f:0.01", "e"},
       1,
       2},
      // c directly before e appends nothing
      {{"n:1,1", "c:0,0", "p:0,0", "p:1,0", "f:0.01", "c:0,0", "e"}, 1, 1},
      // a level of n and e only
      {{"n:1,1", "e"}, 0, 0}};
  for (const Case& c : cases) {
    Stream s(c.records);
    Niveau level;
    ASSERT_EQ(load_level(s.file(), level), 1);
    ASSERT_EQ(level.count(), c.contours);
    if (c.contours > 0) {
      EXPECT_EQ(level.front().count(), c.curves);
    }
    for (const Contour& k : level.items()) {
      for (const Courbe& curve : k.items()) EXPECT_GE(curve.count(), 2);
    }
  }
}

TEST(LoadLevel, DamagedStreamsSayHowTheyEnded) {
  struct Case {
    std::vector<std::string> records;
    StreamEnd how;
    bool partial;
  };
  const std::vector<Case> cases = {{{"n:1,1", "c:0,0", "p:0,0"}, StreamEnd::end_of_file, true},
                                   {{"n:1,1", "x", "p:0,0", "e"}, StreamEnd::unknown_letter, true},
                                   {{"x"}, StreamEnd::unknown_letter, false},
                                   {{"n:1,1", "c:0,0", "p:0"}, StreamEnd::short_record, true}};
  for (const Case& c : cases) {
    kit::ScratchDir dir;
    std::vector<std::string> args = {dir / "ugv.bin"};
    args.insert(args.end(), c.records.begin(), c.records.end());
    // The last case drops the last 4 bytes: a short payload.
    if (c.how == StreamEnd::short_record) args.insert(args.begin() + 1, {"--truncate", "4"});
    kit::fixture("ugvbin.py", args);
    std::FILE* file = nurbsbin_open(dir / "ugv.bin", "rb");
    Niveau level;
    LoadEnd end;
    EXPECT_EQ(load_level(file, level, end), 0);
    EXPECT_EQ(end.how, c.how);
    EXPECT_EQ(end.partial_level, c.partial);
  }
}

// The record b gives the level its drilling point, in either byte order and
// also after the marker c(999); the point stays with the level when it is
// rebuilt in machining order, and a level without the record has (0, 0), as
// the program's main reads them, one level cleared after the other.
TEST(LoadLevel, DrillingPointRecordIsReadAndKept) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "native");
    kit::ScratchDir dir;
    std::vector<std::string> args = {dir / "ugv.bin"};
    if (big) args.push_back("--big");
    for (const char* r : {"n:-5,2", "b:12.5,-7.25", "c:0,0", "d:1",    "p:0,0",
                          "p:10,0", "p:10,10",      "m",     "f:0.01", "e",
                          "n:-6,2", "c:0,0",        "p:0,0", "p:1,0",  "f:0.01",
                          "e",      "n:-7,2",       "c:0,0", "p:0,0",  "p:1,0",
                          "f:0.01", "c:999,0",      "b:3,4", "e"})
      args.push_back(r);
    kit::fixture("ugvbin.py", args);
    std::FILE* file = nurbsbin_open(dir / "ugv.bin", "rb");
    Niveau level;
    for (const auto& [x, y] :
         std::vector<std::pair<float, float>>{{12.5f, -7.25f}, {0, 0}, {3, 4}}) {
      ASSERT_EQ(load_level(file, level), 1);
      float dx = -1, dy = -1;
      level.get_drill_point(dx, dy);
      EXPECT_EQ(dx, x);
      EXPECT_EQ(dy, y);
      int n = 0;
      std::vector<int> tilot;
      ASSERT_EQ(order_contours(level, n, tilot, 1.0f), 0);
      reorder_level(level, n, tilot);
      level.get_drill_point(dx, dy);
      EXPECT_EQ(dx, x);
      EXPECT_EQ(dy, y);
      level.clear();
    }
    EXPECT_EQ(load_level(file, level), 0);
  }
}

TEST(LoadAllLevels, EveryLevelOfTheFileGoesIntoOneLevel) {
  kit::ScratchDir dir;
  // The first record is skipped; each e appends its contour and goes on.
  kit::fixture("ugvbin.py", {dir / "c_bin", "r:0,0", "n:5,1", "c:0,0", "p:0,0", "p:1,0", "f:0.01",
                             "e", "n:3,2", "c:0,0", "p:2,0", "p:3,0", "f:0.01", "e"});
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Niveau level;
  EXPECT_EQ(load_all_levels(level), 0);
  std::filesystem::current_path(previous);
  ASSERT_EQ(level.count(), 2);
  EXPECT_FLOAT_EQ(level.z(), 3.0f);
  EXPECT_FLOAT_EQ(level.items()[1].front().items()[0].x, 2.0f);
}

}  // namespace
}  // namespace zmt::ll
