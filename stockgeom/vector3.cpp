/*
 * Computes lengths, distances, projections and intersections of points, lines and planes, with one
 * process-wide tolerance deciding what counts as zero. Distance tests compare squares, which saves
 * the root. The point-to-line and point-to-plane methods first build a small frame of shared dot
 * products, test it for degeneracy and only then divide by its squared length. Changing the
 * tolerance affects later calls throughout the program.
 */
#include "stockgeom/vector3.h"

#include <cmath>

namespace zmt::geom {

namespace {

// The process-wide length tolerance; its square is stored beside it so that
// both always agree in single precision.
struct LengthTolerance {
  float value = 0.001f;
  float square = 0.001f * 0.001f;
};

LengthTolerance& tolerance_state() {
  static LengthTolerance state;
  return state;
}

float tol() { return tolerance_state().value; }
float tol2() { return tolerance_state().square; }

}  // namespace

void set_length_tolerance(float tolerance) {
  tolerance_state().value = tolerance;
  tolerance_state().square = tolerance * tolerance;
}

float length_tolerance() { return tol(); }
float squared_length_tolerance() { return tol2(); }
void reset_length_tolerance() { tolerance_state() = LengthTolerance{}; }

// The length returned is the one before the division: (3, 0, 4) becomes (0.6, 0, 0.8) and 5 is
// returned. A result at or below the tolerance tells the caller that the vector was left as it
// was.
float Vector3::normalize() {
  const float len = length();
  if (len > tol()) *this /= len;
  return len;
}

Vector3 Vector3::normalized() const {
  Vector3 copy = *this;
  copy.normalize();
  return copy;
}

float Vector3::squared_distance(const Vector3& q) const { return (*this - q).squared_length(); }

float length(const Vector3& v) { return v.length(); }
float squared_length(const Vector3& v) { return v.squared_length(); }
Vector3 unit_vector(const Vector3& v) { return v.normalized(); }
Vector3 unit_direction(const Vector3& a, const Vector3& b) { return (b - a).normalized(); }
Vector3 unit_normal(const Vector3& a, const Vector3& b, const Vector3& c) {
  return cross(b - a, c - a).normalized();
}
float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }
float squared_distance(const Vector3& a, const Vector3& b) { return (a - b).squared_length(); }

// The bound applies to |a x b| = |a| |b| sin(angle), so it depends on the lengths: at tolerance
// 0.001, unit vectors pass up to a sine of 0.001, vectors of length 100 only up to 1e-7.
bool is_parallel(const Vector3& a, const Vector3& b) {
  return cross(a, b).squared_length() <= tol2();
}

bool is_coincident(const Vector3& a, const Vector3& b) { return squared_distance(a, b) <= tol2(); }

// The geom:: prefix is needed because the member name hides the free function.
bool Vector3::is_parallel(const Vector3& b) const { return geom::is_parallel(*this, b); }
bool Vector3::is_coincident(const Vector3& b) const { return geom::is_coincident(*this, b); }

namespace {

// P relative to the line A-B: w = P - A, d = B - A, dd = d . d.
struct LineFrame {
  Vector3 w;
  Vector3 d;
  float dd;
  float wd;

  // Members are initialised in declaration order, so w and d must stay ahead of dd and wd. With A
  // = (0, 0, 0), B = (10, 0, 0), P = (4, 3, 0): dd = 100, wd = 40, foot parameter 0.4, squared
  // distance 25 - 1600 / 100 = 9.
  LineFrame(const Vector3& p, const Vector3& a, const Vector3& b)
      : w(p - a), d(b - a), dd(dot(d, d)), wd(dot(w, d)) {}

  // Must be checked before the two methods below, which divide by dd.
  bool degenerate() const { return dd <= tol2(); }
  float foot_parameter() const { return wd / dd; }
  float squared_distance() const { return dot(w, w) - wd * wd / dd; }
};

// P relative to the plane A, B, C: w = P - A, n = (B - A) x (C - A).
struct PlaneFrame {
  Vector3 w;
  Vector3 n;
  float nn;
  float wn;

  // |n| is twice the area of the triangle, so nn is near zero when the points are collinear.
  PlaneFrame(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c)
      : w(p - a), n(cross(b - a, c - a)), nn(dot(n, n)), wn(dot(w, n)) {}
};

}  // namespace

float Vector3::squared_distance_to_line(const Vector3& a, const Vector3& b) const {
  const LineFrame f(*this, a, b);
  return f.degenerate() ? -1.0f : f.squared_distance();
}

// The -1 of a degenerate line also passes, so any point counts as on it.
bool Vector3::is_on_line(const Vector3& a, const Vector3& b) const {
  return squared_distance_to_line(a, b) <= tol2();
}

