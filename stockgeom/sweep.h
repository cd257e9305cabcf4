// Carving of the stock grid by a registered cutter: swept along a segment or
// a polyline, or stamped at a point. A cell whose centre lies under a painted
// triangle takes the triangle's height there when that is lower.
#pragma once

#include <cstdint>
#include <span>

#include "stockgeom/cutter.h"
#include "stockgeom/vector3.h"

namespace zmt::geom {

void zbuf_sweep_cutter(float x1, float y1, float z1, float x2, float y2, float z2,
                       int cutter_index);
// Sweeps along the first `count` points; nothing when count is below 1 or
// exceeds an array.
void zbuf_sweep_polyline(int count, std::span<const float> x, std::span<const float> y,
                         std::span<const float> z, int cutter_index);
// Paints every carving facet placed at the point.
void zbuf_stamp_cutter(float x, float y, float z, int cutter_index);

void sweep_polyline_segment(Cutter& cutter, const Vector3& start, const Vector3& end);
void stamp_facing_facets(const Cutter& cutter, const Vector3& point);

// Moves coordinates within 0.001 of a cell centre line to 0.001 past it, so
// that no centre lies on an edge; true when any moved.
bool nudge_triangle(Vector3& p1, Vector3& p2, Vector3& p3);
// Orders the three points by increasing y, y within 0.0001 by increasing x.
void sort_triangle_vertices(Vector3& p1, Vector3& p2, Vector3& p3);
// Paints a triangle whose vertices are in that order.
void rasterize_triangle(const Vector3& p1, const Vector3& p2, const Vector3& p3);
// Paints a facet from its prepared data; p1 to p3 are its vertices, placed.
void rasterize_facet(const Facet& facet, const Vector3& p1, const Vector3& p2, const Vector3& p3);

// What one span of rows of a triangle is painted from.
struct ScanState {
  float a = 0.0f;  // plane z = a x + b y + c
  float b = 0.0f;
  float c = 0.0f;
  float a_step = 0.0f;
  float b_step = 0.0f;
  float ylo = 0.0f;
  float yhi = 0.0f;
  float left_slope = 0.0f;  // dx/dy, x at y = 0, dx/dy times the step
  float left_x0 = 0.0f;
  float left_slope_step = 0.0f;
  float right_slope = 0.0f;
  float right_x0 = 0.0f;
  float right_slope_step = 0.0f;
};

// Paints the cells whose centres lie strictly above ylo and strictly right of
// the left edge, at or below yhi and at or left of the right edge; cells
// outside the grid are skipped.
void scan_triangle_rows(const ScanState& scan);

// Number of cells tested under painted triangles since the last reset (for
// measurements).
std::int64_t sweep_cell_visits();
void reset_sweep_cell_visits();

}  // namespace zmt::geom
