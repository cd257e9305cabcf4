// Whole-program benchmark of levellinker: the real executable on a generated
// zone of 50 levels of 20 contours over a 200 x 200 mm part. The zone is laid
// once by the fixture writer in a fresh temporary directory, which is removed
// at the end; every iteration runs the program in it.
// bench/levellinker_profile.sh splits the time of one run by where it goes.
#include <string>

#include "bench/whole_run.h"

namespace {

using zmt::bench::kSource;

std::string lay_command(const std::string& root) {
  return "python3 " + kSource + "/bench/levellinker_zone.py > " + root + "/zone.json && python3 " +
         kSource + "/tests/fixtures/llzone.py zone " + root + " " + root + "/zone.json";
}

void WholeRun(benchmark::State& state) {
  zmt::bench::run_whole_program(state, zmt::bench::laid_zone_root<lay_command>(), "levellinker");
}
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
