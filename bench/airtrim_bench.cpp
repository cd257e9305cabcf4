// Whole-program benchmarks of airtrim: the real executable on generated
// roughing toolpaths. WholeRun: 20 levels over a 200 x 100 mm part cut by a
// flat end of radius 10 at the default grid step (bench/airtrim_zone.args).
// FaceMill80 and FaceMill125: a face mill of radius 80 over a 160 mm plate
// and of radius 125 over a 250 mm plate, two levels of passes 100 and 150
// mm apart (bench/airtrim_face80.args, bench/airtrim_face125.args), where
// the stock under the tool is queried over squares of 321 and 501 cells a
// side. Each zone is laid once by the fixture writer in a fresh temporary
// directory, which is removed at the end; every iteration runs the program
// in it. bench/airtrim_profile.sh splits the time of one run by where it
// goes.
#include <string>

#include "bench/whole_run.h"

namespace {

using zmt::bench::kSource;

// The shell command that lays under `root` the zone whose roughing toolpath
// the arguments in bench/<args> describe.
template <const char* args>
std::string lay_command(const std::string& root) {
  const std::string writer = "python3 " + kSource + "/tests/fixtures/atzone.py ";
  return writer + "roughing " + root + "/zone.json $(cat " + kSource + "/bench/" + args + ") && " +
         writer + "zone " + root + " " + root + "/zone.json";
}

constexpr char kEndMill[] = "airtrim_zone.args";
constexpr char kFaceMill80[] = "airtrim_face80.args";
constexpr char kFaceMill125[] = "airtrim_face125.args";

template <const char* args>
void run(benchmark::State& state) {
  zmt::bench::run_whole_program(state, zmt::bench::laid_zone_root<lay_command<args>>(), "airtrim");
}

void WholeRun(benchmark::State& state) { run<kEndMill>(state); }
void FaceMill80(benchmark::State& state) { run<kFaceMill80>(state); }
void FaceMill125(benchmark::State& state) { run<kFaceMill125>(state); }
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FaceMill80)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FaceMill125)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
