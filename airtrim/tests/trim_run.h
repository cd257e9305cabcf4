// What the end-to-end tests of airtrim share: the run of the program on a
// zone that atzone.py laid under a root, the toolpath files read back (the
// header line and the moves, path breaks among them), and the height grids
// of their own on which the tests replay toolpaths.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// Heights on square cells, cell (i, j) centred on (x0 + i step, y0 + j step).
class HeightCells {
 public:
  HeightCells(double x0, double y0, double step, int nx, int ny, double height)
      : x0_(x0), y0_(y0), step_(step), nx_(nx), ny_(ny), cells_(std::size_t(nx) * ny, height) {}
  double cx(int i) const { return x0_ + i * step_; }
  double cy(int j) const { return y0_ + j * step_; }
  int nx() const { return nx_; }
  int ny() const { return ny_; }
  double& at(int i, int j) { return cells_[std::size_t(i) + std::size_t(j) * std::size_t(nx_)]; }
  double at(int i, int j) const {
    return cells_[std::size_t(i) + std::size_t(j) * std::size_t(nx_)];
  }
  // Calls f(i, j) for the cells of the grid about the box xa..xb x ya..yb.
  template <typename F>
  void cells_about(double xa, double xb, double ya, double yb, F f) const {
    const int i0 = std::max(0, int(std::floor((xa - x0_) / step_)));
    const int i1 = std::min(nx_ - 1, int(std::ceil((xb - x0_) / step_)));
    const int j0 = std::max(0, int(std::floor((ya - y0_) / step_)));
    const int j1 = std::min(ny_ - 1, int(std::ceil((yb - y0_) / step_)));
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) f(i, j);
    }
  }

 private:
  double x0_, y0_, step_;
  int nx_, ny_;
  std::vector<double> cells_;
};

}  // namespace zmt::air::test
