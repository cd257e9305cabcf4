/*
 * Checks the binary grid file in both directions. A file made by the fixture script from listed
 * values must equal bytes written out by hand, then load into those values and save back to the
 * same bytes, so writer and reader cannot drift together unnoticed. Further tests round-trip a
 * larger grid, feed damaged files that must be refused without touching the current grid, and try
 * paths that are absent, unwritable or padded with blanks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stockgeom/zbuffer.h"
#include "tests/support/testkit.h"

namespace zmt::geom {
namespace {

using testkit::ScratchDir;

// The golden grid, by hand: xmin 0, xmax 1, ymin 0, ymax 0.5, x0 -1, y0 2,
// step 0.5, nx 2, ny 1, cells 1 and -1, each field little-endian.
const std::string kGolden = std::string(
    "\x00\x00\x00\x00"
    "\x00\x00\x80\x3f"
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x3f"
    "\x00\x00\x80\xbf"
    "\x00\x00\x00\x40"
    "\x00\x00\x00\x3f"
    "\x02\x00\x00\x00"
    "\x01\x00\x00\x00"
    "\x00\x00\x80\x3f"
    "\x00\x00\x80\xbf",
    44);

// The same fields as kGolden in file order: four bounds, origin, step, counts, then cells. They
// make 36 header bytes and 2 cells of 4 bytes, 44 in all.
const std::vector<std::string> kGoldenArgs = {"0",   "1", "0", "0.5", "-1", "2",
                                              "0.5", "2", "1", "1",   "-1"};

std::vector<std::string> with_path(const std::string& path, std::vector<std::string> args) {
  args.insert(args.begin(), path);
  return args;
}

TEST(ZBufferFile, GoldenFileAnchorsTheWriterAndTheReader) {
  ScratchDir dir;
  const std::string path = dir / "golden.zbf";
  testkit::fixture("zbuffile.py", with_path(path, kGoldenArgs));
  ASSERT_EQ(testkit::read_file(path), kGolden);
  ASSERT_EQ(zbuf_load(path), 0);
  const ZBuffer& g = zbuf_grid();
  EXPECT_EQ(g.xmin, 0.0f);
  EXPECT_EQ(g.xmax, 1.0f);
  EXPECT_EQ(g.ymin, 0.0f);
  EXPECT_EQ(g.ymax, 0.5f);
  EXPECT_EQ(g.x0, -1.0f);
  EXPECT_EQ(g.y0, 2.0f);
  EXPECT_EQ(g.step, 0.5f);
  EXPECT_EQ(g.nx, 2);
  EXPECT_EQ(g.ny, 1);
  EXPECT_EQ(g.cells, (std::vector<float>{1, -1}));
  ASSERT_EQ(zbuf_save(dir / "again.zbf"), 0);
  EXPECT_EQ(testkit::read_file(dir / "again.zbf"), kGolden);
}

TEST(ZBufferFile, SaveAndLoadReproduceTheGridBitForBit) {
  ScratchDir dir;
  ASSERT_EQ(zbuf_create(0.3f, -2.5f, 7.1f, 1.25f, 4.0f, 0.7f, 1.0f), 0);
  ZBuffer& g = zbuf_grid();
  for (std::size_t k = 0; k < g.cells.size(); ++k) g.cells[k] = 0.1f * float(k % 97) - 3.3f;
  // A copy, because the reset and the load below replace the grid that g refers to.
  const ZBuffer saved = g;
  ASSERT_EQ(zbuf_save(dir / "grid.zbf"), 0);
  EXPECT_EQ(testkit::read_file(dir / "grid.zbf").size(), 36 + 4 * saved.cells.size());
  // Clears the grid so that the values compared below can only come from the file.
  zbuf_reset();
  ASSERT_EQ(zbuf_load(dir / "grid.zbf"), 0);
  const ZBuffer& l = zbuf_grid();
  EXPECT_EQ(l.xmin, saved.xmin);
  EXPECT_EQ(l.xmax, saved.xmax);
  EXPECT_EQ(l.ymin, saved.ymin);
  EXPECT_EQ(l.ymax, saved.ymax);
  EXPECT_EQ(l.x0, saved.x0);
  EXPECT_EQ(l.y0, saved.y0);
  EXPECT_EQ(l.step, saved.step);
  EXPECT_EQ(l.nx, saved.nx);
  EXPECT_EQ(l.ny, saved.ny);
  EXPECT_EQ(l.cells, saved.cells);
}

// args holds the fixture's arguments without the path, which with_path puts in front; name labels
// a failure.
struct DamagedCase {
  const char* name;
  std::vector<std::string> args;
};

// One byte short leaves 7 bytes after the header, not a multiple of 4. The huge counts multiply to
// 2^32, which would wrap to 0 in 32 bits, against the 2 cells present.
TEST(ZBufferFile, DamagedFilesAreRefusedAndLeaveTheGridAlone) {
  const DamagedCase cases[] = {
      {"one byte short",
       {"0", "1", "0", "1", "-1", "-1", "1", "2", "1", "5", "6", "--truncate", "1"}},
      {"header only", {"0", "1", "0", "1", "-1", "-1", "1", "2", "1"}},
      {"cut in the header", {"0", "1", "0", "1", "-1", "-1", "1", "2", "1", "--truncate", "5"}},
      {"trailing bytes", {"0", "1", "0", "1", "-1", "-1", "1", "2", "1", "5", "6", "--extra", "4"}},
      {"zero columns", {"0", "1", "0", "1", "-1", "-1", "1", "0", "1"}},
      {"negative rows", {"0", "1", "0", "1", "-1", "-1", "1", "1", "-2", "5", "6"}},
      {"huge counts", {"0", "1", "0", "1", "-1", "-1", "1", "65536", "65536", "5", "6"}},
      {"zero step", {"0", "1", "0", "1", "-1", "-1", "0", "2", "1", "5", "6"}},
      {"nan step", {"0", "1", "0", "1", "-1", "-1", "nan", "2", "1", "5", "6"}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // The span (2 + 1 + 1) / 1 = 4 makes a 5 by 5 grid, the state that must survive the refused
    // load.
    ASSERT_EQ(zbuf_create(1, 0, 2, 0, 2, 0, 4), 0);
    const std::vector<float> before = zbuf_grid().cells;
    testkit::fixture("zbuffile.py", with_path(dir / "bad.zbf", c.args));
    EXPECT_EQ(zbuf_load(dir / "bad.zbf"), -1) << c.name;
    EXPECT_EQ(zbuf_grid().cells, before) << c.name;
    EXPECT_EQ(zbuf_grid().nx, 5) << c.name;
  }
}

TEST(ZBufferFile, MissingOrUnwritablePathsFail) {
  ScratchDir dir;
  EXPECT_EQ(zbuf_load(dir / "absent.zbf"), -1);
  ASSERT_EQ(zbuf_create(1, 0, 2, 0, 2, 0, 4), 0);
  EXPECT_EQ(zbuf_save(dir / "no/such/dir/grid.zbf"), -1);
  int status = 0;
  const std::string padded = dir / "absent.zbf" + "      ";
  wf_load_grid(padded.c_str(), static_cast<int>(padded.size()), status);
  EXPECT_EQ(status, -1);
  // The blanks after the name are cut before the file is opened, so it appears under the plain
  // name.
  const std::string target = dir / "saved.zbf" + "   ";
  wf_save_grid(target.c_str(), static_cast<int>(target.size()), status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(testkit::file_exists(dir / "saved.zbf"));
}

}  // namespace
}  // namespace zmt::geom
