// The part database of a zone: the input holds basepart.bas, basevisu.bas
// and basedim.bas (cut by fuzzkit's split), walked as levellinker and
// partsync walk them: the part box, entity words and points, the part
// parameter block against zone entry 32.
#include <cstdint>

#include "partdata/partbase.h"
#include "partdata/partbox.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

void walk() {
  data::PartBox box{};
  data::visubox(2, box);
  data::partbox(2, box);
  float zmin = 0, zmax = 0;
  data::partzrange(zmin, zmax);
  int status = 0;
  const int last = std::min(data::basfilerecords(), 64);
  for (int record = 1; record <= last; ++record) {
    data::PartWords words{};
    data::basread(record, words, status);
    int value = 0;
    float real = 0;
    data::basgetw(record, 10, value, real, status);
    data::basgetvisu(record, value, status);
    data::entitybox(record, box);
  }
  int count = 0;
  data::satcount(data::sat_visu, count);
  for (int record = 1; record <= std::min(count, 64); ++record) {
    float x = 0, y = 0, z = 0;
    data::visuread(record, x, y, z, status);
  }
  int first = 0, second = 0, third = 0, fourth = 0;
  data::readpartpar(first, second, third, fourth);
  data::writepartpar(first, second, third, fourth);
}

void reset() {
  data::reset_part_database();
  data::reset_box_accumulator();
  fuzz::reset_system();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_zone();
  const auto parts = fuzz::split(data, size, 3);
  fuzz::write_file(fuzz::zone_dir() + "/basepart.bas", parts[0]);
  fuzz::write_file(fuzz::zone_dir() + "/basevisu.bas", parts[1]);
  fuzz::write_file(fuzz::zone_dir() + "/basedim.bas", parts[2]);
  fuzz::guarded(walk, reset);
  return 0;
}
