// compmark: marks cutter compensation in the current tool's curve-machining
// toolpath. The toolpath outil<N>.res of the zone is copied to the toolpath
// file of tool 0, $TMP/outil.res, with a marker switching compensation on
// after the first point of every cutting run and one switching it off
// before the run's last point.
#pragma once

#include <vector>

namespace zmt::util {

struct Move {
  float x = 0, y = 0, z = 0;
  int code = 0;
};

// The machining types whose toolpaths are marked.
inline constexpr int curve_machining_720 = 720;
inline constexpr int curve_machining_750 = 750;

// The "on" marker code of a compensation side: -1008 for side 1, -1007 for
// side 2, 0 for any other.
int compensation_on_code(int side);

// The records of the marked toolpath: the moves with the markers inserted
// (markers carry 99999.99 three times). A run that no rapid move ends runs
// to the last move.
std::vector<Move> mark_compensation(const std::vector<Move>& moves, int on_code);

// The whole run after the run-marker start; returns the exit status.
int run_compmark();

}  // namespace zmt::util
