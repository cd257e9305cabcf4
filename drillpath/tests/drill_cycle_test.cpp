// The toolpath file writers, every drilling cycle of the table of cycle
// types and depths, and the walk over the points of one contour after the
// other.
#include "drillpath/drill.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

// Writes with the body into a fresh result file and returns its text.
template <typename Body>
std::string written(Body body) {
  testkit::ScratchDir dir;
  ResFile file = open_file_or_exit(dir / "outil5.res", "w+");
  body(file);
  close_res_or_exit(file);
  return testkit::read_file(dir / "outil5.res");
}

// The moves of a cycle at (3, 4) as "R10 C8 ...": R rapid, C cutting, z
// with the decimals that the file holds.
std::string moves(const std::string& text) {
  std::istringstream lines(text);
  std::string out;
  float x = 0, y = 0, z = 0;
  int code = 0;
  while (lines >> x >> y >> z >> code) {
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
    std::ostringstream move;
    move << (code == -1001 ? "R" : code == -1003 ? "C" : "?") << z;
    out += (out.empty() ? "" : " ") + move.str();
  }
  return out;
}

TEST(ResFile, HeaderAndMoveLines) {
  EXPECT_EQ(written([](ResFile& f) {
              write_res_header(f, 5.0f, 0);
              write_res_move(f, 0, -12.3456f, 32, -1001);
              write_res_move(f, 123456.789f, 1, -0.0004f, -1003);
            }),
            "     5.000         0         0     0\n"
            "     0.000   -12.346    32.000 -1001\n"
            "123456.789     1.000    -0.000 -1003\n");
}

struct CycleCase {
  const char* name;
  int type;
  float top, bottom, step;
  const char* moves;
};

TEST(DrillCycle, EveryTypeAndDepth) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const CycleCase cases[] = {
      {"plunge", 2, 10, 4, 2, "R10 C4"},
      {"retract, whole pecks", 3, 10, 4, 2, "R10 C8 R9 C6 R7 C4"},
      {"retract, a last short peck", 3, 10, 5, 2, "R10 C8 R9 C6 R7 C5"},
      {"return, whole pecks", 4, 10, 4, 2, "R10 C8 R10 R9 C6 R10 R7 C4"},
      {"return, a last short peck", 4, 10, 5, 2, "R10 C8 R10 R9 C6 R10 R7 C5"},
      {"retract, step beyond the depth", 3, 10, 4, 7, "R10 C4"},
      {"return, step beyond the depth", 4, 10, 4, 7, "R10 C4"},
      {"return, one whole peck", 4, 10, 8, 2, "R10 C8"},
      {"return, one peck and the rest", 4, 10, 7, 2, "R10 C8 R10 R9 C7"},
      {"retract, step 0", 3, 10, 4, 0, "R10 C4"},
      {"return, negative step", 4, 10, 4, -2, "R10 C4"},
      {"retract, step not a number", 3, 10, 4, nan, "R10 C4"},
      {"return, infinite step", 4, 10, 4, inf, "R10 C4"},
      {"retract, no depth", 3, 10, 10, 2, "R10"},
      {"type 1 writes nothing", 1, 10, 4, 2, ""},
      {"type 5 writes nothing", 5, 10, 4, 2, ""},
  };
  for (const CycleCase& c : cases) {
    const CycleSettings settings{c.type, c.step, 1.0f};
    EXPECT_EQ(moves(written([&](ResFile& f) { emit_cycle(f, settings, 3, 4, c.top, c.bottom); })),
              c.moves)
        << c.name;
  }
}

// A depth that the step does not divide in single precision: the pecks go
// down by the step from the top, never below the bottom, and end on it.
TEST(DrillCycle, InexactPecksEndOnTheBottom) {
  for (int type : {3, 4}) {
    const CycleSettings settings{type, 0.1f, 0.05f};
    std::istringstream lines(
        written([&](ResFile& f) { emit_cycle(f, settings, 3, 4, 10.0f, 4.3f); }));
    float x = 0, y = 0, z = 0, last_cut = 10;
    int code = 0, pecks = 0;
    while (lines >> x >> y >> z >> code) {
      if (code != -1003) continue;
      EXPECT_LT(z, last_cut);
      EXPECT_GE(z, 4.3f - 0.0005f);
      last_cut = z;
      ++pecks;
    }
    EXPECT_NEAR(last_cut, 4.3f, 0.0005f) << type;
    EXPECT_GE(pecks, 57) << type;  // 56 or 57 whole pecks, then the bottom
    EXPECT_LE(pecks, 58) << type;
  }
}

TEST(ResFileDeathTest, FileThatCannotBeOpened) {
  testkit::ScratchDir dir;
  EXPECT_EXIT(open_file_or_exit(dir.path(), "w+"), testing::ExitedWithCode(255), "");
  const std::string out = dir / "console";
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(3);
        open_file_or_exit(dir / "no/such/outil5.res", "w+");
      },
      testing::ExitedWithCode(255), "");
  EXPECT_EQ(testkit::read_file(out),
            "*** Cannot open file " + dir / "no/such/outil5.res" + " in mode w+.\n");
}

TEST(ResFileDeathTest, FailedWritesAreReportedAtTheClose) {
  // /dev/full takes the open and refuses every byte written.
  EXPECT_EXIT(
      {
        ResFile file = open_file_or_exit("/dev/full", "w");
        write_res_header(file, 5, 0);
        close_res_or_exit(file);
        std::_Exit(4);
      },
      testing::ExitedWithCode(255), "");
}

TEST(NextContourPoint, PointsOfOneContourAfterTheOther) {
  std::vector<DrillPoint> points;
  for (int contour : {0, 2, 0, 2, 7}) {
    DrillPoint p;
    p.x = static_cast<float>(points.size());
    p.y = 10.0f * p.x;
    p.top = 20.0f;
    p.contour = contour;
    points.push_back(p);
  }
  // The last point lies beyond the count and is never seen.
  const int count = 4;
  float x = -1, y = -1, top = -1;
  int search = 0, contour = 0;
  std::vector<std::string> seen;
  for (int call = 0; call < 8 && contour < 3; ++call) {
    int before = contour;
    next_contour_point(points, x, y, top, search, contour, count);
    if (contour == before) {
      seen.push_back(std::to_string(static_cast<int>(x)) + "/" + std::to_string(search));
    } else {
      seen.push_back("next " + std::to_string(contour));
      search = 0;
    }
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"0/1", "2/3", "next 1", "next 2", "1/2", "3/4", "next 3"}));
  EXPECT_EQ(x, 3.0f);  // the outputs stay as the last point found left them
  EXPECT_EQ(y, 30.0f);
}

}  // namespace
}  // namespace zmt::drill
