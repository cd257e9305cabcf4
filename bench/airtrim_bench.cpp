// Whole-program benchmark of airtrim: the real executable on a generated
// roughing toolpath of 20 levels over a 200 x 100 mm part, cut by a flat end
// of radius 10 at the default grid step (bench/airtrim_zone.args). The zone
// is laid once by the fixture writer in a fresh temporary directory, which is
// removed at the end; every iteration runs the program in it.
// bench/airtrim_profile.sh splits the time of one run by where it goes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tests/support/testkit.h"

namespace {

const std::string kSource = ZMT_SOURCE_DIR;
const std::string kProgram = ZMT_BIN_DIR "/airtrim";

std::string lay_zone() {
  static const zmt::testkit::ScratchDir scratch;
  const std::string& root = scratch.path();
  const std::string writer = "python3 " + kSource + "/tests/fixtures/atzone.py ";
  const std::string make = writer + "roughing " + root + "/zone.json $(cat " + kSource +
                           "/bench/airtrim_zone.args) && " + writer + "zone " + root + " " + root +
                           "/zone.json";
  if (std::system(make.c_str()) != 0) return {};
  return root;
}

void WholeRun(benchmark::State& state) {
  static const std::string root = lay_zone();
  if (root.empty()) {
    state.SkipWithError("the zone could not be laid");
    return;
  }
  const std::string run = "cd " + root + "/work && env -i ZMTZONE=" + root +
                          "/zone ZMTTMPDIR=" + root + "/zone/tmp ZMTUNITS=mm ZMTLANG=ang " +
                          kProgram + " > /dev/null";
  for (auto _ : state) {
    if (std::system(run.c_str()) != 0) {
      state.SkipWithError("airtrim failed");
      return;
    }
  }
}
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
