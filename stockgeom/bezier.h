// Bezier control polygons of degree 1 to 3: flattening into points within a
// distance tolerance, construction, splitting, conversion from the power
// basis, and a table of segments with a piecewise cubic fit of a polyline.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "stockgeom/vector3.h"

namespace zmt::geom {

// A straight segment (2 control points) or a curve of up to 4.
struct BezierSegment {
  int count = 0;
  std::array<Vector3, 4> points{};
};

using ControlPolygon = std::array<Vector3, 4>;

// Flattens the polygon of degree + 1 control points into `points` (replaced):
// the first control point, then the end of every piece that lies within
// `tolerance` of its chord. -1 (and no points) when the degree is not 1 to 3
// or fewer than degree + 1 control points are given.
int bezier_flatten(int degree, std::span<const Vector3> control, std::vector<Vector3>& points,
                   float tolerance);

// The cubic from a1 to a2 whose end tangents follow the chords a0-a1 and
// a2-a3, scaled by c and d.
ControlPolygon bezier_from_points(const Vector3& a0, const Vector3& a1, const Vector3& a2,
                                  const Vector3& a3, float c, float d);

// De Casteljau split at t into the left and right polygons (degree + 1 points
// each). -1 on a bad degree or too few control points.
int bezier_split(int degree, std::span<const Vector3> control, float t, ControlPolygon& left,
                 ControlPolygon& right);

// Control points of a0 + a1 u + ... + an u^n on 0 <= u <= 1 (n = degree).
// -1 on a bad degree or too few coefficients.
int bezier_from_power(int degree, std::span<const Vector3> coefficients, ControlPolygon& control);

// The segment table (at most kBezierTableSize entries) and its fit.
inline constexpr int kBezierTableSize = 2000;

// Prepares the segment table; run once before the program's main work.
void nurbslib_static_init();
// Back to the state at start: empty table, initial tolerances (for tests).
void reset_bezier_state();

// Fits the polyline into the table from entry 0; returns the number of
// segments, or -1 when it needs more than the table holds (the table then
// keeps the segments made so far).
int bezier_fit_polyline(std::span<const Vector3> points);
int bezier_segment_count();
// Number of control points of segment i, 0 when i is not in use.
int bezier_segment_point_count(int i);
// The control points of segment i (empty when i is not in use).
std::span<const Vector3> bezier_segment_points(int i);
// Flattens segment i; -1 when i is not in use.
int bezier_flatten_segment(int i, std::vector<Vector3>& points, float tolerance);
// The fit's tolerances, given unsquared (both initially 0.01).
void bezier_set_point_tolerance(float tolerance);
void bezier_set_chord_tolerance(float tolerance);

}  // namespace zmt::geom
