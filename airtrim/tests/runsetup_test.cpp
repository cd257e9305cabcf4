// The run set-up on a zone of the fixture writer: a stock grid beyond the
// memory limit of the system library is not made (the cases of
// airtrim_cases_test show the grids within it).
#include "airtrim/runsetup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "stockgeom/zbuffer.h"
#include "system/memory.h"
#include "tests/support/testkit.h"

namespace zmt::air {
namespace {

TEST(RunSetup, GridBeyondTheMemoryLimitIsNotMade) {
  testkit::ScratchDir dir;
  testkit::write_file(dir / "zone.json", R"({"box": [0, 100, 0, 100, -20, 0],
                                             "moves": [[0, 0, 10, -1001], [100, 100, 10, -1001]]})");
  testkit::fixture("atzone.py", {"zone", dir.path(), dir / "zone.json"});
  ::setenv("ZMTZONE", (dir / "zone").c_str(), 1);
  ::setenv("ZMTTMPDIR", (dir / "zone/tmp").c_str(), 1);
  ::setenv("ZMTUNITS", "mm", 1);
  // The part of 100 x 100 on the default step of 0.5 takes about 460 KB.
  sys::set_memory_limit(64 * 1024);
  RunSetup setup;
  testing::internal::CaptureStdout();
  const RunError e = set_up_run(setup);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(e.number, run_error);
  EXPECT_EQ(e.text, "memory pb: wf_create_grid  ");
  EXPECT_TRUE(geom::zbuf_grid().cells.empty());
}

}  // namespace
}  // namespace zmt::air
