#include "stockgeom/bezier.h"

#include <cmath>

namespace zmt::geom {

namespace {

// Halvings beyond this depth leave pieces of 1/2^20 of the curve; the limit
// only ends refinement that a tolerance of zero could otherwise carry on
// until rounding makes the pieces degenerate.
constexpr int kMaxFlattenDepth = 20;

bool valid_polygon(int degree, std::span<const Vector3> control) {
    return degree >= 1 && degree <= 3 && control.size() >= static_cast<std::size_t>(degree) + 1;
}

// Each inner control point lies within the tolerance of the line through the
// end points; coinciding end points count as flat. The test is written so
// that a NaN coordinate counts as flat too, which ends the halving.
bool is_flat(int degree, const ControlPolygon& p, float squared_tolerance) {
    const Vector3 d = p[degree] - p[0];
    const float dd = dot(d, d);
    for (int i = 1; i < degree; ++i) {
        const Vector3 w = p[i] - p[0];
        const float wd = dot(w, d);
        if (dot(w, w) * dd - wd * wd > dd * squared_tolerance) return false;
    }
    return true;
}

// De Casteljau: the first points of the successive interpolation rows form
// the left polygon, the last points the right one.
void split_polygon(int degree, const ControlPolygon& p, float t, ControlPolygon& left,
                   ControlPolygon& right) {
    ControlPolygon w = p;
    left[0] = w[0];
    right[degree] = w[degree];
    for (int i = 1; i <= degree; ++i) {
        for (int j = 0; j <= degree - i; ++j) w[j] = (1.0f - t) * w[j] + t * w[j + 1];
        left[i] = w[0];
        right[degree - i] = w[degree - i];
    }
}

void flatten_piece(int degree, const ControlPolygon& p, float squared_tolerance, int depth,
                   std::vector<Vector3>& points) {
    if (depth >= kMaxFlattenDepth || is_flat(degree, p, squared_tolerance)) {
        points.push_back(p[degree]);
        return;
    }
    ControlPolygon left;
    ControlPolygon right;
    split_polygon(degree, p, 0.5f, left, right);
    flatten_piece(degree, left, squared_tolerance, depth + 1, points);
    flatten_piece(degree, right, squared_tolerance, depth + 1, points);
}

ControlPolygon copy_polygon(int degree, std::span<const Vector3> control) {
    ControlPolygon p{};
    for (int i = 0; i <= degree; ++i) p[i] = control[i];
    return p;
}

}  // namespace

int bezier_flatten(int degree, std::span<const Vector3> control, std::vector<Vector3>& points,
                   float tolerance) {
    points.clear();
    if (!valid_polygon(degree, control)) return -1;
    const float squared_tolerance = tolerance * tolerance;
    points.push_back(control[0]);
    if (degree == 1) {
        points.push_back(control[1]);
        return 0;
    }
    flatten_piece(degree, copy_polygon(degree, control), squared_tolerance, 0, points);
    return 0;
}

ControlPolygon bezier_from_points(const Vector3& a0, const Vector3& a1, const Vector3& a2,
                                  const Vector3& a3, float c, float d) {
    return {a1, a1 + c * (a1 - a0), a2 - d * (a3 - a2), a2};
}

int bezier_split(int degree, std::span<const Vector3> control, float t, ControlPolygon& left,
                 ControlPolygon& right) {
    if (!valid_polygon(degree, control)) return -1;
    split_polygon(degree, copy_polygon(degree, control), t, left, right);
    return 0;
}

int bezier_from_power(int degree, std::span<const Vector3> coefficients, ControlPolygon& control) {
    if (!valid_polygon(degree, coefficients)) return -1;
    const int n = degree;
    control[0] = coefficients[0];
    for (int i = 1; i <= n; ++i) {
        Vector3 v = coefficients[i];
        for (int k = i; k >= 1; --k) {
            const float factor = static_cast<float>(i - k + 1) / static_cast<float>(n - k + 1);
            v = coefficients[k - 1] + factor * v;
        }
        control[i] = v;
    }
    return 0;
}

}  // namespace zmt::geom
