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

// The paths that the height routines read: the zone's path base here, or a
// copy of it kept elsewhere.
class HeightPaths {
 public:
  virtual ~HeightPaths() = default;
  // Paths run from first_path() to last_path().
  virtual int first_path() const = 0;
  virtual int last_path() const = 0;
  // Path k: false when it is disabled; otherwise its box carried into the
  // frame, its offset and the index range of its polylines.
  virtual bool path(int k, const Frame& frame, sys::Box& box, float& offset, int& start,
                    int& end) = 0;
  // The polyline at the index carried into the frame, separators as 99999
  // three times; the index moves to the next polyline.
  virtual void polyline(int& index, const Frame& frame, std::vector<Point3>& points,
                        Point3& vector) = 0;
};

// The constants of a family of height routines: the sagitta whose chord is
// the sampling step (rr = tolerance + offset + rp), the least sample radius,
// and the least rp + offset with which a path offset counts (below it the
// offset is taken as 0).
struct HeightRules {
  float tolerance;
  float minimum_sphere;
  float offset_floor;
};

// The tool: a, to which each query adds its allowance, and b.
struct HeightTool {
  float a = 0;
  float b = 0;
};

// The height at (x, y) and the profile along a segment over the paths, as
// toolzpt and toolzseg over the zone's path base.
void paths_height(HeightPaths& paths, const HeightRules& rules, const HeightTool& tool, float x,
                  float y, float p, float& z, int& failure);
void paths_profile(HeightPaths& paths, const HeightRules& rules, const HeightTool& tool, float x1,
                   float y1, float x2, float y2, float p, float& q, std::vector<Point3>& profile);
// The highest z of the profile, heights below -90000 counting as the
// fallback; the fallback for an empty profile.
float profile_highest(const std::vector<Point3>& profile, float fallback);
// Moves every point but the separators off the path along the vector turned
// upwards by distance, and sideways by b along its horizontal part.
void offset_polyline(std::vector<Point3>& points, Point3 vector, float distance, float b);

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
