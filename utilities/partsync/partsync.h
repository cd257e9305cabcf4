// partsync: keeps the part parameter block of zone entry 32 in step with
// record 2 of the part database, which it only reads.
#pragma once

namespace zmt::util {

// One run: the block read and checked, then entry 32 stored. 0, or 1 when
// entry 32 could not be stored (named on standard error).
int run_partsync();

}  // namespace zmt::util
