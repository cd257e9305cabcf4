// Contour ordering of a level: special contours paired with the ordinary
// contour after them, ordinary contours chained from each contour to the one
// nested inside it at one lateral step. Also the point-to-contour distances
// used by linking and writing, and the fitting of lead curves onto special
// contours.
#pragma once

#include <vector>

#include "levellinker/niveau.h"
#include "levellinker/util.h"

namespace zmt::ll {

// The largest number of contours a level may hold.
inline constexpr int kMaxLevelContours = 5000;
// The tolerance mark of a contour that ends a chain.
inline constexpr float kChainEnd = -9999.0f;

bool is_special(const Contour& contour);
bool is_chain_end(const Contour& contour);

// The points of the curve flattened within `tolerance` (degree = point count
// - 1). A curve of more than 4 points is taken as the polyline of its points;
// one of fewer than 2 gives no point.
std::vector<Point2> flatten_curve(const Courbe& curve, float tolerance);
Point2 first_point(const Courbe& curve);
Point2 last_point(const Courbe& curve);

// Smallest distance from (x, y) to the flattened curve (99999 when it has no
// segment); (x, y) becomes the nearest point and found 0 when a segment was
// found (-1 otherwise).
float distance_to_curve(const Courbe& curve, float& x, float& y, int& found);
// Smallest distance to the chords of the curves, the flattened curve taking
// over for a cubic whose chord projection falls inside; 9999 for none.
float distance_to_contour(const Contour& contour, float x, float y);
// Smallest distance_to_curve over the curves whose ends differ; 9999 for none.
float distance_to_contour_curves(const Contour& contour, float x, float y);
// Index of the nearest curve (ends differing) and its nearest point; -1 when
// none is nearer than 9999. nearest_line looks at curves of at most 2 points.
int nearest_curve(const Contour& contour, float x, float y, float& nx, float& ny);
int nearest_line(const Contour& contour, float x, float y, float& nx, float& ny);
// Box of the last points of the curves.
Box2 end_point_box(const Contour& contour);
// Strictly inside.
bool inside_box(float x, float y, const Box2& box);

// Fills tilot[0 .. n-1] with the machining order and marks the contours in
// their tolerance (negated when placed, kChainEnd at the end of a chain).
// -1 (n = 0, nothing marked) for a level of more than kMaxLevelContours.
int order_contours(Niveau& level, int& n, std::vector<int>& tilot, float lateral_step);
// Rebuilds the level from copies of the contours tilot[0 .. n-1] (cyclic).
void reorder_level(Niveau& level, int n, const std::vector<int>& tilot);
// Appends copies of the special contours of the level to target.
void copy_special_contours(const Niveau& level, Niveau& target);
// Moves the start of every curved lead-in (first curve of type 1) onto the
// first special contour it lies near.
void adjust_curve_ends(Niveau& level, const Niveau& specials, float lateral_step);
// Reorders tilot[0 .. n-1] into nearest-neighbour chains, each step to the
// remaining contour nearest the first point of the current one.
void reorder_nearest_chains(const Niveau& level, int n, std::vector<int>& tilot);

}  // namespace zmt::ll
