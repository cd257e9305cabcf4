// Toolpath lines of both renderings, the files of the writers against the
// independent writer and the golden file, the readers, and the fatal stop of
// a failed write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "partdata/tests/tool_zone.h"
#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "system/units.h"

namespace zmt::data {
namespace {

namespace rio = platform::rio;
using testing::ToolZone;

// One move with its expected text in both renderings; numeric carries no newline, whereas c_style
// ends with one.
struct MoveCase {
  float x, y, z;
  int code;
  const char* numeric;  // "(3F10.3,I6)" / "(3F10.2,I6)"
  const char* c_style;  // "%10.3f%10.3f%10.3f%6d\n"
};

TEST(ToolpathLines, PrecisionFollowsTheSentinelRule) {
  // The rows sit on both sides of the limits. With y = -10000 all three coordinates of the numeric
  // line drop to two decimals, while -9999.999 keeps three; z = 90000 switches too, 89999.99 does
  // not. With x = 1000000 the three decimals stay and the value no longer fits ten columns, so the
  // numeric field fills with asterisks and the C field widens to eleven characters.
  const MoveCase cases[] = {
      {1.5f, -10000.0f, 3.0f, -1003, "      1.50 -10000.00      3.00 -1003",
       "     1.500-10000.000     3.000 -1003\n"},
      {1.5f, -9999.999f, 3.0f, -1003, "     1.500 -9999.999     3.000 -1003",
       "     1.500 -9999.999     3.000 -1003\n"},
      {0.0f, 0.0f, 89999.99f, -1001, "     0.000     0.000 89999.992 -1001",
       "     0.000     0.000 89999.992 -1001\n"},
      {0.0f, 0.0f, 90000.0f, -1001, "      0.00      0.00  90000.00 -1001",
       "     0.000     0.000 90000.000 -1001\n"},
      {99999.0f, 99999.0f, 99999.0f, -1004, "  99999.00  99999.00  99999.00 -1004",
       " 99999.000 99999.000 99999.000 -1004\n"},
      {99999.99f, 99999.99f, 99999.99f, -1008, "  99999.99  99999.99  99999.99 -1008",
       " 99999.992 99999.992 99999.992 -1008\n"},
      {-12.5f, 3.25f, -0.5f, -1002, "   -12.500     3.250    -0.500 -1002",
       "   -12.500     3.250    -0.500 -1002\n"},
      {1000000.0f, 0.0f, 0.0f, -1003, "**********     0.000     0.000 -1003",
       "1000000.000     0.000     0.000 -1003\n"},
  };
  for (const MoveCase& c : cases) {
    EXPECT_EQ(move_line(c.x, c.y, c.z, c.code), c.numeric) << c.numeric;
    EXPECT_EQ(c_move_line(c.x, c.y, c.z, c.code), c.c_style) << c.numeric;
  }
}

// The fields are 10, 10, 10 and 6 columns wide, as in a move line. The numeric header shows the
// radius with two decimals, the C one with three.
TEST(ToolpathLines, HeaderHoldsRadiusIntegerAndTwoZeros) {
  EXPECT_EQ(header_line(5.0f, 0), "      5.00         0         0     0");
  EXPECT_EQ(header_line(2.5f, -7), "      2.50        -7         0     0");
  EXPECT_EQ(c_header_line(5.0f, 0), "     5.000         0         0     0\n");
}

struct GoldenMove {
  float x, y, z;
  int code;
};
// The -10000 move has to stay first: BothRenderingsReadBackAlike drops it by its position.
const std::vector<GoldenMove> golden_moves = {{1.5f, -10000.0f, 3.0f, -1003},
                                              {1.5f, -9999.999f, 3.0f, -1003},
                                              {99999.0f, 99999.0f, 99999.0f, -1004},
                                              {99999.99f, 99999.99f, 99999.99f, -1008},
                                              {-12.5f, 3.25f, -0.5f, -1002}};

// The values of golden_moves as arguments for the independent writer. Both lists must keep the
// same moves in the same order, since both outputs are compared with one golden file.
std::vector<std::string> fixture_moves() {
  return {"1.5,-10000,3,-1003", "1.5,-9999.999,3,-1003", "99999,99999,99999,-1004",
          "99999.99,99999.99,99999.99,-1008", "-12.5,3.25,-0.5,-1002"};
}

TEST(ToolpathFiles, WritersAgreeWithTheGoldenFileAndTheIndependentWriter) {
  ToolZone zone;
  const std::string golden =
      testkit::read_file(testkit::source_dir() + "/tests/fixtures/golden/toolpath_moves.res");
  // An empty golden text would equal an empty output, so the test stops here rather than pass on
  // nothing.
  ASSERT_FALSE(golden.empty());

  const int unit = sys::freeunit();
  createres(unit, 7, 0, 5.0f);
  for (const GoldenMove& m : golden_moves) ecores(unit, m.x, m.y, m.z, m.code);
  // The unit is closed before the file is read back, because lines may still wait in the stream's
  // buffer.
  ASSERT_TRUE(rio::close(unit));
  EXPECT_EQ(testkit::read_file(zone.zone("outil7.res")), golden);

  // The fixture takes the radius first and the integer second, the reverse of createres.
  std::vector<std::string> args{"5", "0"};
  for (const std::string& m : fixture_moves()) args.push_back(m);
  ToolZone::fixture("res", zone.zone("fixture.res"), args);
  EXPECT_EQ(testkit::read_file(zone.zone("fixture.res")), golden);
}

TEST(ToolpathFiles, CreatingReplacesAnOldFile) {
  ToolZone zone;
  // The old content is far longer than the new header line, so writing over it in place would
  // leave a tail of x. Tool number 0 gives the plain name outil.res in the temporary directory.
  testkit::write_file(zone.tmp("outil.res"), std::string(500, 'x') + "\n");
  const int unit = sys::freeunit();
  createres(unit, 0, 3, 1.25f);
  ASSERT_TRUE(rio::close(unit));
  EXPECT_EQ(testkit::read_file(zone.tmp("outil.res")), "      1.25         3         0     0\n");
}

TEST(ToolpathFiles, BothRenderingsReadBackAlike) {
  ToolZone zone;
  std::vector<std::string> args{"5", "0"};
  // A coordinate of -10000 or less fills the whole field of the C rendering
  // and runs into the field before it, so the C file leaves it out.
  for (const std::string& m : fixture_moves()) args.push_back(m);
  // Radius and integer hold places 0 and 1, so place 2 is the -10000 move.
  args.erase(args.begin() + 2);
  ToolZone::fixture("res", zone.zone("outil3.res"), args);
  // The option goes in only after outil3.res is written, so that file has the numeric rendering
  // and c.res the C one.
  args.insert(args.begin(), "--c");
  ToolZone::fixture("res", zone.zone("c.res"), args);
  const std::vector<GoldenMove> moves(golden_moves.begin() + 1, golden_moves.end());

  for (const std::string& name : {zone.zone("outil3.res"), zone.zone("c.res")}) {
    SCOPED_TRACE(name);
    const int unit = sys::freeunit();
    // The starting values differ from the 0 and 5 in the header, so the checks fail if openresf
    // leaves them untouched.
    int integer = 99;
    float radius = 0;
    openresf(unit, name, integer, radius);
    EXPECT_EQ(integer, 0);
    EXPECT_FLOAT_EQ(radius, 5.0f);
    for (const GoldenMove& m : moves) {
      float x = 0, y = 0, z = 0;
      int code = 0;
      // Starting from true makes readmove clear the flag itself; after the last move the flag
      // starts from false for the same reason.
      bool end = true;
      readmove(unit, x, y, z, code, end);
      ASSERT_FALSE(end);
      // Both renderings keep at least two decimals of every value.
      EXPECT_NEAR(x, m.x, 0.006f);
      EXPECT_NEAR(y, m.y, 0.006f);
      EXPECT_NEAR(z, m.z, 0.006f);
      EXPECT_EQ(code, m.code);
    }
    float x = 0, y = 0, z = 0;
    int code = 0;
    bool end = false;
    // One read past the four moves must report the end.
    readmove(unit, x, y, z, code, end);
    EXPECT_TRUE(end);
    rio::close(unit);
  }
}

TEST(ToolpathFiles, OpeningByToolNumberAndMissingFiles) {
  ToolZone zone;
  ToolZone::fixture("res", zone.zone("outil12.res"), {"4", "17", "1,2,3,-1001"});
  int unit = sys::freeunit();
  int integer = 0;
  float radius = 0;
  openres(unit, 12, integer, radius);
  EXPECT_EQ(integer, 17);
  EXPECT_FLOAT_EQ(radius, 4.0f);
  rio::close(unit);

  // A missing file gives -1 in both outputs, replacing the 17 and 4 read above; a header that does
  // not parse gives the same.
  openresf(unit, zone.zone("missing.res"), integer, radius);
  EXPECT_EQ(integer, -1);
  EXPECT_FLOAT_EQ(radius, -1.0f);

  testkit::write_file(zone.zone("bad.res"), "radius five\n");
  // Clears the -1 of the missing file, so the next check on the integer needs a fresh result.
  integer = 0;
  openresf(unit, zone.zone("bad.res"), integer, radius);
  EXPECT_EQ(integer, -1);
  EXPECT_FLOAT_EQ(radius, -1.0f);
}

TEST(ToolpathFilesDeathTest, AFailedMoveWriteStopsTheRun) {
  ToolZone zone;
  // The statement runs in a child process, so its console output goes to a file that the parent
  // reads afterwards. The empty pattern accepts whatever reaches the error stream.
  EXPECT_EXIT(
      {
        testing::console_to_file(zone.tmp("console.txt"));
        const int unit = 11;
        rio::open_text(unit, "/dev/full", rio::Status::old);
        // Enough lines to fill the stream's buffer, so that the device refuses one.
        for (int i = 0; i < 100000; ++i) ecores(unit, 1.0f, 2.0f, 3.0f, move_cut);
      },
      ::testing::ExitedWithCode(1), "");
  // The message names the unit, which is why the child uses a fixed 11 instead of asking for a
  // free one.
  EXPECT_EQ(testkit::read_file(zone.tmp("console.txt")),
            " Fatal error in ecores : \n Error writing to file on unit 11\n Program terminated.\n"
            "Stop - Program terminated.\n");
}

}  // namespace
}  // namespace zmt::data
