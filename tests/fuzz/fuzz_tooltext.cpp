// Tool parameter and toolpath texts: the input, after a selector byte, is a
// parameter file (outil.par, read with and without unit conversion) or a
// toolpath file, read move by move to its end.
#include <cstdint>

#include "partdata/toolpar.h"
#include "partdata/toolpath.h"
#include "partdata/unitview.h"
#include "platform/recio.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

constexpr int unit = 13;
constexpr int max_moves = 100000;

void read_parameters(const std::string& path) {
  data::ToolParameters named;
  data::readparname(path, named);
  data::ToolParameters converted;
  data::readpar(converted);
}

void read_toolpath(const std::string& path) {
  int integer = 0;
  float radius = 0;
  data::openresf(unit, path, integer, radius);
  if (integer == -1) return;
  bool end = false;
  for (int k = 0; k < max_moves && !end; ++k) {
    float x = 0, y = 0, z = 0;
    int code = 0;
    data::readmove(unit, x, y, z, code, end);
  }
  platform::rio::close(unit);
}

void reset() {
  data::reset_units();
  fuzz::reset_system();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool parameters = data[0] % 2 == 0;
  const std::string path = fuzz::tmp_dir() + (parameters ? "/outil.par" : "/outil7.res");
  fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  fuzz::guarded([&] { parameters ? read_parameters(path) : read_toolpath(path); }, reset);
  return 0;
}
