// Memory the system reports as available to new allocations.
#pragma once

#include <cstdint>

namespace zmt::platform {

// MemAvailable of /proc/meminfo, else the free memory of sysinfo; the lower
// address-space limit of the process when one is set; 0 when nothing is known.
std::uint64_t available_memory();

}  // namespace zmt::platform
