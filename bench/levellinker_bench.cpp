// Whole-program benchmark of levellinker: the real executable on a generated
// zone of 50 levels of 20 contours over a 200 x 200 mm part. The zone is laid
// once by the fixture writer in a fresh temporary directory, which is removed
// at the end; every iteration runs the program in it.
// bench/levellinker_profile.sh splits the time of one run by where it goes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tests/support/testkit.h"

namespace {

const std::string kSource = ZMT_SOURCE_DIR;
const std::string kProgram = ZMT_BIN_DIR "/levellinker";

std::string lay_zone() {
  static const zmt::testkit::ScratchDir scratch;
  const std::string& root = scratch.path();
  const std::string make = "python3 " + kSource + "/bench/levellinker_zone.py > " + root +
                           "/zone.json && python3 " + kSource + "/tests/fixtures/llzone.py zone " +
                           root + " " + root + "/zone.json";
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
      state.SkipWithError("levellinker failed");
      return;
    }
  }
}
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
