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

// Smallest distance from p to the curve flattened within `tolerance`, and
// the nearest point of it in `nearest`; 99999 (nearest unchanged) when the
// flattened curve has no segment.
float distance_to_flattened(const Courbe& curve, float tolerance, Point2 p, Point2& nearest);
// Smallest distance from (x, y) to the flattened curve (99999 when it has no
// segment); (x, y) becomes the nearest point and found 0 when a segment was
// found (-1 otherwise).
float distance_to_curve(const Courbe& curve, float& x, float& y, int& found);

// What a rule of the nearest-curve search measures on one curve.
struct CurveMeasure {
  float distance = 9999.0f;
  Point2 nearest;
  int flag = 0;
};
// The curve of the contour nearest to `point` by `rule`, a function
// bool(const Courbe&, Point2, CurveMeasure&) that measures one curve of at
// least two points and tells whether it counts. `best` comes in as the bound
// to beat (and the outputs to keep when no curve beats it) and leaves as the
// best measure; the result is the index of its curve, `none` when no curve
// beat the bound.
template <typename Rule>
int nearest_curve_by(const Contour& contour, Point2 point, int none, CurveMeasure& best,
                     Rule rule) {
  int index = none;
  for (int i = 0; i < contour.count(); ++i) {
    const Courbe& curve = contour.items()[static_cast<std::size_t>(i)];
    if (curve.count() < 2) continue;
    CurveMeasure measure;
    if (!rule(curve, point, measure) || !(measure.distance < best.distance)) continue;
    best = measure;
    index = i;
  }
  return index;
}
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
