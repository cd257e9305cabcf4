// The tool heights of the projection kernel over its windowed path base
// (inibase.h): the set-up that hands over the tool's two values, a dump of
// the windowed copy, and the point and segment heights. They are the
// library's heights over the zone's path base (partdata/toolz.h) on entries
// already in CALCUL, with their own sampling: samples of radius at least 2,
// a sampling step from a sagitta of 0.5, and path offsets that count only
// when rp plus the offset reaches 1. The library's profile utility
// (data::profile_lift) serves these profiles as it is.
#pragma once

#include <vector>

#include "partdata/toolz.h"

namespace zmt::drill {

// Fetches the unit factor and stores a (the corner value to which each query
// adds its allowance) and b (the flat radius). It loads no tool view: the
// kernel defines CALCUL itself.
void outinit2(const float& a, const float& b);
// The kernel's mode flag and the height that the point heights add to the
// caller's lower height.
void set_kernel_values(int mode, float height);

// Writes the windowed copy, offset with rp = p and b, to outil900.res on the
// unit ("(3F10.3,I6)" points with the code -1003, separators and polyline
// ends as 99999 three times with 9999), and each entry's box and indices to
// the console.
void dumpbase2(int unit, float p, float b);

// The height at (x, y): the highest of the profile along 0.02 in y from the
// point. With h = lower + the kernel's height, nothing under the tool gives
// h when the kernel's mode flag is positive, and a height below h is raised
// to h when the flag is below 2. failure is 1 when the samples overflowed.
void toolzpt2(float x, float y, float p, float lower, float& z, int& failure);
// The profile from (x1, y1) to (x2, y2), as toolzseg.
void toolzseg2(float x1, float y1, float x2, float y2, float p, float& q,
               std::vector<data::Point3>& profile);
// toolzseg2, then its highest z (as toolzmax).
void toolzmax2(float x1, float y1, float x2, float y2, float& highest, float fallback, float p,
               float& q, std::vector<data::Point3>& profile);

}  // namespace zmt::drill
