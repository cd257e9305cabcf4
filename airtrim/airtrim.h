// The airtrim run: removes the air moves from the current tool's roughing
// toolpath outil<N>.res against a simulated stock and writes the trimmed
// toolpath $ZMTZONE/airtrim.res.
#pragma once

namespace zmt::air {

// The whole run, from the run marker to its removal; every failure stops
// the process with its message (the marker then stays). Returns 0.
int run_airtrim();

}  // namespace zmt::air
