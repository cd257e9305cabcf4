#include "flatmaker/axis_file.h"

#include <utility>
#include <vector>

#include "flatmaker/dlg/numtext.h"
#include "flatmaker/textlines.h"

namespace zmt::flat {
namespace {

constexpr int full_rows = 4;   // numbers on each matrix line of the full form
constexpr int older_rows = 3;  // and of the older form

// Reads the rows of a matrix from `rows` lines, each of which must give a
// scan of four numbers exactly `rows` of them: a line of the full form is
// never taken for one of the older form.
bool read_rows(const std::vector<std::string>& lines, std::size_t first, int rows, Matrix4& m) {
  Matrix4 read = identity_matrix4();
  for (int row = 0; row < rows; ++row) {
    if (first + row >= lines.size()) return false;
    float values[full_rows];
    if (dlg::scan_floats(lines[first + row], values, full_rows) != rows) return false;
    for (int column = 0; column < rows; ++column) read[row][column] = values[column];
  }
  m = read;
  return true;
}

bool read_form(const std::vector<std::string>& lines, int rows, Matrix4& m1, Matrix4& m2) {
  Matrix4 to = identity_matrix4(), from = identity_matrix4();
  if (!read_rows(lines, 1, rows, to) || !read_rows(lines, 1 + rows, rows, from)) return false;
  m1 = to;
  m2 = from;
  return true;
}

}  // namespace

Matrix4 identity_matrix4() {
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

AxisFileStatus ReadAxisSystem(const std::string& path, Matrix4& m1, Matrix4& m2) {
  m1 = identity_matrix4();
  m2 = identity_matrix4();
  TextLines file(path);
  if (!file.is_open()) return AxisFileStatus::cannot_open;
  constexpr std::size_t lines_used = 1 + 2 * full_rows;
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < lines_used && file.next(line)) lines.push_back(std::move(line));
  if (file.failed()) return AxisFileStatus::cannot_open;
  if (read_form(lines, full_rows, m1, m2) || read_form(lines, older_rows, m1, m2))
    return AxisFileStatus::ok;
  return AxisFileStatus::malformed;
}

void TransformPoint(const Matrix4& m, Point3f& p) {
  const Point3f old = p;
  for (int i = 0; i < 3; ++i)
    p[i] = m[i][3] + m[i][0] * old[0] + m[i][1] * old[1] + m[i][2] * old[2];
}

void TransformVector(const Matrix4& m, Point3f& v) {
  const Point3f old = v;
  for (int i = 0; i < 3; ++i) v[i] = m[i][0] * old[0] + m[i][1] * old[1] + m[i][2] * old[2];
}

void TransposeMatrix(Matrix4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(m[i][j], m[j][i]);
}

}  // namespace zmt::flat
