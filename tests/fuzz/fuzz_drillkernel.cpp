// The set-up of drillpath's projection kernel on a zone whose part and path
// base come from the input: config.zmt, basepart.bas, basedim.bas,
// baseusis.bas, baseusib.bas, base.dim and base.res (cut by fuzzkit's
// split). proj_init loads the grid surfaces, section bundles and curve
// pieces that lie in the window of the tool view and copies the paths of
// the window (inibase); the tool (outil.par) and its view (outil5.mul) come
// from the set-up. The kernel is then asked for contact heights at points
// and along a segment, as drillpath asks (whether the part lies under the
// tool at the points, the highest contact along the segment), and the
// windowed copy for tool heights.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drillpath/cpoint.h"
#include "drillpath/inibase.h"
#include "drillpath/projinit.h"
#include "drillpath/projplan.h"
#include "drillpath/projsearch.h"
#include "drillpath/projstate.h"
#include "drillpath/toolz2.h"
#include "partdata/partbase.h"
#include "partdata/unitview.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

// drillpath's set-up mode: the part of the window and the windowed path base.
constexpr int kernel_mode = 2;
constexpr const char* files[] = {"config.zmt",   "basepart.bas", "basedim.bas", "baseusis.bas",
                                 "baseusib.bas", "base.dim",     "base.res"};
constexpr int file_count = sizeof files / sizeof files[0];

void set_up_and_query() {
  drill::proj_init(kernel_mode);
  std::vector<drill::PlanePoint> answer;
  int flag = 2;
  for (const auto& [x, y] : {std::pair{50.0f, 50.0f}, {5.0f, 95.0f}, {-120.0f, 40.0f}}) {
    float x1 = x, y1 = y, x2 = x, y2 = y;
    drill::proj_segment(x1, y1, x2, y2, 1.0f, answer, flag);
    drill::point_contact(x, y, 1.0f, flag);
    drill::part_under_tool(x, y);
  }
  float x1 = -10.0f, y1 = 20.0f, x2 = 110.0f, y2 = 70.0f;
  drill::proj_segment(x1, y1, x2, y2, 1.0f, answer, flag);
  drill::proj_highest(x1, y1, x2, y2);

  float z = 0;
  int failure = 0;
  drill::toolzpt2(50, 50, 0, -100, z, failure);
  std::vector<data::Point3> profile;
  float q = 1;
  drill::toolzseg2(-10, 20, 110, 70, 0, q, profile);
}

void reset() {
  drill::reset_kernel();
  drill::reset_cpoint_pool();
  drill::reset_progress();
  drill::reset_windowed_base();
  data::reset_part_database();
  data::reset_units();
  fuzz::reset_system();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // config.zmt is found along CFG: the zone.
  ::setenv("CFGPATH", fuzz::zone_dir().c_str(), 1);
  fuzz::clear_zone();
  fuzz::lay_setup("fuzz_drillkernel");
  const auto parts = fuzz::split(data, size, file_count);
  for (int k = 0; k < file_count; ++k) {
    if (!parts[k].empty()) fuzz::write_file(fuzz::zone_dir() + "/" + files[k], parts[k]);
  }
  fuzz::guarded(set_up_and_query, reset);
  return 0;
}
