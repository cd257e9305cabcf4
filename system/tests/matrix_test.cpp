/*
 * Checks the matrix, box and rotation arithmetic and the files that store axis systems and views
 * against results worked out by hand. A matrix is sixteen floats read row by row, with the
 * translation in elements 12 to 14, and a point is a row multiplied from the left, so the left
 * factor of a product acts first. Calls return 0 or a negative code and fill their outputs by
 * reference, often the same object as an input. The file tests share a fixture that points the
 * environment at a scratch directory before each test.
 */
#include "system/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

constexpr double pi = 3.14159265358979323846;

Matrix identity() {
  Matrix m;
  identity_matrix(m);
  return m;
}

// Rows of the 3x3 part and the translation row, as they read on paper.
Matrix affine(Point3 row0, Point3 row1, Point3 row2, Point3 translation) {
  return {row0[0], row0[1], row0[2], 0, row1[0],        row1[1],        row1[2],        0,
          row2[0], row2[1], row2[2], 0, translation[0], translation[1], translation[2], 1};
}

void expect_matrix_near(const Matrix& expected, const Matrix& actual, float tolerance) {
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(expected[k], actual[k], tolerance) << "element " << k;
}

void expect_point_near(const Point3& expected, const Point3& actual, float tolerance = 1e-5f) {
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(expected[j], actual[j], tolerance) << "coordinate " << j;
}

