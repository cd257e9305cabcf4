// The trace writers and the grid replay of the level writer, and the window
// side searches behind the box extensions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "levellinker/chargfi.h"
#include "levellinker/param.h"
#include "levellinker/runvalues.h"
#include "levellinker/tests/movecheck.h"
#include "levellinker/tests/shapes.h"
#include "stockgeom/zbuffer.h"
#include "tests/support/testkit.h"

namespace zmt::ll {
namespace {

namespace kit = testkit;

// Runs in a scratch working directory, where the traces are written.
class InScratch : public ::testing::Test {
 protected:
  // The trace writers and the replay are given bare file names such as o1.res, so the working
  // directory decides where those files go. The old path has to be saved before the change, since
  // TearDown returns to it.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Runs before the fixture's members are destroyed, so the process has left dir_ by then, and
  // later tests in the same process start from the directory they expect.
  void TearDown() override { std::filesystem::current_path(previous_); }
  kit::ScratchDir dir_;
  std::filesystem::path previous_;
};

using TraceWriters = InScratch;

// A closed square of side 20 at z -5, listed counter-clockwise from (0, 0). Both trace tests
// compare against these exact coordinates.
Niveau square_level() {
  Niveau level = test::level_of({test::polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}})});
  level.set_z(-5);
  return level;
}

// A corner shared by two sides is written once: the four curves hold eight points, but the lap has
// only five -1003 lines, the last of them back at the start.
TEST_F(TraceWriters, ToolpathTraceEntersEachContourFromAboveAndEndsItsRun) {
  // The same level goes out under two names and must give identical text, so the name affects only
  // where the trace is stored.
  for (const char* name : {"o2.res", "o3.res"}) {
    trace_level_toolpath(square_level(), name);
    EXPECT_EQ(kit::read_file(name),
              "     5.000         0         0     0\n"
              "     0.000     0.000    15.000 -1001\n"
              "     0.000     0.000     5.000 -1001\n"
              "     0.000     0.000    -5.000 -1002\n"
              "     0.000     0.000    -5.000 -1003\n"
              "    20.000     0.000    -5.000 -1003\n"
              "    20.000    20.000    -5.000 -1003\n"
              "     0.000    20.000    -5.000 -1003\n"
              "     0.000     0.000    -5.000 -1003\n"
              " 99999.000 99999.000 99999.000  9999\n")
        << name;
  }
}

TEST_F(TraceWriters, CurveTraceWritesEveryCurveAtTheLevel) {
  testing::internal::CaptureStdout();
  trace_level_curves(square_level());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n STOCKAGE DU NIVEAU DANS LE FICHIER o1.res : \n");
  const auto moves = test::parse_moves(kit::read_file("o1.res"), true);
  // Four straight curves of two points each.
  ASSERT_EQ(moves.size(), 8u);
  for (const auto& m : moves) EXPECT_FLOAT_EQ(m.z, -5.0f);
  // The first 37 characters are the header line: three fields of ten, one of six and the newline.
  EXPECT_EQ(kit::read_file("o1.res").substr(0, 37), "     5.000         0         0     0\n");
}

using GridReplay = InScratch;

// The separator must break the path. A sweep from (90, 50) on to (10, 80) would pass through its
// midpoint (50, 65), which is why the stock is probed there.
TEST_F(GridReplay, SweepsTheCutterAlongTheToolpathBetweenSeparators) {
  test::flat_tool_over_stock(0.0f);
  machining_box() = MachiningBox{0, 100, 0, 100, -20, 0};
  kit::write_file("path.res",
                  "     3.000         0         0     0\n"
                  "    10.000    50.000    -5.000 -1002\n"
                  "    90.000    50.000    -5.000 -1003\n"
                  " 99999.000 99999.000 99999.000 -1004\n"
                  "    10.000    80.000    -5.000 -1003\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(replay_toolpath("path.res", 1, 3.0f), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n ZBUFFER <=> piece.res : \n");
  // Cut along y = 50; nothing from the separator to the lone last point.
  EXPECT_NEAR(geom::zbuf_max_in_disc(50, 50, 1), -5.0f, 1e-3f);
  EXPECT_NEAR(geom::zbuf_max_in_disc(50, 65, 1), 0.0f, 1e-3f);
  // A point with no neighbour on its side of the separator forms no segment, so the stock stays at
  // 0 even right under it.
  EXPECT_NEAR(geom::zbuf_max_in_disc(10, 80, 1), 0.0f, 1e-3f);
  EXPECT_TRUE(kit::file_exists("piece.res"));
}

