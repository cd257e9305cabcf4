// Whole-program benchmark of airtrim: the real executable on a generated
// roughing toolpath of 20 levels over a 200 x 100 mm part, cut by a flat end
// of radius 10 at the default grid step (bench/airtrim_zone.args). The zone
// is laid once by the fixture writer in a fresh temporary directory, which is
// removed at the end; every iteration runs the program in it.
// bench/airtrim_profile.sh splits the time of one run by where it goes.
#include <string>

#include "bench/whole_run.h"

namespace {

using zmt::bench::kSource;

std::string lay_command(const std::string& root) {
  const std::string writer = "python3 " + kSource + "/tests/fixtures/atzone.py ";
  return writer + "roughing " + root + "/zone.json $(cat " + kSource +
         "/bench/airtrim_zone.args) && " + writer + "zone " + root + " " + root + "/zone.json";
}

void WholeRun(benchmark::State& state) {
  zmt::bench::run_whole_program(state, zmt::bench::laid_zone_root<lay_command>(), "airtrim");
}
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
