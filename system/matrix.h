// 4x4 single-precision matrices in the row-vector convention, points,
// vectors, rectangles and boxes, and the view and axis-system text files.
//
// Element (i, j) is at position 4i + j. A point is the row [x y z 1]
// multiplied by the matrix, so the translation is the fourth row; a vector
// uses the upper 3x3 part only.
#pragma once

#include <array>
#include <string>

namespace zmt::sys {

using Matrix = std::array<float, 16>;
using Point3 = std::array<float, 3>;  // a point or a vector
using Rectangle = std::array<float, 4>;
using Box = std::array<float, 6>;  // xmin, xmax, ymin, ymax, zmin, zmax

// Two matrices (to-reference, from-reference) and three pairs of values.
struct View {
  Matrix to_reference{};
  Matrix from_reference{};
  std::array<float, 6> pairs{};
};

void identity_matrix(Matrix& out);
void copy_matrix(const Matrix& source, Matrix& destination);
// result = a x b, accumulated in double; result may be a or b. Always 0.
int multiply_matrix(const Matrix& a, const Matrix& b, Matrix& result);
// Inverse of an affine matrix (fourth column 0, 0, 0, 1); result may be m.
// A singular upper 3x3 part gives -1 and the identity.
int invert_matrix(const Matrix& m, Matrix& result);

// Relative comparison: when |a| >= 1e-6, |a - b| < |a| * 1e-6; else |b| < 1e-6.
bool nearly_equal(double a, double b);
// Every element nearly_equal, a's element first.
bool same_matrix(const Matrix& a, const Matrix& b);
// Every element differs by less than 1e-6.
bool same_rectangle(const Rectangle& a, const Rectangle& b);
bool same_box(const Box& a, const Box& b);

// result may be the input in these three.
void transform_point(const Point3& point, const Matrix& m, Point3& result);
void transform_vector(const Point3& vector, const Matrix& m, Point3& result);
// The exact bounding box of the transformed box.
void transform_box(const Box& box, const Matrix& m, Box& result);
void add_vector(Point3& a, const Point3& b);
void subtract_vector(Point3& a, const Point3& b);

// m := m x Rx(a) x Ry(b) x Rz(c), angles in radians.
void rotate_matrix(Matrix& m, double a, double b, double c);
// Angles back from a rotation matrix: of Rx(a) x Ry(b) x Rz(c) when
// xyz_order is set, else of Rz(c) x Ry(b) x Rx(a).
void matrix_angles(const Matrix& m, double& a, double& b, double& c, bool xyz_order);

// Axis-system text file: a flag line, then each matrix one column per line.
// Results: 0, -21 missing, -25 cannot be opened or malformed, -26 not written.
int read_axis_file(const std::string& path, Matrix& to_reference, Matrix& from_reference);
int write_axis_file(const std::string& path, const Matrix& to_reference,
                    const Matrix& from_reference);
// The axis-system lines followed by three lines of pairs.
int read_view_file(const std::string& path, View& view);
int write_view_file(const std::string& path, const View& view);
// The same by name, through the file kinds VIEW and AXIS_SYSTEM.
int read_view(const std::string& name, View& view);
int write_view(const std::string& name, const View& view);
int read_axis(const std::string& name, Matrix& to_reference, Matrix& from_reference);
int write_axis(const std::string& name, const Matrix& to_reference, const Matrix& from_reference);

// The reading of axis-system lines, shared with the axis-system table, which
// also accepts an older form of three values per line without translation.
enum class AxisFileForm { full, older };
enum class AxisReadStatus { ok, missing, cannot_open, malformed };
AxisReadStatus read_axis_lines(const std::string& path, AxisFileForm form, Matrix& to_reference,
                               Matrix& from_reference);

}  // namespace zmt::sys
