#include "stockgeom/bezier.h"

#include <algorithm>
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

// A control point as the lanes of a vector: x, y, z and a spare lane kept
// at 0. Each lane takes the same single-precision operations as the scalar
// coordinate would, so the points are the same; only fewer instructions
// make them.
using Lanes = float __attribute__((vector_size(16)));
using LanePolygon = std::array<Lanes, 4>;

Lanes lanes_of(const Vector3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
Vector3 point_of(Lanes v) { return {v[0], v[1], v[2]}; }

// dot() of the two points, its terms added in the same order.
float dot3(Lanes a, Lanes b) {
  const Lanes m = a * b;
  return m[0] + m[1] + m[2];
}

LanePolygon lanes_of(int degree, std::span<const Vector3> control) {
  LanePolygon p{};
  for (int i = 0; i <= degree; ++i) p[i] = lanes_of(control[i]);
  return p;
}

// Each inner control point lies within the tolerance of the line through the
// end points; coinciding end points count as flat. The test is written so
// that a NaN coordinate counts as flat too, which ends the halving.
template <int Degree>
bool is_flat(const LanePolygon& p, float squared_tolerance) {
  const Lanes d = p[Degree] - p[0];
  const float dd = dot3(d, d);
  for (int i = 1; i < Degree; ++i) {
    const Lanes w = p[i] - p[0];
    const float wd = dot3(w, d);
    if (dot3(w, w) * dd - wd * wd > dd * squared_tolerance) return false;
  }
  return true;
}

// De Casteljau: the first points of the successive interpolation rows form
// the left polygon, the last points the right one.
template <int Degree>
void split_polygon(const LanePolygon& p, float t, LanePolygon& left, LanePolygon& right) {
  const Lanes before = Lanes{} + (1.0f - t);
  const Lanes after = Lanes{} + t;
  LanePolygon w = p;
  left[0] = w[0];
  right[Degree] = w[Degree];
  for (int i = 1; i <= Degree; ++i) {
    for (int j = 0; j <= Degree - i; ++j) w[j] = before * w[j] + after * w[j + 1];
    left[i] = w[0];
    right[Degree - i] = w[Degree - i];
  }
}

// Halves the polygon until each piece is flat, appending the end of every
// piece, left pieces first: a depth-first walk over a stack of the right
// halves still to flatten.
template <int Degree>
void flatten_pieces(const LanePolygon& p, float squared_tolerance, std::vector<Vector3>& points) {
  struct Piece {
    LanePolygon polygon;
    int depth;
  };
  std::array<Piece, kMaxFlattenDepth + 1> pending;
  std::size_t count = 0;
  pending[count++] = {p, 0};
  while (count > 0) {
    Piece piece = pending[--count];
    while (piece.depth < kMaxFlattenDepth && !is_flat<Degree>(piece.polygon, squared_tolerance)) {
      LanePolygon left{};
      LanePolygon right{};
      split_polygon<Degree>(piece.polygon, 0.5f, left, right);
      pending[count++] = {right, piece.depth + 1};
      piece = {left, piece.depth + 1};
    }
    points.push_back(point_of(piece.polygon[Degree]));
  }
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
  if (degree == 2) {
    flatten_pieces<2>(lanes_of(degree, control), squared_tolerance, points);
  } else {
    flatten_pieces<3>(lanes_of(degree, control), squared_tolerance, points);
  }
  return 0;
}

ControlPolygon bezier_from_points(const Vector3& a0, const Vector3& a1, const Vector3& a2,
                                  const Vector3& a3, float c, float d) {
  return {a1, a1 + c * (a1 - a0), a2 - d * (a3 - a2), a2};
}

int bezier_split(int degree, std::span<const Vector3> control, float t, ControlPolygon& left,
                 ControlPolygon& right) {
  if (!valid_polygon(degree, control)) return -1;
  const LanePolygon p = lanes_of(degree, control);
  LanePolygon l{};
  LanePolygon r{};
  switch (degree) {
    case 1: split_polygon<1>(p, t, l, r); break;
    case 2: split_polygon<2>(p, t, l, r); break;
    default: split_polygon<3>(p, t, l, r); break;
  }
  for (int i = 0; i <= degree; ++i) {
    left[i] = point_of(l[i]);
    right[i] = point_of(r[i]);
  }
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

// ---- segment table and piecewise fit -------------------------------------

namespace {

// The segment table and the fit's squared tolerances.
struct BezierTable {
  std::vector<BezierSegment> segments;
  float point_tolerance2 = 0.01f * 0.01f;
  float chord_tolerance2 = 0.01f * 0.01f;
};

BezierTable& table() {
  static BezierTable state;
  return state;
}

struct Point3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

Point3d to_double(const Vector3& v) { return {v.x, v.y, v.z}; }

double squared_gap(const Point3d& a, const Point3d& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// A polynomial curve of degree up to 3 in the power basis.
struct PowerCurve {
  int degree = 0;
  std::array<Point3d, 4> coefficients{};

  Point3d at(double u) const {
    Point3d p = coefficients[degree];
    for (int k = degree - 1; k >= 0; --k) {
      p = {p.x * u + coefficients[k].x, p.y * u + coefficients[k].y, p.z * u + coefficients[k].z};
    }
    return p;
  }
};

// Least-squares polynomial of the points over their parameters, built on
// the polynomials orthogonal over those parameters (three-term recurrence).
PowerCurve least_squares_curve(std::span<const Vector3> points, std::span<const double> u,
                               int degree) {
  using Poly = std::array<double, 4>;
  const std::size_t n = points.size();
  std::vector<double> prev(n, 0.0), cur(n, 1.0), next(n);
  Poly prev_poly{}, cur_poly{1.0, 0.0, 0.0, 0.0};
  double prev_norm = 1.0;
  PowerCurve curve;
  curve.degree = degree;
  for (int k = 0; k <= degree; ++k) {
    double norm = 0.0, moment = 0.0;
    Point3d projection;
    for (std::size_t i = 0; i < n; ++i) {
      norm += cur[i] * cur[i];
      moment += u[i] * cur[i] * cur[i];
      projection.x += points[i].x * cur[i];
      projection.y += points[i].y * cur[i];
      projection.z += points[i].z * cur[i];
    }
    for (int c = 0; c <= k; ++c) {
      curve.coefficients[c].x += projection.x / norm * cur_poly[c];
      curve.coefficients[c].y += projection.y / norm * cur_poly[c];
      curve.coefficients[c].z += projection.z / norm * cur_poly[c];
    }
    if (k == degree) break;
    const double alpha = moment / norm;
    const double beta = k == 0 ? 0.0 : norm / prev_norm;
    for (std::size_t i = 0; i < n; ++i) next[i] = (u[i] - alpha) * cur[i] - beta * prev[i];
    Poly next_poly{};
    for (int c = 0; c <= k + 1; ++c) {
      const double shifted = c > 0 ? cur_poly[c - 1] : 0.0;
      next_poly[c] = shifted - alpha * cur_poly[c] - beta * prev_poly[c];
    }
    prev.swap(cur);
    cur.swap(next);
    prev_poly = cur_poly;
    cur_poly = next_poly;
    prev_norm = norm;
  }
  return curve;
}

// Fits the span of points a..b; true with the curve when it is accepted.
bool fit_span(std::span<const Vector3> all, std::span<const double> chord, int a, int b,
              PowerCurve& curve) {
  const BezierTable& t = table();
  const std::span<const Vector3> points = all.subspan(a, b - a + 1);
  const double u0 = chord[a];
  const double length = chord[b] - u0;
  std::vector<double> u(points.size());
  for (std::size_t i = 0; i < u.size(); ++i)
    u[i] = length > 0.0 ? (chord[a + i] - u0) / length : 0.0;
  if (points.size() == 2) {
    const Point3d p = to_double(points[0]);
    const Point3d q = to_double(points[1]);
    curve.degree = 1;
    curve.coefficients = {p, Point3d{q.x - p.x, q.y - p.y, q.z - p.z}, {}, {}};
    return true;
  }
  curve = least_squares_curve(points, u, std::min<int>(3, static_cast<int>(points.size()) - 1));
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!(squared_gap(curve.at(u[i]), to_double(points[i])) <= t.point_tolerance2)) return false;
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point3d p = to_double(points[i]);
    const Point3d q = to_double(points[i + 1]);
    for (const double f : {0.25, 0.5, 0.75}) {
      const Point3d on_chord{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)};
      const double w = u[i] + f * (u[i + 1] - u[i]);
      if (!(squared_gap(curve.at(w), on_chord) <= t.chord_tolerance2)) return false;
    }
  }
  return true;
}

BezierSegment segment_of(const PowerCurve& curve) {
  std::array<Vector3, 4> coefficients{};
  for (int k = 0; k <= curve.degree; ++k) {
    const Point3d& c = curve.coefficients[k];
    coefficients[k] = {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
  }
  BezierSegment s;
  s.count = curve.degree + 1;
  bezier_from_power(curve.degree, std::span<const Vector3>(coefficients.data(), s.count), s.points);
  return s;
}

BezierSegment straight_segment(const Vector3& a, const Vector3& b) {
  BezierSegment s;
  s.count = 2;
  s.points[0] = a;
  s.points[1] = b;
  return s;
}

// The longest span from a that the span fit accepts: its end and its curve.
int longest_span(std::span<const Vector3> points, std::span<const double> chord, int a,
                 PowerCurve& curve) {
  int refused = static_cast<int>(points.size());
  int b = refused - 1;
  while (!fit_span(points, chord, a, b, curve)) {
    refused = b;
    b = a + (b - a) / 2;
  }
  int accepted = b;
  PowerCurve best = curve;
  while (refused - accepted > 1) {
    const int middle = accepted + (refused - accepted) / 2;
    if (fit_span(points, chord, a, middle, curve)) {
      accepted = middle;
      best = curve;
    } else {
      refused = middle;
    }
  }
  curve = best;
  return accepted;
}

bool valid_segment(int i) { return i >= 0 && i < static_cast<int>(table().segments.size()); }

}  // namespace

void nurbslib_static_init() { table().segments.reserve(kBezierTableSize); }

void reset_bezier_state() { table() = BezierTable{}; }

int bezier_fit_polyline(std::span<const Vector3> points) {
  std::vector<BezierSegment>& segments = table().segments;
  segments.clear();
  const int n = static_cast<int>(points.size());
  if (n <= 3) {
    for (int i = 1; i < n; ++i) segments.push_back(straight_segment(points[i - 1], points[i]));
    return static_cast<int>(segments.size());
  }
  std::vector<double> chord(points.size(), 0.0);
  for (int i = 1; i < n; ++i) {
    chord[i] =
        chord[i - 1] + std::sqrt(squared_gap(to_double(points[i]), to_double(points[i - 1])));
  }
  bool full = false;
  for (int a = 0; a < n - 1;) {
    if (static_cast<int>(segments.size()) == kBezierTableSize) {
      full = true;
      break;
    }
    PowerCurve curve;
    const int b = longest_span(points, chord, a, curve);
    segments.push_back(segment_of(curve));
    a = b;
  }
  // Consecutive segments share their joining point exactly.
  for (std::size_t i = 1; i < segments.size(); ++i) {
    segments[i].points[0] = segments[i - 1].points[segments[i - 1].count - 1];
  }
  return full ? -1 : static_cast<int>(segments.size());
}

int bezier_segment_count() { return static_cast<int>(table().segments.size()); }

int bezier_segment_point_count(int i) { return valid_segment(i) ? table().segments[i].count : 0; }

std::span<const Vector3> bezier_segment_points(int i) {
  if (!valid_segment(i)) return {};
  const BezierSegment& s = table().segments[i];
  return std::span<const Vector3>(s.points.data(), s.count);
}

int bezier_flatten_segment(int i, std::vector<Vector3>& points, float tolerance) {
  if (!valid_segment(i)) {
    points.clear();
    return -1;
  }
  const BezierSegment& s = table().segments[i];
  return bezier_flatten(s.count - 1, std::span<const Vector3>(s.points.data(), s.count), points,
                        tolerance);
}

void bezier_set_point_tolerance(float tolerance) {
  table().point_tolerance2 = tolerance * tolerance;
}
void bezier_set_chord_tolerance(float tolerance) {
  table().chord_tolerance2 = tolerance * tolerance;
}

}  // namespace zmt::geom
