// The set-up of an airtrim run: the run values from the current tool's
// parameters, the box of the input toolpath (every line checked on the
// way), the stock grid over the part with its margin, the four tool
// profiles and the initial stock, from the stock sections or a height.
#pragma once

#include <cstdint>
#include <string>

#include "airtrim/relink.h"
#include "partdata/partbase.h"

namespace zmt::air {

// Numbers of the run's fatal errors.
inline constexpr int parameter_error = 10;
inline constexpr int run_error = 100;

// A fatal error of the set-up: number 0 when there is none.
struct RunError {
  int number = 0;
  std::string text;
  explicit operator bool() const { return number != 0; }
};

// The tool's radii from parameters 3 (corner radius) and 4 (radius); a
// radius of exactly 0 makes the tool a ball of the corner radius.
struct ToolRadii {
  float radius = 0.0f;  // R
  float rcoin = 0.0f;
  float rplat = 0.0f;
  float torus_corner = 0.0f;
  float profile_corner = 0.0f;  // the tool handed to offset_radii
  float profile_radius = 0.0f;
};
ToolRadii tool_radii(float corner, float radius);

// An XY box of points, empty (99999, -99999) without one.
struct PlanBox {
  float xmin = 99999.0f;
  float xmax = -99999.0f;
  float ymin = 99999.0f;
  float ymax = -99999.0f;
  void take(float x, float y);
};

// The box of a toolpath's points, and the box of the ends of its cutting
// moves (every move but a rapid, within a level): a rapid far from the part,
// such as a tool change at the machine's home, cuts no stock.
struct ToolpathBox : PlanBox {
  PlanBox cutting;
};

// The margin of the grid about the part box: 4 R, and 3 times the largest
// radius plus the largest overhang of the cutting moves beyond the part box.
// What lies beyond the grid is air.
float grid_margin(const data::PartBox& part, const ToolpathBox& box, const ToolRadii& radii);

// Reads the toolpath's header and every line, showing the box of its
// points; an unreadable header or line is the run's fatal error.
RunError toolpath_box(const std::string& name, ToolpathBox& box);

// The stock height given on the command line (0 without one argument); an
// argument that is neither a number nor "dbug" is the run's fatal error.
RunError stock_height_argument(float& height);
// Whether the first argument is "dbug".
bool probe_asked();
// Whether the command line is one that airtrim takes: nothing, one stock
// height (a finite number) or "dbug".
bool arguments_accepted();

struct RunSetup {
  int tool = 0;
  ToolRadii radii;
  TrimSetup trim;
  float clearance = 0.0f;
  float allowance = 0.0f;
  float zstep = 0.0f;
  bool verbose = false;
  data::PartBox part{};
  ToolpathBox box;
  float margin = 0.0f;
  float stock_top = 0.0f;
  std::string toolpath_name;
};

// The verbose dumps of the grid over the toolpath box enlarged by R.
void dump_about_toolpath(const RunSetup& setup, const char* path);

// Every step of the run before the input toolpath is read for its levels:
// the run values, the grid, the profiles, the stock. The verbose dumps and
// console query happen here too.
RunError set_up_run(RunSetup& setup);

}  // namespace zmt::air
