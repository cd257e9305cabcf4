// Carving of the stock grid by a registered cutter: swept along a segment or
// a polyline, or stamped at a point. A cell whose centre lies under a painted
// triangle takes the triangle's height there when that is lower.
#pragma once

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

// Moves coordinates within 0.001 of a cell centre line to 0.001 past it, so
// that no centre lies on an edge; true when any moved.
bool nudge_triangle(Vector3& p1, Vector3& p2, Vector3& p3);
// Orders the three points by increasing y, y within 0.0001 by increasing x.
void sort_triangle_vertices(Vector3& p1, Vector3& p2, Vector3& p3);
// Paints a triangle whose vertices are in that order.
void rasterize_triangle(const Vector3& p1, const Vector3& p2, const Vector3& p3);
// Paints a facet from its prepared data; p1 to p3 are its vertices, placed.
void rasterize_facet(const Facet& facet, const Vector3& p1, const Vector3& p2, const Vector3& p3);

}  // namespace zmt::geom
