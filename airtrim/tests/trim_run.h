// What the end-to-end tests of airtrim share: the run of the program on a
// zone that atzone.py laid under a root, and the toolpath files read back
// (the header line and the moves, path breaks among them).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace zmt::air::test {

struct Move {
  double x = 0, y = 0, z = 0;
  int code = 0;
};

struct Toolpath {
  std::string header;
  std::vector<Move> moves;
};

inline Toolpath read_toolpath(const std::string& path) {
  Toolpath t;
  std::istringstream in(testkit::read_file(path));
  std::getline(in, t.header);
  for (std::string line; std::getline(in, line);) {
    Move m;
    std::istringstream fields(line);
    if (fields >> m.x >> m.y >> m.z >> m.code) t.moves.push_back(m);
  }
  return t;
}

inline bool is_break(const Move& m) { return m.code == -1004; }

// Runs airtrim in ROOT/work on the zone ROOT/zone and its $TMP ROOT/zone/tmp.
inline testkit::RunResult run_airtrim(const std::string& root,
                                      const std::vector<std::string>& args = {}) {
  testkit::RunOptions options;
  options.env = {{"ZMTZONE", root + "/zone"},
                 {"ZMTTMPDIR", root + "/zone/tmp"},
                 {"ZMTUNITS", "mm"},
                 {"ZMTLANG", "ang"}};
  options.cwd = root + "/work";
  options.args = args;
  options.timeout_seconds = 300;
  return testkit::run(testkit::program("airtrim"), options);
}

}  // namespace zmt::air::test
