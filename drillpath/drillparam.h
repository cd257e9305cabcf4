// The drilling parameters of the current tool and the table of its drilling
// points: the tool parameters of $TMP/outil.par, the calculation system from
// outil<N>.mul, the limit contours of outil<N>.lim (when parameter 40 is not
// 0), the points of outil<N>.per or else a zigzag grid over the window of
// parameters 13 to 16, each with the top Z and the bottom Z of the run, and
// the clearance base from which the generators take the clearance height.
#pragma once

#include <string>
#include <vector>

#include "drillpath/drill.h"
#include "drillpath/limitcontour.h"
#include "partdata/toolpar.h"

namespace zmt::drill {

// The clearance base with which main starts.
inline constexpr float initial_clearance_base = -99990.0f;

// Fills the run and the count of its points and leaves the base of the
// clearance height in clearance_base (the generator stores the height with
// the toolpath). A parameter file that cannot be read, a negative retract
// (parameter 79) of a pecking cycle, more than 100000 points, or limit
// contours that are switched on without outil<N>.lim stop the run with a
// numbered fatal error.
void read_drill_parameters(DrillRun& run, float& clearance_base, int& count);

// The closed contours chained from the segment records of a .lim file, in
// CALCUL; a chain left open at the end is not among them. False when the
// file cannot be opened.
bool read_limit_contours(const std::string& path, std::vector<LimitContour>& closed);

// The heights that every point of a run gets.
struct PointHeights {
  float top = 0;
  float bottom = 0;
};

// The points of a .per file in CALCUL, each kept only inside some limit
// contour when limits are given. Only a file that is not there is missing:
// one that cannot be read, an item that is not a finite number or a last
// point short of its numbers is damaged, with the file, the line and what
// is wrong in `problem`.
enum class PointFile { read, missing, too_many, damaged };
PointFile read_point_file(const std::string& path, const std::vector<LimitContour>* limits,
                          const PointHeights& heights, std::vector<DrillPoint>& points,
                          std::string& problem);

// The window and order of the zigzag grid: parameters 7, 8 and 13 to 16.
struct GridWindow {
  float step = 0;
  bool rows = false;  // parameter 8 = 1: rows along X
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The number of grid points, (nx + 1)(ny + 1); 0 for a step that is not
// positive, -1 when no integer holds a side.
long long grid_point_count(const GridWindow& grid);
// The grid points in zigzag order, kept inside an odd number of limit
// contours (with the index of the last one) when limits are given.
void zigzag_grid(const GridWindow& grid, const std::vector<LimitContour>* limits,
                 const PointHeights& heights, std::vector<DrillPoint>& points);

// The clearance base: zmax, or the entry height when it stands at least the
// clearance offset above zmax.
float clearance_base_of(float entry, float zmax, float offset);

}  // namespace zmt::drill
