/*
 * Builds the shared run values on first use and answers height queries through their hooks, with a
 * fallback when a hook is empty.
 */
#include "levellinker/runvalues.h"

#include <algorithm>

namespace zmt::ll {

RunValues& run_values() {
  static RunValues values;
  return values;
}

// Assigns in place, so references already held stay valid but see the defaults, with both hooks
// empty.
void reset_run_values() { run_values() = RunValues{}; }

float RunValues::path_base_max(float x1, float y1, float x2, float y2, float floor) const {
  if (!path_profile_max) return floor;
  return std::max(floor, path_profile_max(x1, y1, x2, y2));
}

float part_height_at(float x, float y) {
  const auto& probe = run_values().part_height_at;
  return probe ? probe(x, y) : -99999.0f;
}

}  // namespace zmt::ll