float Vector3::squared_distance_to_plane(const Vector3& a, const Vector3& b,
                                         const Vector3& c) const {
  const PlaneFrame f(*this, a, b, c);
  return f.nn <= tol2() ? -1.0f : f.wn * f.wn / f.nn;
}

bool Vector3::is_on_plane(const Vector3& a, const Vector3& b, const Vector3& c) const {
  return squared_distance_to_plane(a, b, c) <= tol2();
}

bool is_on_plane(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p) {
  return p.is_on_plane(a, b, c);
}

bool is_collinear(const Vector3& a, const Vector3& b, const Vector3& c) {
  return squared_distance(b, a) <= tol2() || squared_distance(c, a) <= tol2() ||
         c.squared_distance_to_line(a, b) <= tol2();
}

bool Vector3::is_on_segment(const Vector3& a, const Vector3& b) const {
  const LineFrame f(*this, a, b);
  if (f.degenerate()) return dot(f.w, f.w) <= tol2();
  // t runs from 0 at A to 1 at B. The slack of one tolerance is in t, so as a distance it grows
  // with the segment's length.
  const float t = f.foot_parameter();
  return f.squared_distance() <= tol2() && t >= -tol() && t <= 1.0f + tol();
}

float Vector3::squared_distance_to_segment(const Vector3& a, const Vector3& b) const {
  const LineFrame f(*this, a, b);
  if (f.degenerate()) return dot(f.w, f.w);
  const float t = f.foot_parameter();
  if (t < -tol()) return dot(f.w, f.w);
  if (t > 1.0f + tol()) return squared_distance(b);
  return f.squared_distance();
}

int Vector3::project_onto_line(const Vector3& a, const Vector3& b, Vector3& out) const {
  const LineFrame f(*this, a, b);
  if (f.degenerate()) return -1;
  out = a + f.foot_parameter() * f.d;
  return 0;
}

int Vector3::closest_point_on_segment(const Vector3& a, const Vector3& b, Vector3& out) const {
  const LineFrame f(*this, a, b);
  // The degenerate case must skip the division by dd. A t within the slack is not clamped, so the
  // point may lie just past an end.
  const float t = f.degenerate() ? 0.0f : f.foot_parameter();
  if (f.degenerate() || t < -tol()) {
    out = a;
    return 1;
  }
  if (t > 1.0f + tol()) {
    out = b;
    return 2;
  }
  out = a + t * f.d;
  return 0;
}

int Vector3::project_onto_plane(const Vector3& a, const Vector3& b, const Vector3& c,
                                Vector3& out) const {
  const PlaneFrame f(*this, a, b, c);
  if (f.nn < tol2()) return -1;
  out = *this - (f.wn / f.nn) * f.n;
  return 0;
}

int intersect_line_plane(const Vector3& p0, const Vector3& v, const Vector3& a, const Vector3& m,
                         Vector3& out) {
  const float mm = dot(m, m);
  if (mm < tol2()) return -1;
  const float f = dot(p0 - a, m);
  const float vm = dot(v, m);
  // vm * vm / mm is the squared part of v along the normal, and f * f / mm the squared distance of
  // p0 from the plane.
  if (vm * vm / mm <= tol2()) return f * f / mm <= tol2() ? 2 : 0;
  out = p0 - (f / vm) * v;
  return 1;
}

int circle_through_points(const Vector3& a, const Vector3& b, const Vector3& c, float& radius,
                          Vector3& centre, Vector3& normal) {
  const Vector3 u = b - a;
  const Vector3 v = c - a;
  const float uu = dot(u, u);
  const float vv = dot(v, v);
  const float uv = dot(u, v);
  // det equals |u x v|^2, so dividing by its root makes the normal a unit vector. For (0, 0, 0),
  // (2, 0, 0), (0, 2, 0): det = 16, alpha = beta = 0.5, centre (1, 1, 0), radius about 1.414.
  const float det = uu * vv - uv * uv;
  const float root = std::sqrt(det);
  // A negative determinant (rounding of collinear points) gives NaN, which
  // fails the comparison below as it must.
  if (!(root > tol2())) return -1;
  const float alpha = vv * (uu - uv) / (2.0f * det);
  const float beta = uu * (vv - uv) / (2.0f * det);
  const Vector3 offset = alpha * u + beta * v;
  radius = offset.length();
  centre = a + offset;
  normal = cross(u, v) / root;
  return 0;
}

float triangle_area(const Vector3& a, const Vector3& b, const Vector3& c) {
  return cross(b - a, c - a).length() / 2.0f;
}

// Three times the signed volume of the tetrahedron, positive when D lies on the side to which (B -
// A) x (C - A) points.
float half_triple_product(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  return dot(cross(b - a, c - a), d - a) / 2.0f;
}

}  // namespace zmt::geom