// The difference is measured against the size of the values: 0.0019 on 2000 is 9.5e-7 and passes,
// 0.0021 is 1.05e-6 and fails. Against 0 the difference itself counts, and 1e-6 is already too
// much, so the limit is exclusive.
TEST(NearlyEqual, RelativeAboveTheThresholdAbsoluteBelow) {
  struct Case {
    double a, b;
    bool same;
  } cases[] = {
      {0.0, 1e-7, true},
      {1e-7, 0.0, true},
      {1.0, 0.0, false},
      {1.0, 1.0000009, true},
      {1.0, 1.0000011, false},
      {-2000.0, -2000.0019, true},
      {-2000.0, -2000.0021, false},
      {1e-6, 0.0, false},
      {0.0, 1e-6, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.same, nearly_equal(c.a, c.b)) << c.a << " vs " << c.b;
}

TEST(SameMatrix, ComparesEveryElementRelatively) {
  struct Case {
    float diagonal;
    bool same;
  } cases[] = {{1.0000005f, true}, {1.00001f, false}};
  for (const Case& c : cases) {
    Matrix m = identity();
    // Element 10 is the third one on the diagonal, in row 2 and column 2. An error of about 5e-7
    // on 1 passes and one of 1e-5 fails.
    m[10] = c.diagonal;
    EXPECT_EQ(c.same, same_matrix(identity(), m)) << c.diagonal;
  }
  Matrix off = identity();
  off[13] = 1e-7f;  // a small translation against 0 counts as 0
  EXPECT_TRUE(same_matrix(identity(), off));
}

TEST(SameBox, ComparesAbsolutely) {
  // 1000.001 would pass a relative test of 1e-6 but differs by 1e-3 absolutely.
  Box box{0.5f, 1000.0f, -3.0f, 3.0f, 0.0f, 1.0f};
  Box near = box;
  near[0] = 0.5000005f;
  Box far = box;
  far[1] = 1000.001f;
  EXPECT_TRUE(same_box(box, near));
  EXPECT_FALSE(same_box(box, far));
  // Floats just above 4 are about 4.8e-7 apart, so 4.0000005f is one step above 4 and the
  // tolerance is really put to use.
  EXPECT_TRUE(same_rectangle({1, 2, 3, 4}, {1, 2, 3, 4.0000005f}));
  EXPECT_FALSE(same_rectangle({1, 2, 3, 4}, {1, 2, 3.00001f, 4}));
}

TEST(MultiplyMatrix, RowTimesColumnAndResultMayBeAnOperand) {
  // Scale x by 2, then translate by (5, 0, 0): a point (1, 1, 1) goes to (7, 1, 1);
  // the other order gives 2 * (1 + 5) = 12.
  Matrix scale = affine({2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
  Matrix move = affine({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0});
  Matrix product;
  EXPECT_EQ(0, multiply_matrix(scale, move, product));
  Point3 p{1, 1, 1};
  // The point is both input and output, so the result is right only if all three coordinates are
  // read before the first is overwritten.
  transform_point(p, product, p);
  expect_point_near({7, 1, 1}, p);

  // The result replaces the left operand, whose elements are still needed for the rest of each row
  // while the product is formed.
  multiply_matrix(move, scale, move);  // in place
  p = {1, 1, 1};
  transform_point(p, move, p);
  expect_point_near({12, 1, 1}, p);
}

// The expected translation is (-1, -2, -3) taken through the inverse 3x3 part: x = -2 * 1 = -2, y
// = -1 * -1 = 1, z = -3 * 0.5 = -1.5.
TEST(InvertMatrix, GivesTheInverseOfAnAffineMatrix) {
  // Rotation of 90 degrees about Z, scale 2 on Z, translation (1, 2, 3).
  Matrix m = affine({0, 1, 0}, {-1, 0, 0}, {0, 0, 2}, {1, 2, 3});
  // By hand: undo the translation, then the rotation and the scale.
  Matrix expected = affine({0, -1, 0}, {1, 0, 0}, {0, 0, 0.5f}, {-2, 1, -1.5f});
  Matrix inverse;
  EXPECT_EQ(0, invert_matrix(m, inverse));
  expect_matrix_near(expected, inverse, 1e-6f);

  Matrix product;
  multiply_matrix(m, inverse, product);
  expect_matrix_near(identity(), product, 1e-6f);

  EXPECT_EQ(0, invert_matrix(m, m));  // in place
  expect_matrix_near(expected, m, 1e-6f);
}

TEST(InvertMatrix, SingularIsAnErrorAndGivesTheIdentity) {
  Matrix flat = affine({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {4, 5, 6});
  // Starts as the singular matrix, so the identity found afterwards must have been written by the
  // failing call.
  Matrix result = flat;
  EXPECT_EQ(-1, invert_matrix(flat, result));
  EXPECT_EQ(identity(), result);
}

TEST(TransformPoint, TranslationAppliesToPointsNotVectors) {
  // Rows say where each axis goes: x to y, y to -x; then the translation.
  Matrix m = affine({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 20, 30});
  Point3 p{1, 2, 3};
  // x = 2 * -1 + 10 = 8, y = 1 * 1 + 20 = 21, z = 3 + 30 = 33. The vector below gets the same
  // products without the last row.
  transform_point(p, m, p);
  expect_point_near({10 - 2, 20 + 1, 30 + 3}, p);
  Point3 v{1, 2, 3};
  transform_vector(v, m, v);
  expect_point_near({-2, 1, 3}, v);

  add_vector(v, {1, 1, 1});
  expect_point_near({-1, 2, 4}, v);
  subtract_vector(v, {2, 2, 2});
  expect_point_near({-3, 0, 2}, v);
}

TEST(TransformBox, IsTheBoundingBoxOfTheEightTransformedCorners) {
  // With h = sqrt(0.5), the corner (1, 0) turns to (h, h), (0, 1) to (-h, h) and (1, 1) to (0,
  // 2h). Hence x runs from -h to h and y from 0 to 2h, while z keeps its range.
  Matrix quarter = identity();
  rotate_matrix(quarter, 0, 0, pi / 4);
  Box unit{0, 1, 0, 1, 0, 1};
  Box turned;
  transform_box(unit, quarter, turned);
  const float half_diagonal = std::sqrt(0.5f);
  Box expected{-half_diagonal, half_diagonal, 0, 2 * half_diagonal, 0, 1};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(expected[k], turned[k], 1e-5f) << k;

  // A skewed, translated matrix checked against the corners one by one.
  Matrix skew = affine({0.8f, -0.3f, 0.5f}, {0.2f, 1.1f, -0.7f}, {-0.4f, 0.6f, 0.9f}, {3, -2, 1});
  Box box{-1, 2, 0.5f, 4, -3, -1};
  Box result;
  transform_box(box, skew, result);
  // Minimum and maximum start on the wrong side of any corner here, so the first corner replaces
  // both.
  Box corners{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
  for (int k = 0; k < 8; ++k) {
    // Each bit of k picks the low or high end of one axis. For k = 5, binary 101, x is box[1] = 2,
    // y is box[2] = 0.5 and z is box[5] = -1.
    Point3 corner{box[k & 1], box[2 + ((k >> 1) & 1)], box[4 + ((k >> 2) & 1)]};
    transform_point(corner, skew, corner);
    for (int axis = 0; axis < 3; ++axis) {
      corners[2 * axis] = std::min(corners[2 * axis], corner[axis]);
      corners[2 * axis + 1] = std::max(corners[2 * axis + 1], corner[axis]);
    }
  }
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(corners[k], result[k], 1e-5f) << k;
}

// The last case fixes the order within one call: turning about Z first would send y to -x, which
// the turn about X then leaves there, giving (-1, 0, 0).
TEST(RotateMatrix, TurnsEachAxisCounterClockwise) {
  struct Case {
    double a, b, c;
    Point3 point, expected;
  } cases[] = {
      {pi / 2, 0, 0, {0, 1, 0}, {0, 0, 1}},       // about X: y goes to z
      {0, pi / 2, 0, {0, 0, 1}, {1, 0, 0}},       // about Y: z goes to x
      {0, 0, pi / 2, {1, 0, 0}, {0, 1, 0}},       // about Z: x goes to y
      {pi / 2, 0, pi / 2, {0, 1, 0}, {0, 0, 1}},  // first X, then Z leaves z alone
  };
  for (const Case& c : cases) {
    Matrix m = identity();
    rotate_matrix(m, c.a, c.b, c.c);
    Point3 p = c.point;
    transform_point(p, m, p);
    expect_point_near(c.expected, p);
  }
}

TEST(RotateMatrix, NoAngleLeavesTheMatrixAlone) {
  Matrix m = affine({0.8f, -0.3f, 0.5f}, {0.2f, 1.1f, -0.7f}, {-0.4f, 0.6f, 0.9f}, {3, -2, 1});
  Matrix rotated = m;
  rotate_matrix(rotated, 0, 0, 0);
  // The comparison is exact, so a turn by zero may not change an element even by rounding.
  EXPECT_EQ(m, rotated);
}

// The middle angle stays within pi / 2 of zero in these cases. Beyond that, another set of three
// angles describes the same rotation, and the angles given back could differ from those put in.
TEST(MatrixAngles, GivesBackTheAnglesOfBothOrders) {
  struct Angles {
    double a, b, c;
  } cases[] = {{0.3, -0.5, 1.2}, {1.2, 0.4, -0.9}, {-1.4, -1.1, 0.1}, {0, 0, 0}};
  for (const Angles& angles : cases) {
    Matrix xyz = identity();
    rotate_matrix(xyz, angles.a, angles.b, angles.c);
    // Rz(c) x Ry(b) x Rx(a), one factor at a time.
    Matrix zyx = identity();
    // Each call puts its turn after those already in the matrix, so the separate calls turn about
    // Z, then Y, then X, which a single call cannot do.
    rotate_matrix(zyx, 0, 0, angles.c);
    rotate_matrix(zyx, 0, angles.b, 0);
    rotate_matrix(zyx, angles.a, 0, 0);
    for (bool xyz_order : {true, false}) {
      // 9 is none of the expected angles, so an output left unset fails the check.
      double a = 9, b = 9, c = 9;
      matrix_angles(xyz_order ? xyz : zyx, a, b, c, xyz_order);
      EXPECT_NEAR(angles.a, a, 1e-5) << xyz_order;
      EXPECT_NEAR(angles.b, b, 1e-5) << xyz_order;
      EXPECT_NEAR(angles.c, c, 1e-5) << xyz_order;
    }
  }
}

// A system turned 90 degrees about Z and moved by (1, 2, 3), row by row.
const Matrix turned = affine({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3});

// The file holds one column per line: line i gives coordinate i.
const std::string turned_axis_text =
    "  1\n"
    "  0.000000  -1.000000  0.000000  1.000000\n"
    "  1.000000  0.000000  0.000000  2.000000\n"
    "  0.000000  0.000000  1.000000  3.000000\n"
    "  0.000000  0.000000  0.000000  1.000000\n"
    "  1.000000  0.000000  0.000000  0.000000\n"
    "  0.000000  1.000000  0.000000  0.000000\n"
    "  0.000000  0.000000  1.000000  0.000000\n"
    "  0.000000  0.000000  0.000000  1.000000\n";

// These values are exact in binary and within six decimals, so reading them back can be compared
// without a tolerance.
const std::string pairs_text =
    "  0.500000  -2.000000\n  10.000000  20.000000\n  -0.125000  3.250000\n";

class AxisFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment belongs to the whole process. Setting both variables before each test keeps
    // a value changed by one test from reaching the next.
    setenv("ZMTZONE", zone_.path().c_str(), 1);
    setenv("ZMTDATA", "data", 1);
    // The directory has to exist before a named file is written, because writing into an absent
    // one ends with -26.
    testkit::make_dirs(zone_ / "data");
  }
  testkit::ScratchDir zone_;
};

TEST_F(AxisFiles, WritesOneColumnPerLine) {
  ASSERT_EQ(0, write_axis_file(zone_ / "turned.ref", turned, identity()));
  EXPECT_EQ(turned_axis_text, testkit::read_file(zone_ / "turned.ref"));
  ASSERT_EQ(0, write_axis_file(zone_ / "plain.ref", identity(), identity()));
  // The first line is 0 when both matrices are the identity, and 1 for the turned system above.
  EXPECT_EQ("  0\n", testkit::read_file(zone_ / "plain.ref").substr(0, 4));

  View view{turned, identity(), {0.5f, -2, 10, 20, -0.125f, 3.25f}};
  ASSERT_EQ(0, write_view_file(zone_ / "top.trn", view));
  EXPECT_EQ(turned_axis_text + pairs_text, testkit::read_file(zone_ / "top.trn"));
  EXPECT_EQ(-26, write_view_file(zone_ / "absent/top.trn", view));
  EXPECT_EQ(-26, write_axis_file(zone_ / "absent/top.ref", turned, turned));
}

TEST_F(AxisFiles, ReadsWhatTheFileSays) {
  // Other spacing, CR LF ends and a final line without its end.
  std::string text = turned_axis_text + pairs_text;
  std::string loose;
  for (char c : text)
    loose += c == '\n' ? std::string("\r\n") : c == ' ' ? std::string("\t ") : std::string(1, c);
  // Two characters go, the line feed and the carriage return before it; removing one would leave a
  // lone carriage return at the end.
  loose.pop_back();
  loose.pop_back();
  testkit::write_file(zone_ / "loose.trn", loose);
  View view;
  ASSERT_EQ(0, read_view_file(zone_ / "loose.trn", view));
  EXPECT_EQ(turned, view.to_reference);
  EXPECT_EQ(identity(), view.from_reference);
  EXPECT_EQ((std::array<float, 6>{0.5f, -2, 10, 20, -0.125f, 3.25f}), view.pairs);

  testkit::write_file(zone_ / "turned.ref", turned_axis_text);
  Matrix to, from;
  ASSERT_EQ(0, read_axis_file(zone_ / "turned.ref", to, from));
  EXPECT_EQ(turned, to);
  EXPECT_EQ(identity(), from);
}

TEST_F(AxisFiles, MissingAndMalformedFiles) {
  struct Case {
    std::string name, text;
    int code;
  } cases[] = {
      {"short.trn", turned_axis_text + "  0.5  1\n  2  3\n  4\n",
       -25},  // eleventh line: one number
      {"nine.trn", turned_axis_text, -25},
      {"older.ref", "  0\n  1 0 0\n  0 1 0\n  0 0 1\n  1 0 0\n  0 1 0\n  0 0 1\n", -25},
      {"word.ref", "  1\n  1 0 zero 0\n", -25},
  };
  for (const Case& c : cases) {
    testkit::write_file(zone_ / c.name, c.text);
    View view;
    // 77 and the turned matrices mark the outputs, so a reader that stored values before finding
    // the error would be noticed.
    view.pairs[0] = 77;
    Matrix to = turned, from = turned;
    const bool is_view = c.name.ends_with(".trn");
    EXPECT_EQ(c.code, is_view ? read_view_file(zone_ / c.name, view)
                              : read_axis_file(zone_ / c.name, to, from))
        << c.name;
    EXPECT_EQ(77, view.pairs[0]) << c.name;  // nothing is given back from a bad file
    EXPECT_EQ(turned, to) << c.name;
  }
  View view;
  Matrix to, from;
  // A file that is not there gives -21, apart from the -25 of one that is there but cannot be read
  // as expected.
  EXPECT_EQ(-21, read_view_file(zone_ / "none.trn", view));
  EXPECT_EQ(-21, read_axis_file(zone_ / "none.ref", to, from));
}

TEST_F(AxisFiles, ViewsByNameLiveInTheZoneData) {
  View view{turned, identity(), {1, 2, 3, 4, 5, 6}};
  ASSERT_EQ(0, write_view("front", view));
  EXPECT_EQ(turned_axis_text + "  1.000000  2.000000\n  3.000000  4.000000\n  5.000000  6.000000\n",
            testkit::read_file(zone_ / "data/front.trn"));
  View back;
  ASSERT_EQ(0, read_view("front", back));
  EXPECT_EQ(view.pairs, back.pairs);
  EXPECT_EQ(-21, read_view("side", back));
}

TEST_F(AxisFiles, AxisSystemsByNameLiveInTheDataDirectory) {
  // The fixture's relative value is replaced by the full path, so the named axis file is looked
  // for directly in that directory.
  setenv("ZMTDATA", (zone_ / "data").c_str(), 1);
  ASSERT_EQ(0, write_axis("turned", turned, identity()));
  EXPECT_EQ(turned_axis_text, testkit::read_file(zone_ / "data/turned.ref"));
  Matrix to, from;
  ASSERT_EQ(0, read_axis("turned", to, from));
  EXPECT_EQ(turned, to);
}

TEST_F(AxisFiles, ANameTooLongForThePathTouchesNoFile) {
  View view{turned, identity(), {}};
  const std::string name(120, 'v');
  EXPECT_EQ(-42, write_view(name, view));
  EXPECT_EQ(-42, read_view(name, view));
  // The name would be relative to the current directory, so both checks look there for a file made
  // from it, with and without the ending.
  EXPECT_FALSE(testkit::file_exists(name));
  EXPECT_FALSE(testkit::file_exists(name + ".trn"));
}

}  // namespace
}  // namespace zmt::sys
