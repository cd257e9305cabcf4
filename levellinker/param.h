// Run parameters of levellinker: everything a run needs before its first
// level, read once from the current tool's parameters and the tool's files:
// the run values, the calculation axis system, the machining window and the
// stock top, the stock grid with the registered cutter, the drilling point,
// the names of the toolpath file and the level stream, and the path base.
#pragma once

#include <optional>
#include <string>

#include "levellinker/util.h"

namespace zmt::ll {

// The part box in the calculation system, its x and y possibly replaced by
// the window of ugv.dim; zmin is the bottom of the stock grid.
struct MachiningBox {
  float xmin = 0.0f;
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;
  float zmin = 0.0f;
  float zmax = 0.0f;
};

// The box of this run.
MachiningBox& machining_box();
// Back to the state at start (for tests).
void reset_machining_box();

// The grid step for the tool: the initial step, halved to half the radius
// when the radius is not larger, then a quarter of the lateral step when the
// lateral step is not larger than the step so far.
float linker_grid_step(float initial_step, float tool_radius, float lateral_step);

// What the set-up gives main besides the process-wide run values and box it
// fills and the stock grid it makes.
struct LinkerSetup {
  std::string toolpath_name;  // outil<N>.res
  std::string stream_name;    // the level stream $TMP/ugv.bin
  int has_drill_point = 0;    // outil<N>.per was read
  int has_level_file = 0;     // outil<N>.niv was read
  // Set when the run cannot go on: unreadable or invalid tool parameters,
  // a part box without any active entity, a missing ugv.dim, a grid or a
  // cutter that cannot be made (message and status -1). The set-up ends
  // there.
  std::optional<RunStop> stop;
};

// Prepares the run (see the unit's description). Prints the tool-number and
// radius lines.
LinkerSetup read_linker_parameters(float initial_step);

}  // namespace zmt::ll