TEST_F(GridReplay, MissingOrHeaderlessToolpathIsRefused) {
  test::flat_tool_over_stock(0.0f);
  kit::write_file("empty.res", "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(replay_toolpath("absent.res", 0, 0.0f), -1);
  EXPECT_EQ(replay_toolpath("empty.res", 0, 0.0f), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\a*** Cannot open file absent.res\n"), std::string::npos) << out;
  // Neither refused replay may touch the grid: the stock is still at its starting height 0.
  EXPECT_NEAR(geom::zbuf_max_in_disc(50, 50, 1), 0.0f, 1e-3f);
}

TEST(OlderContourWriter, EntersFromAboveTheStartAndCutsTheContourSwept) {
  test::flat_tool_over_stock(0.0f);
  test::MoveSink sink;
  WriterState state;
  write_contour_plain(sink.out(), state, test::square(50, 50, 20), -5, 0.01f);
  const auto moves = sink.moves();
  ASSERT_EQ(moves.size(), 7u);
  EXPECT_EQ(moves[0].code, -1001);
  EXPECT_GT(moves[0].z, -5.0f);
  // The rapid's own z is passed as the expected one, so only its position and code are compared
  // here; the check above just requires it to be higher than the level.
  test::expect_move(moves[0], 30, 30, moves[0].z, -1001);
  test::expect_move(moves[1], 30, 30, -5, -1002);
  const float corners[5][2] = {{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}};
  // The lap starts at index 2, after the rapid and the plunge.
  for (int k = 0; k < 5; ++k)
    test::expect_move(moves[2 + k], corners[k][0], corners[k][1], -5, -1003);
  EXPECT_NEAR(geom::zbuf_max_in_disc(50, 30, 1), -5.0f, 1e-3f);
  // The centre lies 20 from each side, out of the cutter's reach, so the inside of the square
  // keeps its stock.
  EXPECT_NEAR(geom::zbuf_max_in_disc(50, 50, 1), 0.0f, 1e-3f);
  // The state must end on the last point cut, where the lap closed. The code 0 on both sides is
  // only filler for the comparison.
  test::expect_move({state.x, state.y, state.z, 0}, 30, 30, -5, 0);
}

TEST(WindowSides, FirstSideWithinHalfAUnitAndNearestSide) {
  const WindowBox box{0, 100, 0, 100};
  struct Case {
    Point2 p;
    bool on_side;
    Point2 side;     // box_side_direction when on a side
    Point2 nearest;  // nearest_box_side
  };
  // The limit shows in two rows: y = 99.7 is 0.3 from the side and counts, x = 99.2 is 0.8 away
  // and does not. At (0.3, 99.8) the searches differ, because the left side is tested first but
  // the top is nearer, 0.2 against 0.3. The centre is equally far from all four sides and gets the
  // left one.
  const std::vector<Case> cases = {{{0, 50}, true, {-1, 0}, {-1, 0}},
                                   {{50, 100}, true, {0, 1}, {0, 1}},
                                   {{100, 50}, true, {1, 0}, {1, 0}},
                                   {{50, 0}, true, {0, -1}, {0, -1}},
                                   {{50, 99.7f}, true, {0, 1}, {0, 1}},
                                   // Near two sides: x = xmin is tested first.
                                   {{0.3f, 99.8f}, true, {-1, 0}, {0, 1}},
                                   // A corner projects onto the ends of both its sides.
                                   {{0, 0}, false, {}, {-1, 0}},
                                   {{50, 50}, false, {}, {-1, 0}},
                                   {{30, 90}, false, {}, {0, 1}},
                                   {{99.2f, 10}, false, {}, {1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    // No side has the direction (7, 7), so a result left unwritten fails the comparison. Off the
    // sides only the return value is checked.
    Point2 d{7, 7};
    EXPECT_EQ(box_side_direction(box, c.p, d), c.on_side);
    if (c.on_side) test::expect_move({d.x, d.y, 0, 0}, c.side.x, c.side.y, 0, 0);
    Point2 n{7, 7};
    nearest_box_side(box, c.p, n);
    test::expect_move({n.x, n.y, 0, 0}, c.nearest.x, c.nearest.y, 0, 0);
  }
}

}  // namespace
}  // namespace zmt::ll
