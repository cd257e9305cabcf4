// Run values of levellinker: set once from the tool parameters before the
// first level (param.h) and read by ordering, linking and writing. They are
// one process-wide object, as the set-up leaves them; main passes them by
// const reference to the steps that take them as arguments.
#pragma once

#include <functional>

namespace zmt::ll {

struct RunValues {
  int tool_number = 0;
  float corner_radius = 0.0f;
  float tool_radius = 0.0f;
  float lateral_step = 0.0f;
  float half_lateral_step = 0.0f;
  float allowance = 0.0f;
  float clearance = 0.0f;
  float level_step = 0.0f;
  float safety_distance = 0.0f;
  float ramp_angle = 0.0f;
  float intermediate_step = 0.0f;
  float link_margin = 0.0f;
  float hop_height = 0.0f;
  float stock_top = 0.0f;
  // Top of the part's material (its top and the allowance): the stock model
  // is filled a level step above it, and that margin is not material.
  float material_top = 0.0f;
  float drill_x = -722.0f;
  float drill_y = 100.0f;
  int cutter_index = -1;
  // Height of the part under the tool at (x, y), below minus the separator
  // threshold where there is none. Filled from the path base; without it no
  // part is ever found.
  std::function<float(float x, float y)> part_height_at;
  // Highest part height of the path-base profile along a segment (the
  // points after the first), below minus the separator threshold when the
  // profile finds nothing. Filled from the path base.
  std::function<float(float x1, float y1, float x2, float y2)> path_profile_max;

  // The highest path-base height along the segment, never below `floor`.
  float path_base_max(float x1, float y1, float x2, float y2, float floor) const;
};

// The one set of run values of the process.
RunValues& run_values();
// Back to the values at start (for tests).
void reset_run_values();

// The part height at (x, y) through the hook, -99999 when no hook is set.
float part_height_at(float x, float y);

}  // namespace zmt::ll
