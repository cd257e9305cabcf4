// Limit contours and the point-in-contour tests that restrict the drilling
// points to their inside. A point lies inside a closed contour when the
// angles under which the contour's vertices are seen from it sum to about a
// full turn; all geometry is planar (X, Y) in CALCUL.
#pragma once

#include <cstdint>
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

// One contour's test for many points, with the answers of point_in_contour.
// Its angle sum telescopes: an edge adds the change of angle between its
// vertices, but for the corrections of the edges that can cross the ray from
// the point toward +X, which only edges spanning the point's Y can be. The
// edges are indexed by rows of Y, so a point looks at the edges of its row
// alone; the sum of those corrections decides the answer whenever it stands
// farther from the threshold than the rounding of the plain test's float sum
// can reach, and the plain test answers otherwise (and for a contour too
// small to index or with coordinates that are not finite). The contour must
// outlive the index.
class ContourIndex {
 public:
  explicit ContourIndex(const LimitContour& contour);
  int contains(float px, float py) const;

 private:
  int plain(float px, float py) const;
  double angle(float px, float py, std::size_t vertex) const;

  const LimitContour* contour_;
  std::size_t last_ = 0;  // the vertex of the last edge the plain test takes
  bool indexed_ = false;
  bool closed_ = false;
  float ymin_ = 0, ymax_ = 0, xmax_ = 0;
  int rows_ = 1;
  double row_scale_ = 0;
  std::vector<std::uint32_t> row_start_;  // edges of row r: row_edges_[start[r] .. start[r + 1])
  std::vector<std::uint32_t> row_edges_;  // edge i runs from vertex i - 1 to vertex i
};

// The two tests over all contours for many points, through one index each:
// the answers of inside_any_contour and inside_odd_contours.
class IndexedContours {
 public:
  explicit IndexedContours(std::span<const LimitContour> contours);
  int inside_any(float px, float py) const;
  int inside_odd(float px, float py, int& index) const;

 private:
  std::vector<ContourIndex> contours_;
};

}  // namespace zmt::drill
