// The path base of a zone: the input holds base.dim, base.res and the part
// database whose entity states enable the paths (cut by fuzzkit's split),
// loaded through the cache and asked for tool heights at points and along
// segments, as levellinker asks them.
#include <cstdint>
#include <vector>

#include "partdata/partbase.h"
#include "partdata/pathbase.h"
#include "partdata/toolz.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

void query() {
  int status = 1;
  data::loadbase(41, 42, status);
  if (status != 0) return;
  for (int k = 2; k <= std::min(data::pathcount(), 64); ++k) {
    int start = 0, end = 0, word10 = 0, entity = 0;
    data::PathReals reals{};
    data::getpath(k, start, end, reals, word10, entity);
  }
  for (float b : {0.0f, 3.0f}) {
    data::outinit(1.0f, b, 7);
    float z = 0;
    int failure = 0;
    data::toolzpt(5, 5, 0.5f, z, failure);
    data::toolzpt(-40, 120, 0, z, failure);
    std::vector<data::Point3> profile;
    float q = 1;
    data::toolzseg(-20, 5, 130, 40, 0.2f, q, profile);
    q = 0;
    data::toolzseg(5, -2, 5.005f, -2, 0, q, profile);
    float best = 0;
    int near_entity = 0;
    data::Point3 near_point{};
    data::nearpath(10, 10, 0, 20, best, near_entity, near_point);
  }
}

void reset() {
  data::reset_path_base();
  data::reset_tool_heights();
  data::reset_part_database();
  fuzz::reset_system();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_zone();
  const auto parts = fuzz::split(data, size, 3);
  fuzz::write_file(fuzz::zone_dir() + "/base.dim", parts[0]);
  fuzz::write_file(fuzz::zone_dir() + "/base.res", parts[1]);
  fuzz::write_file(fuzz::zone_dir() + "/basepart.bas", parts[2]);
  fuzz::guarded(query, reset);
  return 0;
}
