// Shared frame of the whole-program benchmarks: the zone is laid once in a
// fresh temporary directory, removed at the end, and every iteration runs the
// real executable in it with the environment of a run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tests/support/testkit.h"

namespace zmt::bench {

inline const std::string kSource = ZMT_SOURCE_DIR;

// The benchmark's directory once the shell command that `lay` makes of it
// has laid the zone there; empty when laying failed. One per `lay`.
template <auto lay>
const std::string& laid_zone_root() {
  static const testkit::ScratchDir scratch;
  static const std::string root =
      std::system(lay(scratch.path()).c_str()) == 0 ? scratch.path() : std::string();
  return root;
}

// Times the program `name` of the build, run in the zone under `root`.
inline void run_whole_program(benchmark::State& state, const std::string& root,
                              const std::string& name) {
  if (root.empty()) {
    state.SkipWithError("the zone could not be laid");
    return;
  }
  const std::string run = "cd " + root + "/work && env -i ZMTZONE=" + root +
                          "/zone ZMTTMPDIR=" + root + "/zone/tmp ZMTUNITS=mm ZMTLANG=ang " +
                          ZMT_BIN_DIR "/" + name + " > /dev/null";
  for (auto _ : state) {
    if (std::system(run.c_str()) != 0) {
      state.SkipWithError((name + " failed").c_str());
      return;
    }
  }
}

}  // namespace zmt::bench
