// How high the tool must stay over the path base: at one point (toolzpt) and
// as a height profile along a straight segment (toolzseg), in CALCUL.
//
// The tool is given by two lengths: a, the radius of the spheres and offsets
// that stand for its rounded part, and b, the radius of its flat bottom;
// every query adds its own allowance p to a (rp = a + p). Near the query,
// path points are sampled as spheres of radius rr = 0.06 + offset + rp (at
// least 0.2), and the path polylines offset by the tool are crossed with the
// query's vertical plane, giving entry and exit pairs. The height is the
// highest of the pairs and of the samples under the tool; -99999 when
// nothing is under it.
#pragma once

#include <vector>

#include "partdata/pathbase.h"

namespace zmt::data {

inline constexpr float nothing_under_tool = -99999.0f;
inline constexpr int sample_capacity = 150000;
inline constexpr int pair_pause_threshold = 19000;

// Stores a and b; defines CALCUL from the tool's outil<N>.mul.
void outinit(float a, float b, int tool);
// The height at (x, y); failure 1 (and -99999) when the samples overflowed.
void toolzpt(float x, float y, float p, float& z, int& failure);
// The profile from (x1, y1) to (x2, y2), points (x, y, z); empty on failure,
// also for a segment that would take more than a million steps (or whose
// length is not finite). A step q of 0 becomes 1 in the caller's variable; a
// negative one counts as 1.
void toolzseg(float x1, float y1, float x2, float y2, float p, float& q,
              std::vector<Point3>& profile);
// toolzseg, then its highest z, heights below -90000 counting as the default;
// the default when the profile is empty.
void toolzmax(float x1, float y1, float x2, float y2, float& highest, float fallback, float p,
              float& q, std::vector<Point3>& profile);

// Writes the path base, offset with rp = p and b, to outil900.res on the unit
// ("(3F10.3,I6)" points with the code -2), and each path's box, indices,
// entity and number to the console.
void dumpbase(int unit, float p, float b);

// Profile utilities: heights below -90000 become the fallback; when the
// fallback lies above every other height, points below the first one are
// raised to it and a smooth profile is lifted slightly (0.1 at both ends
// and 0.2 inside, or 0.1 after the first point), x and y swapped when asked.
// True when the profile was changed.
enum class ProfileLift { ends_and_inside, after_first };
bool profile_lift(std::vector<Point3>& profile, float fallback, bool swap_xy, ProfileLift style);

// Forgets a and b (tests).
void reset_tool_heights();

}  // namespace zmt::data
