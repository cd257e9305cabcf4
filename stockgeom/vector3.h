// Point and vector type of the geometry library, and the length tolerance
// that decides when a length counts as zero.
#pragma once

#include <cmath>

namespace zmt::geom {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vector3(float all) : x(all), y(all), z(all) {}

  void set(float x_, float y_, float z_) {
    x = x_;
    y = y_;
    z = z_;
  }
  void get(float& x_, float& y_, float& z_) const {
    x_ = x;
    y_ = y;
    z_ = z;
  }

  Vector3& operator+=(const Vector3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  Vector3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }

  // Divides by the length when it exceeds the tolerance; returns the length.
  float normalize();
  // The vector divided by its length, or an unchanged copy when too short.
  Vector3 normalized() const;
  float length() const { return std::sqrt(squared_length()); }
  float squared_length() const { return x * x + y * y + z * z; }
  float squared_distance(const Vector3& q) const;

  // Predicates and measures; the vector is the point P, true is 1.
  bool is_parallel(const Vector3& b) const;
  bool is_coincident(const Vector3& b) const;
  // -1 when the line A-B is degenerate.
  float squared_distance_to_line(const Vector3& a, const Vector3& b) const;
  bool is_on_line(const Vector3& a, const Vector3& b) const;
  // -1 when the plane A, B, C is degenerate.
  float squared_distance_to_plane(const Vector3& a, const Vector3& b, const Vector3& c) const;
  bool is_on_plane(const Vector3& a, const Vector3& b, const Vector3& c) const;
  bool is_on_segment(const Vector3& a, const Vector3& b) const;
  float squared_distance_to_segment(const Vector3& a, const Vector3& b) const;
  // -1 when the line is degenerate; else 0 with the foot in out.
  int project_onto_line(const Vector3& a, const Vector3& b, Vector3& out) const;
  // 0 inside, 1 at A (or degenerate segment), 2 at B; the point in out.
  int closest_point_on_segment(const Vector3& a, const Vector3& b, Vector3& out) const;
  // -1 when the plane is degenerate; else 0 with the foot in out.
  int project_onto_plane(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out) const;
};

// The arithmetic is inline: the sweeps use it on every placed triangle.
inline Vector3 operator+(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator*(float s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector3 operator/(const Vector3& v, float s) { return {v.x / s, v.y / s, v.z / s}; }
inline bool operator==(const Vector3& a, const Vector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - a.y * b.x};
}
float length(const Vector3& v);
float squared_length(const Vector3& v);
Vector3 unit_vector(const Vector3& v);
// Normalised b - a.
Vector3 unit_direction(const Vector3& a, const Vector3& b);
// Normalised (B - A) x (C - A).
Vector3 unit_normal(const Vector3& a, const Vector3& b, const Vector3& c);
float distance(const Vector3& a, const Vector3& b);
float squared_distance(const Vector3& a, const Vector3& b);

bool is_parallel(const Vector3& a, const Vector3& b);
bool is_coincident(const Vector3& a, const Vector3& b);
bool is_on_plane(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p);
bool is_collinear(const Vector3& a, const Vector3& b, const Vector3& c);
// Line through p0 with direction v against the plane through a with normal m:
// -1 degenerate normal, 0 parallel, 2 line in the plane, 1 with the point in out.
int intersect_line_plane(const Vector3& p0, const Vector3& v, const Vector3& a, const Vector3& m,
                         Vector3& out);
// -1 when the points are collinear; else 0 with radius, centre and unit normal.
int circle_through_points(const Vector3& a, const Vector3& b, const Vector3& c, float& radius,
                          Vector3& centre, Vector3& normal);
float triangle_area(const Vector3& a, const Vector3& b, const Vector3& c);
// ((B - A) x (C - A)) . (D - A) / 2
float half_triple_product(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);

// The global length tolerance (initially 0.001) and its square, kept together.
void set_length_tolerance(float tolerance);
float length_tolerance();
float squared_length_tolerance();
// Back to 0.001 (for tests).
void reset_length_tolerance();

}  // namespace zmt::geom
