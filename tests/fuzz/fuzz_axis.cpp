// Axis-system files (*.ref, outil<N>.mul): the input is loaded in the 4x4
// and the older 3x3 forms, defined by name and used to convert points.
#include <cstdint>

#include "system/reperes.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

void load(const std::string& path) {
  sys::load_axis_system_file(path, 4);
  sys::load_axis_system_file_3x3(path, 5);
  sys::define_axis_system(3, path);
  sys::define_axis_system_scaled(6, 2.5, path);
  for (int n : {3, 4, 5, 6}) {
    sys::Point3 p{1, 2, 3};
    sys::point_to_calcul(n, p);
    sys::point_from_calcul(n, p);
    sys::vector_to_calcul(n, p);
  }
  float x = 0, y = 0, z = 0;
  sys::repere_forward(1, 2, 3, x, y, z);
  sys::repere_backward(x, y, z, x, y, z);
}

void reset() { fuzz::reset_system(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::zone_dir() + "/outil7.mul";
  fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::guarded([&] { load(path); }, reset);
  return 0;
}
