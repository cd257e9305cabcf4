// Radial tool profiles over the stock grid: a profile is a table of the
// depth of the tool surface below the tool's reference point, indexed by
// round(rho^2 x 1000) for a cell at horizontal distance rho from the axis,
// so that cutting and probing a cell costs one look-up. The reference point
// lies one corner radius above the tip (at the tip for a flat end).
//
// Every operation visits the square of half-side the profile radius about
// the tool axis, clipped to the grid: cells beyond the grid add nothing to a
// query and are never written. The query and the cut go by the largest
// cells of the grid by blocks, kept as the cut lowers cells and made again
// when the grid has changed otherwise (geom::zbuf_changes), so that their
// cost grows with the radius rather than with its square.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zmt::air {

// Slots of the tool registry (and of the holder registry beside it).
inline constexpr int profile_slots = 10;
// Entries of a table that the tool does not cover, and the query's answer
// over no cell.
inline constexpr float beyond_tool = -99999.0f;
inline constexpr float no_stock = -99999.0f;
// Index scale of the tables: entry round(rho^2 x 1000).
inline constexpr float profile_index_scale = 1000.0f;

// A tool (corner radius, radius) offset by a distance, and the height shift
// that the offset gives when it leaves a flat end.
struct OffsetTool {
  float corner = 0.0f;
  float radius = 0.0f;
  float shift = 0.0f;
};
// The tool surface offset by d: a ball stays a ball, a torus or flat end
// whose corner vanishes becomes a flat end shifted down by the rest of the
// offset; an offset that leaves nothing prints "offset impossible" and gives
// a flat end of radius 0.
OffsetTool offset_radii(float corner, float radius, float offset);

// Entries of the profile table of a tool whose square has half-side
// `radius` on a grid of step `step`.
std::int32_t profile_table_size(float radius, float step);

// Registers a tool: corner 0 gives a flat end of the radius, radius 0 a ball
// of the corner radius, otherwise a torus. The slot, or -1 before the grid
// exists, when the registry is full or when the table cannot be had.
int zbuf_add_tool(float corner, float radius);
// Lowers every cell to the tool surface whose reference height is z at (x, y).
void zbuf_cut(float x, float y, float z, int slot);
// Lowest reference height at (x, y) at which the tool clears every cell of
// its square; no_stock over no cell.
float zbuf_stock_under_tool(float x, float y, int slot);
// Cuts along a 3-D segment at steps of about one grid step, both ends included.
void zbuf_sweep(float x1, float y1, float z1, float x2, float y2, float z2, int slot);
// Releases the slot's table; the slot is not reused.
void zbuf_free_tool(int slot);

// The registry as it stands, for tests: count, a slot's table and radius.
int profile_count();
const std::vector<float>& profile_table(int slot);
float profile_radius(int slot);
// Forgets every profile and the sweep's step (for tests).
void reset_profiles();

// Text dumps of the grid in the toolpath line layout: header 10.0, then with
// kind 1 or 3 one polyline per column, with kind 2 or 3 one per row after
// them. A file that cannot be created is skipped without a word.
void zbuf1_dump_res_window(const std::string& path, float xmin, float xmax, float ymin, float ymax,
                           int kind, int pen_code);
void zbuf1_dump_res(const std::string& path, int kind, int pen_code);

// By-reference forms for the numeric layers (paths as fixed-length texts and
// their lengths; results in the last argument).
void wf_add_tool(const float& corner, const float& radius, int& slot);
void wf_cut(const float& x, const float& y, const float& z, const int& slot);
void wf_stock_under_tool(const float& x, const float& y, const int& slot, float& height);
void wf_sweep(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
              const float& z2, const int& slot);
void wf_free_tool(const int& slot);
void wf_dump_res_window(const char* path, const int& length, const float& xmin, const float& xmax,
                        const float& ymin, const float& ymax, const int& kind, const int& pen_code);
void wf_dump_res(const char* path, const int& length, const int& kind, const int& pen_code);

}  // namespace zmt::air
