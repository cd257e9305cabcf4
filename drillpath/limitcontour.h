// Limit contours and the point-in-contour tests that restrict the drilling
// points to their inside. A point lies inside a closed contour when the
// angles under which the contour's vertices are seen from it sum to about a
// full turn; all geometry is planar (X, Y) in CALCUL.
#pragma once

#include <span>
#include <vector>

namespace zmt::drill {

// A closed contour: its last point equals its first, so k points give k - 1
// edges.
struct LimitContour {
  std::vector<float> x;
  std::vector<float> y;
};

// The plane distance of two points.
double distance_xy(double ax, double ay, double bx, double by);
// The direction of vertex V seen from P, from the +X direction, in
// (0, 6.28318530718], through the law of cosines in the triangle of P, V and
// the reference point at P + (reference, 0).
double vertex_angle(float px, float py, float reference, float vx, float vy);
// 1 when P lies inside the contour of the vertices (or on a vertex), else 0.
int point_in_contour(float px, float py, std::span<const float> x, std::span<const float> y,
                     int edges);
// 1 when some contour holds the point, else 0.
int inside_any_contour(float px, float py, std::span<const LimitContour> contours);
// 1 when an odd number of contours hold the point, else 0; index is set to
// the last (highest-indexed) contour that holds it and left alone when none
// does.
int inside_odd_contours(float px, float py, std::span<const LimitContour> contours, int& index);

}  // namespace zmt::drill
