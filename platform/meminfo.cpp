/*
 * Asks /proc/meminfo first and sysinfo second, with 0 standing for a source that gave nothing,
 * then caps the figure at the address-space limit.
 */
#include "platform/meminfo.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace zmt::platform {
namespace {

std::uint64_t meminfo_available() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    // 13 is the length of "MemAvailable:". The figure is in kB, so 2048 returns 2097152 bytes.
    std::istringstream fields(line.substr(13));
    std::uint64_t kib = 0;
    if (fields >> kib) return kib * 1024;
  }
  return 0;
}

std::uint64_t sysinfo_available() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
}

}  // namespace

std::uint64_t available_memory() {
  std::uint64_t bytes = meminfo_available();
  if (bytes == 0) bytes = sysinfo_available();
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // An unknown 0 stays 0 here.
    bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
  }
  return bytes;
}

}  // namespace zmt::platform
