// The tool side of the projection kernel: the sizes that a tool of corner
// radius c and flat radius f has at a height h, the directions of the half
// rings that stand for the tool around a curve edge, the table of heights of
// the tool's profile over a point, and the move of a part point to the tool's
// reference point (the centre of the corner radius on the tool axis) when the
// tool touches the part there.
#pragma once

#include <array>
#include <vector>

namespace zmt::drill {

// Sizes of the tool's reach at one height; the chord is the longest curve
// edge that a row of candidate points replaces within the contact tolerance.
struct ToolSizes {
  float chord = 0.0f;
  float ten_chords = 0.0f;
  float quarter_chord = 0.0f;
  float reach_radius = 0.0f;
  float reach_height = 0.0f;
};

ToolSizes tool_sizes(float c, float f, float h);

// A direction of the half ring: the sine and the cosine of its angle.
struct Direction {
  float sine = 0.0f;
  float cosine = 0.0f;
};

// Room of the direction table.
inline constexpr int direction_capacity = 3000;

// Directions from 0 to 180 degrees by the angle step a (degrees): evenly for a
// ball end (f = 0), finer around 90 degrees for a tool with a flat radius;
// (0, -1) closes the half ring when the last run stops short of 180. The
// table never holds more than direction_capacity entries.
std::vector<Direction> angle_table(float a, float f);

// Entries of the profile-height table.
inline constexpr int profile_table_size = 250001;
// Height of an entry that the tool does not reach.
inline constexpr float no_height = -99999.0f;

// Heights of the tool's reference point above a point at distance r from
// the tool axis, for a reach radius r0 and a flat radius f at base height h,
// looked up by r squared times the scale.
struct ProfileHeights {
  std::vector<float> heights;
  float scale = 0.0f;

  // The entry at trunc(r2 * scale); no_height beyond the table.
  float at(float r2) const;
};

ProfileHeights profile_heights(float r0, float f, float h);

// Moves a part point (CAD, file units) to the reference point of the tool
// touching the part there, in CALCUL: the point is carried into CALCUL, the
// normal with it (divided by the unit factor), made to point upward, and
// the point moves by (c + offset) along it and by f horizontally. Points with
// x or z above the separator threshold are left alone.
void offset_point(float unit, float& x, float& y, float& z, float& nx, float& ny, float& nz,
                  float c, float f, float offset);

}  // namespace zmt::drill
