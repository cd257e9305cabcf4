// The part height that the straight lead-in and the lead from the window
// side ask for comes from the probe that the run's set-up makes over the
// zone's path base (no stand-in): a path along y = 0 at z 2 under a flat end
// of radius 3. Its height is worked from the path base's rules: a sample of
// the path within the flat bottom's radius of the tool axis lifts the tool
// to the sample's height plus the sphere radius 0.2 (0.06 + corner radius 0,
// at least 0.2), and nothing lies under the tool farther than 3 + 0.2 from
// the path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "levellinker/chargfi.h"
#include "levellinker/param.h"
#include "levellinker/relie_ct.h"
#include "levellinker/runvalues.h"
#include "levellinker/tests/linkcheck.h"
#include "levellinker/tests/runzone.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::expect_point;

// The run set up in this process on a zone with the path.
class PathBaseProbe : public testing::Test {
 protected:
  PathBaseProbe()
      : zone_(R"({"base": {"paths": [{"box": [-50, 50, 0, 0, 2, 2], "polylines": [
                   {"vector": [0, 0, 1], "points": [[-50, 0, 2], [50, 0, 2]]}]}]},
                  "levels": []})"),
        start_(std::filesystem::current_path()) {
    ::setenv("ZMTZONE", zone_.zone().c_str(), 1);
    ::setenv("ZMTTMPDIR", zone_.tmp().c_str(), 1);
    ::setenv("ZMTUNITS", "mm", 1);
    ::setenv("ZMTHOME", (zone_.work() + "/../home").c_str(), 1);
    std::filesystem::current_path(zone_.work());
    reset_run_values();
    EXPECT_FALSE(read_linker_parameters(1.0f).stop.has_value());
  }
  ~PathBaseProbe() override { std::filesystem::current_path(start_); }

  test::Zone zone_;
  std::filesystem::path start_;
};

TEST_F(PathBaseProbe, HeightsComeFromThePathBase) {
  EXPECT_NEAR(part_height_at(10, 1), 2.2f, 1e-5f);
  EXPECT_NEAR(part_height_at(-30, -2.5f), 2.2f, 1e-5f);
  EXPECT_EQ(part_height_at(10, 5), -99999.0f);
  EXPECT_EQ(part_height_at(70, 0), -99999.0f);  // beyond the path's end
}

TEST_F(PathBaseProbe, StraightLeadInComesInFarWherePartLiesBeside) {
  // The probe stands two radii to the left of the start, along (1, 0).
  Contour beside = test::polygon({{10, -6}, {20, -6}, {20, -20}});  // probe (10, 0)
  add_lead_in(beside, 5, 1);
  expect_point(first_point(beside.front()), {10, -1});
  Contour free = test::polygon({{10, -16}, {20, -16}, {20, -30}});  // probe (10, -10)
  add_lead_in(free, 5, 1);
  expect_point(first_point(free.front()), {10, -16 + 3.6f});
}

TEST_F(PathBaseProbe, LeadFromTheWindowSideOnlyWhereNoPartIs) {
  Contour over_path;
  over_path.append(test::curve_of({{10, 2}, {20, 2}}));
  // The nearest side is y = 1; the lead would start 2 beyond it, on the path.
  EXPECT_EQ(lead_in_from_box(WindowBox{-50, 50, 1, 20}, over_path, 2), 0);
  EXPECT_EQ(over_path.count(), 1);
  Contour clear;
  clear.append(test::curve_of({{10, -19}, {20, -19}}));
  EXPECT_EQ(lead_in_from_box(WindowBox{-50, 50, -20, 20}, clear, 4), 1);
  expect_point(first_point(clear.front()), {10, -23});
}

}  // namespace
}  // namespace zmt::ll
