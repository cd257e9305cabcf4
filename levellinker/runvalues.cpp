#include "levellinker/runvalues.h"

namespace zmt::ll {

RunValues& run_values() {
    static RunValues values;
    return values;
}

void reset_run_values() { run_values() = RunValues{}; }

float part_height_at(float x, float y) {
    const auto& probe = run_values().part_height_at;
    return probe ? probe(x, y) : -99999.0f;
}

}  // namespace zmt::ll
