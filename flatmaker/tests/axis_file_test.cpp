// The axis-system file as the creation reads it: the full and the older
// form, refusals, and the point transform of its matrices.
#include <gtest/gtest.h>

#include "flatmaker/axis_file.h"
#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;
using namespace zmt::flat;

// Feeds small axis-system texts to ReadAxisSystem through scratch files and compares the status
// and both matrices, then applies such matrices to a point and a vector and transposes one.
// Matrices are written row by row with the translation in the fourth column, as the lines of the
// file are. The text here is a first line of 1 and two matrices of four lines, the second being
// the inverse of the first.
const char* const rotation_full =
    "  1\n"
    "  1 0 0 5\n"
    "  0 0 -1 6\n"
    "  0 1 0 7\n"
    "  0 0 0 1\n"
    "  1 0 0 -5\n"
    "  0 0 1 -7\n"
    "  0 -1 0 6\n"
    "  0 0 0 1\n";

Matrix4 rows(std::array<float, 16> values) {
  Matrix4 m;
  // The values go in row by row: k = 7 lands in row 1, column 3, the translation of the second
  // row.
  for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = values[k];
  return m;
}

TEST(AxisFile, LinesAreMatrixRows) {
  struct Case {
    const char* what;
    std::string text;
    AxisFileStatus status;
    Matrix4 m1, m2;
  } cases[] = {
      {"full form", rotation_full, AxisFileStatus::ok,
       rows({1, 0, 0, 5, 0, 0, -1, 6, 0, 1, 0, 7, 0, 0, 0, 1}),
       rows({1, 0, 0, -5, 0, 0, 1, -7, 0, -1, 0, 6, 0, 0, 0, 1})},
      {"full form, CR LF and more lines after it",
       "1\r\n1 0 0 5\r\n0 0 -1 6\r\n0 1 0 7\r\n0 0 0 1\r\n1 0 0 -5\r\n0 0 1 -7\r\n0 -1 0 6\r\n"
       "0 0 0 1\r\nmore\r\n",
       AxisFileStatus::ok, rows({1, 0, 0, 5, 0, 0, -1, 6, 0, 1, 0, 7, 0, 0, 0, 1}),
       rows({1, 0, 0, -5, 0, 0, 1, -7, 0, -1, 0, 6, 0, 0, 0, 1})},
      {"older form: no translation", "1\n1 0 0\n0 0 -1\n0 1 0\n1 0 0\n0 0 1\n0 -1 0\n",
       AxisFileStatus::ok, rows({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}),
       rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
      {"full form cut after line 7: not taken for the older form",
       "1\n1 0 0 5\n0 0 -1 6\n0 1 0 7\n0 0 0 1\n1 0 0 -5\n0 0 1 -7\n", AxisFileStatus::malformed,
       identity_matrix4(), identity_matrix4()},
      {"a line of two numbers", "1\n1 0 0 0\n0 1\n", AxisFileStatus::malformed, identity_matrix4(),
       identity_matrix4()},
      {"empty", "", AxisFileStatus::malformed, identity_matrix4(), identity_matrix4()},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    testkit::write_file(dir / "a.ref", c.text);
    // Both matrices start full of 9, so the comparison shows that a refused file resets them to
    // the identity, and that the older form also fills the column and the last row it does not
    // contain.
    Matrix4 m1 = rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}), m2 = m1;
    EXPECT_EQ(ReadAxisSystem(dir / "a.ref", m1, m2), c.status) << c.what;
    EXPECT_EQ(m1, c.m1) << c.what;
    EXPECT_EQ(m2, c.m2) << c.what;
  }
  Matrix4 m1, m2;
  EXPECT_EQ(ReadAxisSystem("/nonexistent/a.ref", m1, m2), AxisFileStatus::cannot_open);
  EXPECT_EQ(m1, identity_matrix4());
}

TEST(AxisFile, TransformAppliesRowsAndTranslation) {
  const Matrix4 m = rows({1, 0, 0, 5, 0, 0, -1, 6, 0, 1, 0, 7, 0, 0, 0, 1});
  Point3f p{1, 2, 3};
  TransformPoint(m, p);
  EXPECT_EQ(p, (Point3f{6, 3, 9}));  // (x + 5, -z + 6, y + 7)
  // A vector takes the rotation alone: (1, -3, 2) is the point's result (6, 3, 9) less the
  // translation (5, 6, 7).
  Point3f v{1, 2, 3};
  TransformVector(m, v);
  EXPECT_EQ(v, (Point3f{1, -3, 2}));
  // The from-reference matrix of the file undoes the to-reference one.
  const Matrix4 back = rows({1, 0, 0, -5, 0, 0, 1, -7, 0, -1, 0, 6, 0, 0, 0, 1});
  // p still holds (6, 3, 9): 6 - 5 = 1, -3 + 6 = 3 for y and 9 - 7 = 2 come to (1, 2, 3) once the
  // rotation is undone.
  TransformPoint(back, p);
  EXPECT_EQ(p, (Point3f{1, 2, 3}));
  Matrix4 t = m;
  TransposeMatrix(t);
  EXPECT_EQ(t, rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 6, 7, 1}));
}

}  // namespace
