#include "system/matrix.h"

#include <cmath>

namespace zmt::sys {

namespace {

constexpr double relative_tolerance = 1e-6;
constexpr double quarter_pi = 0.785398163397448279;
constexpr double three_quarter_pi = 2.356194490192345;

float at(const Matrix& m, int i, int j) { return m[4 * i + j]; }

// The cosine is the better divisor near a = 0 and a = pi, the sine elsewhere.
bool cosine_is_safe(double a) {
  return std::fabs(a) <= quarter_pi || std::fabs(a) >= three_quarter_pi;
}

}  // namespace

void identity_matrix(Matrix& out) {
  out.fill(0.0f);
  for (int i = 0; i < 4; ++i) out[5 * i] = 1.0f;
}

void copy_matrix(const Matrix& source, Matrix& destination) { destination = source; }

void multiply_matrix(const Matrix& a, const Matrix& b, Matrix& result) {
  Matrix product;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(at(a, i, k)) * at(b, k, j);
      product[4 * i + j] = static_cast<float>(sum);
    }
  }
  result = product;
}

// The adjugate divided by the determinant of the upper 3x3 part, which is the
// adjugate's element (3, 3): for an affine matrix that is the whole inverse.
int invert_matrix(const Matrix& m, Matrix& result) {
  auto minor = [&m](int row, int col) {
    int r[3], c[3];
    for (int i = 0, n = 0; i < 4; ++i)
      if (i != row) r[n++] = i;
    for (int j = 0, n = 0; j < 4; ++j)
      if (j != col) c[n++] = j;
    auto e = [&](int i, int j) { return static_cast<double>(at(m, r[i], c[j])); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
  };
  double adjugate[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) adjugate[4 * i + j] = ((i + j) % 2 ? -1.0 : 1.0) * minor(j, i);
  const double determinant = adjugate[15];
  Matrix inverse;
  bool regular = determinant != 0.0;
  for (int k = 0; k < 16 && regular; ++k) {
    inverse[k] = static_cast<float>(adjugate[k] / determinant);
    regular = std::isfinite(inverse[k]);
  }
  if (!regular) {
    identity_matrix(result);
    return -1;
  }
  result = inverse;
  return 0;
}

bool nearly_equal(double a, double b) {
  if (std::fabs(a) >= relative_tolerance) return std::fabs(a - b) < std::fabs(a) * relative_tolerance;
  return std::fabs(b) < relative_tolerance;
}

bool same_matrix(const Matrix& a, const Matrix& b) {
  for (int k = 0; k < 16; ++k)
    if (!nearly_equal(a[k], b[k])) return false;
  return true;
}

namespace {

template <std::size_t N>
bool same_within_absolute(const std::array<float, N>& a, const std::array<float, N>& b) {
  for (std::size_t k = 0; k < N; ++k)
    if (!(std::fabs(static_cast<double>(a[k]) - b[k]) < relative_tolerance)) return false;
  return true;
}

}  // namespace

bool same_rectangle(const Rectangle& a, const Rectangle& b) { return same_within_absolute(a, b); }
bool same_box(const Box& a, const Box& b) { return same_within_absolute(a, b); }

void transform_point(const Point3& point, const Matrix& m, Point3& result) {
  const double x = point[0], y = point[1], z = point[2];
  for (int j = 0; j < 3; ++j)
    result[j] = static_cast<float>(x * at(m, 0, j) + y * at(m, 1, j) + z * at(m, 2, j) + at(m, 3, j));
}

void transform_vector(const Point3& vector, const Matrix& m, Point3& result) {
  const double x = vector[0], y = vector[1], z = vector[2];
  for (int j = 0; j < 3; ++j)
    result[j] = static_cast<float>(x * at(m, 0, j) + y * at(m, 1, j) + z * at(m, 2, j));
}

// The transformed box is the corner plus any combination of the three
// transformed edges: on each axis the extremes take all negative (minimum) or
// all positive (maximum) edge components.
void transform_box(const Box& box, const Matrix& m, Box& result) {
  Point3 corner{box[0], box[2], box[4]};
  transform_point(corner, m, corner);
  Point3 edges[3] = {{box[1] - box[0], 0.0f, 0.0f},
                     {0.0f, box[3] - box[2], 0.0f},
                     {0.0f, 0.0f, box[5] - box[4]}};
  for (Point3& edge : edges) transform_vector(edge, m, edge);
  for (int axis = 0; axis < 3; ++axis) {
    float low = corner[axis], high = corner[axis];
    for (const Point3& edge : edges) (edge[axis] < 0.0f ? low : high) += edge[axis];
    result[2 * axis] = low;
    result[2 * axis + 1] = high;
  }
}

void add_vector(Point3& a, const Point3& b) {
  for (int j = 0; j < 3; ++j) a[j] += b[j];
}

void subtract_vector(Point3& a, const Point3& b) {
  for (int j = 0; j < 3; ++j) a[j] -= b[j];
}

void rotate_matrix(Matrix& m, double a, double b, double c) {
  auto rotation = [](int first, int second, double angle) {
    // Turns the plane of axes (first, second) by angle: the sine stands at
    // (first, second), its opposite at (second, first); Y passes (2, 0).
    Matrix r;
    identity_matrix(r);
    const float cosine = static_cast<float>(std::cos(angle));
    const float sine = static_cast<float>(std::sin(angle));
    r[5 * first] = cosine;
    r[5 * second] = cosine;
    r[4 * first + second] = sine;
    r[4 * second + first] = -sine;
    return r;
  };
  multiply_matrix(m, rotation(1, 2, a), m);
  multiply_matrix(m, rotation(2, 0, b), m);
  multiply_matrix(m, rotation(0, 1, c), m);
}

void matrix_angles(const Matrix& m, double& a, double& b, double& c, bool xyz_order) {
  const double m00 = at(m, 0, 0), m01 = at(m, 0, 1), m02 = at(m, 0, 2);
  const double m10 = at(m, 1, 0), m12 = at(m, 1, 2);
  const double m20 = at(m, 2, 0), m21 = at(m, 2, 1), m22 = at(m, 2, 2);
  if (xyz_order) {
    a = std::atan2(m12, m22);
    const double s = cosine_is_safe(a) ? m22 / std::cos(a) : m12 / std::sin(a);
    b = std::atan2(-m02, s);
    c = std::atan2(m01, m00);
  } else {
    a = std::atan2(-m21, m22);
    const double s = cosine_is_safe(a) ? m22 / std::cos(a) : -m21 / std::sin(a);
    b = std::atan2(m20, s);
    c = std::atan2(-m10, m00);
  }
}

}  // namespace zmt::sys
