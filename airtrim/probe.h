// The console probe of the stock that airtrim's argument "dbug" runs: the
// stock under each profile and in discs at the points the operator gives,
// a cut there, and dumps of the grid about it.
#pragma once

#include "airtrim/relink.h"

namespace zmt::air {

// Probes until the operator gives an x above 99998 or the input ends.
void probe_stock(const TrimSetup& setup);

}  // namespace zmt::air
