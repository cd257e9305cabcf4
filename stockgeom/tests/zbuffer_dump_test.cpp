/*
 * Checks the text dumps of the process-wide grid byte for byte. Each test builds the same small
 * grid, dumps it into a scratch directory and compares the whole file with text written out by
 * hand, so a change in field width, point order or end marker fails. The expected texts are put
 * together from one header, one end marker and the row and column passes. Windows and a path that
 * cannot be created are covered as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "stockgeom/zbuffer.h"
#include "tests/support/testkit.h"

namespace zmt::geom {
namespace {

using testkit::ScratchDir;

// A grid of 2 columns and 3 rows with centres at x -0.5, 0.5 and y -0.5,
// 0.5, 1.5; cell (i, j) holds i + 10 j.
void make_two_by_three() {
  // Margin -0.5 and step 1 give a reach of 0.5, so x0 = -0.5 and the x span is (0 + 0.5 + 0.5) / 1
  // = 1, which makes 2 columns; the y span of 2 makes 3 rows. A failed ASSERT leaves only this
  // helper, not the calling test.
  ASSERT_EQ(zbuf_create(1, 0, 0, 0, 1, -0.5f, 0), 0);
  ZBuffer& g = zbuf_grid();
  ASSERT_EQ(g.nx, 2);
  ASSERT_EQ(g.ny, 3);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 2; ++i) g.at(i, j) = float(i + 10 * j);
  }
}

const char* const kHeader = " 99999.000         0         0     0\n";
const char* const kEnd = " 99999.000 99999.000 99999.000  9999\n";

std::string rows_text() {
  return std::string("    -0.500    -0.500     0.000 -1010\n") +
         "     0.500    -0.500     1.000 -1010\n" + kEnd +
         "    -0.500     0.500    10.000 -1010\n" + "     0.500     0.500    11.000 -1010\n" +
         kEnd + "    -0.500     1.500    20.000 -1010\n" +
         "     0.500     1.500    21.000 -1010\n" + kEnd;
}

std::string columns_text() {
  return std::string("    -0.500    -0.500     0.000 -1010\n") +
         "    -0.500     0.500    10.000 -1010\n" + "    -0.500     1.500    20.000 -1010\n" +
         kEnd + "     0.500    -0.500     1.000 -1010\n" +
         "     0.500     0.500    11.000 -1010\n" + "     0.500     1.500    21.000 -1010\n" + kEnd;
}

TEST(ZBufferDump, ToolpathLayoutByKind) {
  make_two_by_three();
  ScratchDir dir;
  // Kind 3 writes the rows before the columns; 0 and 7 select neither pass and leave the header
  // alone.
  const std::pair<int, std::string> cases[] = {
      {3, kHeader + rows_text() + columns_text()},
      {2, kHeader + rows_text()},
      {1, kHeader + columns_text()},
      {0, kHeader},
      {7, kHeader},
  };
  for (const auto& [kind, expected] : cases) {
    // The same file is written again for each kind, so a dump must replace the old content rather
    // than append.
    zbuf_dump_res(dir / "grid.res", kind, -1010);
    EXPECT_EQ(testkit::read_file(dir / "grid.res"), expected) << kind;
  }
  // A window wider than the grid covers the grid.
  zbuf_dump_res_window(dir / "window.res", -100, 100, -100, 100, 3, -1010);
  EXPECT_EQ(testkit::read_file(dir / "window.res"), kHeader + rows_text() + columns_text());
}

TEST(ZBufferDump, ToolpathLayoutOfAWindow) {
  make_two_by_three();
  ScratchDir dir;
  // x 0.4 maps to column 1, y 0.4 to 1.6 to rows 1 and 2.
  zbuf_dump_res_window(dir / "w.res", 0.4f, 0.6f, 0.4f, 1.6f, 3, 5);
  EXPECT_EQ(testkit::read_file(dir / "w.res"), std::string(kHeader) +
                                                   "     0.500     0.500    11.000     5\n" + kEnd +
                                                   "     0.500     1.500    21.000     5\n" + kEnd +
                                                   "     0.500     0.500    11.000     5\n" +
                                                   "     0.500     1.500    21.000     5\n" + kEnd);
}

TEST(ZBufferDump, MeshOfTheGridAndOfAWindow) {
  make_two_by_three();
  ScratchDir dir;
  zbuf_dump_mesh(dir / "mesh.txt");
  EXPECT_EQ(testkit::read_file(dir / "mesh.txt"),
            "1 0 * mesh\n3 2\n"
            "-0.500000 -0.500000 0.000000\n0.500000 -0.500000 1.000000\n"
            "-0.500000 0.500000 10.000000\n0.500000 0.500000 11.000000\n"
            "-0.500000 1.500000 20.000000\n0.500000 1.500000 21.000000\n");
  // These bounds pick column 0 and rows 1 to 2; the size line gives rows before columns, hence 2
  // 1.
  zbuf_dump_mesh_window(dir / "window.txt", -0.5f, -0.5f, 0.5f, 1.5f);
  EXPECT_EQ(testkit::read_file(dir / "window.txt"),
            "1 0 * mesh\n2 1\n-0.500000 0.500000 10.000000\n-0.500000 1.500000 20.000000\n");
  const std::string path = dir / "w2.txt";
  wf_dump_mesh_window(path.c_str(), static_cast<int>(path.size()), 0.5f, 0.5f, -0.5f, -0.5f);
  EXPECT_EQ(testkit::read_file(path), "1 0 * mesh\n1 1\n0.500000 -0.500000 1.000000\n");
}

TEST(ZBufferDump, UncreatableFileIsReportedAndNothingWritten) {
  make_two_by_three();
  ScratchDir dir;
  const std::string path = dir / "missing/grid.res";
  // The message goes to standard output, so it is captured around both calls. The parent directory
  // does not exist and must not be created.
  testing::internal::CaptureStdout();
  zbuf_dump_res_window(path, 0, 1, 0, 1, 3, -1010);
  zbuf_dump_mesh(path);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\a*** Cannot open file " + path + "\n\a*** Cannot open file " + path + "\n");
  EXPECT_FALSE(testkit::file_exists(path));
}

}  // namespace
}  // namespace zmt::geom
