/*
 * Computes distances, projections and line equations in single precision, and ends the program on
 * request. The segment functions and line_projection all rest on segment_distance_param, which
 * places the point by its parameter along ab. The line functions rely on the unit normal that
 * line_through builds, so that putting a point into the equation gives its signed distance. Two
 * points too close to define a line lead through fatal_error to stop_run, which does not return.
 */
#include "levellinker/util.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zmt::ll {

namespace {
// An absolute tolerance: it does not grow with the size of the values compared.
constexpr float kEps = 0.00001f;
}

Point2 operator+(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
Point2 operator-(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
Point2 operator*(float s, Point2 a) { return {s * a.x, s * a.y}; }
// Exact comparison, without kEps.
bool operator==(Point2 a, Point2 b) { return a.x == b.x && a.y == b.y; }

float distance_2d(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

float distance_2d(Point2 a, Point2 b) { return distance_2d(a.x, a.y, b.x, b.y); }

float normalize(float& x, float& y, float& z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0f) return 0.0f;
  x /= length;
  y /= length;
  z /= length;
  return length;
}

Point2 unit(Point2 v) {
  float z = 0.0f;
  normalize(v.x, v.y, z);
  return v;
}

Point2 left_normal(Point2 d) { return {-d.y, d.x}; }

bool within(float a, float b, float c) { return a - b <= c; }

float segment_distance_param(Point2 a, Point2 b, Point2& p, int& flag, float& t) {
  const Point2 ab = b - a;
  const Point2 ap = p - a;
  const float ab2 = ab.x * ab.x + ab.y * ab.y;
  if (ab2 == 0.0f) {
    flag = -1;
    t = 0.0f;
    // The distance is taken before p is overwritten with the end point, here and in the two
    // branches below.
    const float d = distance_2d(a, p);
    p = a;
    return d;
  }
  // The dot product over the squared length needs no square root. For a = (0, 0), b = (10, 0) and
  // p = (5, 5) it is 50 / 100 = 0.5.
  t = (ap.x * ab.x + ap.y * ab.y) / ab2;
  if (t <= 0.0f) {
    flag = -1;
    const float d = distance_2d(a, p);
    p = a;
    return d;
  }
  if (t >= 1.0f) {
    flag = 1;
    const float d = distance_2d(b, p);
    p = b;
    return d;
  }
  // For the same point the height is sqrt(50 - 0.25 * 100) = 5. The absolute value is needed for
  // points on the line, where rounding can make the difference slightly negative and the root NaN.
  flag = 0;
  // |AP|^2 - (t |AB|)^2 is the squared height of P over the line.
  const float d = std::sqrt(std::fabs(ap.x * ap.x + ap.y * ap.y - t * t * ab2));
  p = a + t * ab;
  return d;
}

float segment_distance(Point2 a, Point2 b, Point2& p, int& flag) {
  float t = 0.0f;
  return segment_distance_param(a, b, p, flag, t);
}

float line_projection(Point2 a, Point2 b, Point2& p, int& flag) {
  const Point2 ab = b - a;
  const float ab2 = ab.x * ab.x + ab.y * ab.y;
  // The clamped nearest point goes into this copy and is dropped. The real foot is then built from
  // the unclamped t, so t = 1.3 gives a point beyond b.
  Point2 nearest = p;
  float t = 0.0f;
  const float d = segment_distance_param(a, b, nearest, flag, t);
  p = ab2 == 0.0f ? a : a + t * ab;
  return d;
}

float max_of(float a, float b) { return a > b ? a : b; }
float min_of(float a, float b) { return a < b ? a : b; }
bool equal_eps(float a, float b) { return std::fabs(a - b) <= kEps; }
bool less_eps(float a, float b) { return a - b < kEps; }
bool greater_eps(float a, float b) { return a - b > kEps; }
bool less_equal_eps(float a, float b) { return a - b <= kEps; }
bool greater_equal_eps(float a, float b) { return a - b >= kEps; }
bool greater_equal_by(float a, float b, float c) { return a - b >= c; }
float squared_length(float x, float y, float z) { return x * x + y * y + z * z; }
float dot_3d(float ax, float ay, float az, float bx, float by, float bz) {
  return ax * bx + ay * by + az * bz;
}
float cross_2d(float a, float b, float c, float d) { return a * d - c * b; }
float distance_3d(float x1, float y1, float z1, float x2, float y2, float z2) {
  return std::sqrt(squared_length(x2 - x1, y2 - y1, z2 - z1));
}

Box2 box_of_points(Point2 a, Point2 b) {
  return {min_of(a.x, b.x), min_of(a.y, b.y), max_of(a.x, b.x), max_of(a.y, b.y)};
}

Line2 line_through(Point2 a, Point2 b) {
  const float length = distance_2d(a, b);
  // fatal_error does not return, so the divisions below have a length above kEps.
  if (equal_eps(length, 0.0f)) fatal_error("Pb!!! : Equation de droite de points confondus?");
  Line2 line;
  // The normal points to the right of the direction from a to b. Swapping the points gives the
  // same line with all three signs reversed, which changes the side parallel_line tries first.
  line.p = (b.y - a.y) / length;
  line.q = (a.x - b.x) / length;
  line.c = -(a.y * line.q + a.x * line.p);
  return line;
}

float distance_to_line(const Line2& line, Point2 point) {
  return std::fabs(line.p * point.x + line.q * point.y + line.c);
}

int intersect_lines(const Line2& l1, const Line2& l2, Point2& out) {
  // With unit normals this is the sine of the angle between the lines, so the test does not depend
  // on how far apart the defining points were. out is left alone when 0 is returned.
  const float det = l1.p * l2.q - l2.p * l1.q;
  if (std::fabs(det) <= kEps) return 0;
  out.x = (l1.q * l2.c - l2.q * l1.c) / det;
  out.y = (l2.p * l1.c - l1.p * l2.c) / det;
  return 1;
}

Line2 parallel_line(const Line2& line, float distance, Point2 a, Point2 b) {
  // Moving the constant by -distance shifts the line along its normal.
  Line2 candidate = line;
  candidate.c = line.c - distance;
  const float side_a = candidate.p * a.x + candidate.q * a.y + candidate.c;
  const float side_b = candidate.p * b.x + candidate.q * b.y + candidate.c;
  // A positive product means both points are strictly on one side. A point exactly on the
  // candidate gives 0 and keeps it.
  if (side_a * side_b > 0.0f) candidate.c = line.c + distance;
  return candidate;
}

void stop_run(const RunStop& stop) {
  // Written by size and not as a format, so percent signs in the text print as they are.
  std::fwrite(stop.text.data(), 1, stop.text.size(), stdout);
  std::fflush(stdout);
  std::exit(stop.status);
}

void fatal_error(std::string_view text) { stop_run({" Erreur : " + std::string(text), 1}); }

}  // namespace zmt::ll
