#include "system/matrix.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "platform/fs.h"
#include "system/filekind.h"
#include "system/files.h"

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

int multiply_matrix(const Matrix& a, const Matrix& b, Matrix& result) {
  Matrix product;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(at(a, i, k)) * at(b, k, j);
      product[4 * i + j] = static_cast<float>(sum);
    }
  }
  result = product;
  return 0;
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
  if (std::fabs(a) >= relative_tolerance)
    return std::fabs(a - b) < std::fabs(a) * relative_tolerance;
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
    result[j] =
        static_cast<float>(x * at(m, 0, j) + y * at(m, 1, j) + z * at(m, 2, j) + at(m, 3, j));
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
  Point3 edges[3] = {
      {box[1] - box[0], 0.0f, 0.0f}, {0.0f, box[3] - box[2], 0.0f}, {0.0f, 0.0f, box[5] - box[4]}};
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

namespace {

// Lines of an axis-system or view file: at most 127 characters each, LF or
// CR LF ends. A longer line is refused rather than split or cut.
class TextLines {
 public:
  explicit TextLines(const std::string& path) : in_(path, std::ios::binary) {}
  bool is_open() const { return in_.is_open(); }

  bool next(std::string& line) {
    constexpr std::size_t longest = 127;
    line.clear();
    char c;
    bool any = false;
    while (in_.get(c)) {
      any = true;
      if (c == '\n') break;
      if (line.size() > longest) return false;  // room for a final CR only
      line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any && line.size() <= longest;
  }

 private:
  std::ifstream in_;
};

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads numbers from the start of a line, each after optional white space, as
// a scan of "%f" items does; gives how many were read before the first
// failure. A value out of the float range counts as a failure.
int scan_numbers(std::string_view line, float* values, int wanted) {
  std::size_t pos = 0;
  int count = 0;
  while (count < wanted) {
    while (pos < line.size() && is_white(line[pos])) ++pos;
    if (pos + 1 < line.size() && line[pos] == '+' && line[pos + 1] != '-') ++pos;
    float value;
    auto [end, error] = std::from_chars(line.data() + pos, line.data() + line.size(), value);
    if (error != std::errc()) break;
    values[count++] = value;
    pos = static_cast<std::size_t>(end - line.data());
  }
  return count;
}

bool read_numbers(TextLines& lines, float* values, int wanted) {
  std::string line;
  return lines.next(line) && scan_numbers(line, values, wanted) == wanted;
}

// One matrix, each line one column: (0, i), (1, i), (2, i) and, in the full
// form, the translation (3, i). The older form keeps the rest of the identity.
bool read_matrix(TextLines& lines, AxisFileForm form, Matrix& m) {
  const int rows = form == AxisFileForm::full ? 4 : 3;
  identity_matrix(m);
  for (int column = 0; column < rows; ++column) {
    float values[4];
    if (!read_numbers(lines, values, rows)) return false;
    for (int row = 0; row < rows; ++row) m[4 * row + column] = values[row];
  }
  return true;
}

bool read_axis_body(TextLines& lines, AxisFileForm form, Matrix& to_reference,
                    Matrix& from_reference) {
  std::string flag_line;  // the writer's identity flag; readers ignore it
  return lines.next(flag_line) && read_matrix(lines, form, to_reference) &&
         read_matrix(lines, form, from_reference);
}

template <typename ReadBody>
AxisReadStatus read_text_file(const std::string& path, ReadBody read_body) {
  const platform::InputCheck check = platform::check_input(path);
  if (check.absent()) return AxisReadStatus::missing;
  if (!check.readable()) return AxisReadStatus::cannot_open;  // a FIFO is never opened
  TextLines lines(path);
  if (!lines.is_open()) return AxisReadStatus::cannot_open;
  return read_body(lines) ? AxisReadStatus::ok : AxisReadStatus::malformed;
}

int read_code(AxisReadStatus status) {
  switch (status) {
    case AxisReadStatus::ok: return 0;
    case AxisReadStatus::missing: return -21;
    default: return -25;
  }
}

// One line of values, each written "  %f".
std::string format_values(const float* values, int count) {
  std::string line;
  for (int k = 0; k < count; ++k) {
    char value[64];
    std::snprintf(value, sizeof value, "  %f", static_cast<double>(values[k]));
    line += value;
  }
  return line + "\n";
}

std::string axis_text(const Matrix& to_reference, const Matrix& from_reference) {
  Matrix identity;
  identity_matrix(identity);
  std::string text = same_matrix(identity, to_reference) ? "  0\n" : "  1\n";
  for (const Matrix* m : {&to_reference, &from_reference}) {
    for (int column = 0; column < 4; ++column) {
      const float values[4] = {(*m)[column], (*m)[4 + column], (*m)[8 + column], (*m)[12 + column]};
      text += format_values(values, 4);
    }
  }
  return text;
}

int write_text(const std::string& path, const std::string& text) {
  return platform::write_file(path, text) ? 0 : -26;
}

}  // namespace

AxisReadStatus read_axis_lines(const std::string& path, AxisFileForm form, Matrix& to_reference,
                               Matrix& from_reference) {
  Matrix to, from;
  AxisReadStatus status =
      read_text_file(path, [&](TextLines& lines) { return read_axis_body(lines, form, to, from); });
  if (status == AxisReadStatus::ok) {
    to_reference = to;
    from_reference = from;
  }
  return status;
}

int read_axis_file(const std::string& path, Matrix& to_reference, Matrix& from_reference) {
  return read_code(read_axis_lines(path, AxisFileForm::full, to_reference, from_reference));
}

int write_axis_file(const std::string& path, const Matrix& to_reference,
                    const Matrix& from_reference) {
  return write_text(path, axis_text(to_reference, from_reference));
}

int read_view_file(const std::string& path, View& view) {
  View read;
  AxisReadStatus status = read_text_file(path, [&](TextLines& lines) {
    if (!read_axis_body(lines, AxisFileForm::full, read.to_reference, read.from_reference))
      return false;
    for (int pair = 0; pair < 3; ++pair)
      if (!read_numbers(lines, &read.pairs[2 * pair], 2)) return false;
    return true;
  });
  if (status == AxisReadStatus::ok) view = read;
  return read_code(status);
}

int write_view_file(const std::string& path, const View& view) {
  std::string text = axis_text(view.to_reference, view.from_reference);
  for (int pair = 0; pair < 3; ++pair) text += format_values(&view.pairs[2 * pair], 2);
  return write_text(path, text);
}

namespace {

constexpr int view_kind = 101;
constexpr int axis_kind = 105;
constexpr std::size_t kind_path_size = 128;

// The file operation on the path of a named file of a kind. A path that could
// not be formed cleanly (too long, an undefined variable) is not the file the
// caller meant: its code is returned and no file is touched.
template <typename FileOperation>
int on_kind_path(int kind, const std::string& name, FileOperation operation) {
  std::string path;
  int code = file_kind_path(path, kind, name, kind_path_size);
  if (code != 0) return code;
  return operation(path);
}

}  // namespace

int read_view(const std::string& name, View& view) {
  return on_kind_path(view_kind, name,
                      [&](const std::string& path) { return read_view_file(path, view); });
}

int write_view(const std::string& name, const View& view) {
  return on_kind_path(view_kind, name,
                      [&](const std::string& path) { return write_view_file(path, view); });
}

int read_axis(const std::string& name, Matrix& to_reference, Matrix& from_reference) {
  return on_kind_path(axis_kind, name, [&](const std::string& path) {
    return read_axis_file(path, to_reference, from_reference);
  });
}

int write_axis(const std::string& name, const Matrix& to_reference, const Matrix& from_reference) {
  return on_kind_path(axis_kind, name, [&](const std::string& path) {
    return write_axis_file(path, to_reference, from_reference);
  });
}

}  // namespace zmt::sys
