// Tool-holder profiles beside the tool profiles: the outline of the holder
// (radius, height above the tool's reference point) read from its holder
// file, widened by a clearance, tabulated by squared radius like the tool
// profiles, and queried for the height at which the holder clears the stock
// or for how deep it would enter it. A holder's square is clipped to the box
// given when the grid was created.
#pragma once

#include <string>
#include <vector>

namespace zmt::air {

// Entries of a holder table where no holder is.
inline constexpr float no_holder = 99999.0f;

// A polyline of the (r, z) plane.
struct Outline {
  std::vector<float> r;
  std::vector<float> z;
};

// The holder's outline from its file: the cylinder of a section 2, or the
// profile of a section 1 cut after its point of greatest radius (the last
// one when several share it). False when the file gives neither.
bool holder_outline(const std::string& path, Outline& outline);
// The outline moved outward (to the right of its direction) by d: the end
// points along the normals of their segments, each inner point to the
// crossing of the two moved segments. An outline needs two points.
Outline offset_outline(const Outline& outline, float d);

// Registers the holder of the file, its outline widened by b plus one grid
// step and its heights shifted by a less that widening. The slot, or -1
// before the grid exists, when 10 holders are registered, when the file
// gives no outline or the table cannot be had.
int zbuf_add_holder(const std::string& path, float a, float b);
// Lowest reference height at which the holder at (x, y) clears the stock;
// -99999.0 when its square lies outside the box.
float zbuf_stock_under_holder(float x, float y, int slot);
// How deep the holder at reference height z enters the stock (0 when it
// does not, or when its square lies outside the box).
float zbuf_holder_interference(float x, float y, float z, int slot);
void zbuf_free_holder(int slot);

// The registry as it stands, for tests.
const std::vector<float>& holder_table(int slot);
float holder_radius(int slot);
void reset_holders();

// By-reference forms for the numeric layers.
void wf_add_holder(const char* path, const int& length, const float& a, const float& b, int& slot);
void wf_stock_under_holder(const float& x, const float& y, const int& slot, float& height);
void wf_holder_interference(const float& x, const float& y, const float& z, const int& slot,
                            float& depth);
void wf_free_holder(const int& slot);

}  // namespace zmt::air
