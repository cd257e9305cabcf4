/*
 * Checks the axis-system library against small files and hand-computed coordinates. Each test
 * starts from a reset library, writes its definition files into a scratch directory, defines
 * numbered systems from them and then converts points or vectors to CALCUL and back. A conversion
 * passes from the numbered system to the reference and on to CALCUL, so it can succeed only after
 * CALCUL is defined, while the other systems may be defined before or after it. The library keeps
 * its systems between calls, so the order of definitions inside a test matters.
 */
#include "system/reperes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using testkit::ScratchDir;

// Axis-system file text: the flag line, then each matrix as its lines, one
// output coordinate (a b c d: a x + b y + c z + d) per line.
std::string axis_file(const std::vector<std::string>& to_lines,
                      const std::vector<std::string>& from_lines, const std::string& end = "\n") {
  // The chosen line end closes the flag line as well as the matrix lines, so passing CR LF gives a
  // file with that ending throughout.
  std::string text = "  1" + end;
  for (const auto& line : to_lines) text += "  " + line + end;
  for (const auto& line : from_lines) text += "  " + line + end;
  return text;
}

// The identity is its own inverse, so this one list can stand for both matrices of a file.
const std::vector<std::string> identity_lines = {"1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0 0 1"};

// System 4: turned 90 degrees about Z and moved by (1, 2, 3):
// reference = (-y + 1, x + 2, z + 3); the way back (y - 2, -x + 1, z - 3).
const std::vector<std::string> turned_to = {"0 -1 0 1", "1 0 0 2", "0 0 1 3", "0 0 0 1"};
// Must undo turned_to exactly. Point (1, 0, 0) goes to reference (1, 3, 3), and these lines bring
// it back: 3 - 2 = 1, -1 + 1 = 0, 3 - 3 = 0.
const std::vector<std::string> turned_from = {"0 1 0 -2", "-1 0 0 1", "0 0 1 -3", "0 0 0 1"};

// CALCUL: its origin at reference height 10: calcul = (x, y, z - 10).
const std::vector<std::string> raised_to = {"1 0 0 0", "0 1 0 0", "0 0 1 10", "0 0 0 1"};
// The sign is opposite to raised_to: the CALCUL origin lies at reference z 10, so reference z 12
// becomes 2 before any scale is applied.
const std::vector<std::string> raised_from = {"1 0 0 0", "0 1 0 0", "0 0 1 -10", "0 0 0 1"};

// A tool view file: the axis-system lines and two window lines after them.
std::string tool_view(const std::vector<std::string>& to_lines,
                      const std::vector<std::string>& from_lines) {
  // The window lines follow both matrices, so a definition that succeeds from this text shows that
  // the extra lines do not disturb the reading.
  return axis_file(to_lines, from_lines) + "  0.000000  100.000000\n  0.000000  50.000000\n";
}

// Allows 1e-4 for float rounding. Tests that must prove a point was not touched at all compare
// with EXPECT_EQ instead.
void expect_point(const Point3& expected, const Point3& actual, const std::string& what) {
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(expected[j], actual[j], 1e-4f) << what << " coordinate " << j;
}

// Gives each test its own directory and an empty set of systems.
class AxisSystems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone points at this test's own directory before the reset, so a transfo.dat written by
    // another test cannot be picked up.
    setenv("ZMTZONE", zone_.path().c_str(), 1);
    setenv("ZMTDATA", "data", 1);
    // Systems outlive a test inside the library. Without the reset, a CALCUL defined by an earlier
    // test would let conversions succeed where a test expects them to fail.
    reset_axis_systems();
  }

  // Returns the full path, so the call can stand directly as the file argument of a definition.
  // Writing the same name again replaces the text.
  std::string write(const std::string& name, const std::string& text) {
    testkit::write_file(zone_ / name, text);
    return zone_ / name;
  }

  // ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the calling
  // test goes on and fails at its own conversions.
  void define_calcul(const std::string& text, double scale = 1.0) {
    ASSERT_EQ(0, define_axis_system_scaled(calcul_system, scale, write("outil12.mul", text)));
  }

  ScratchDir zone_;
};

TEST_F(AxisSystems, NothingConvertsWhileCalculIsUndefined) {
  // System 4 has valid matrices of its own, yet its conversions must fail too, because the second
  // half of the path, reference to CALCUL, does not exist yet.
  ASSERT_EQ(0, define_axis_system(4, write("turned.ref", axis_file(turned_to, turned_from))));
  for (int n : {1, 2, 4}) {
    Point3 p{1, 2, 3};
    EXPECT_EQ(-1, point_to_calcul(n, p)) << n;
    EXPECT_EQ(-1, point_from_calcul(n, p)) << n;
    EXPECT_EQ(-1, vector_to_calcul(n, p)) << n;
    EXPECT_EQ(-1, vector_from_calcul(n, p)) << n;
    std::vector<Point3> many{{1, 2, 3}};
    EXPECT_EQ(-1, points_to_calcul(n, many)) << n;
    EXPECT_EQ(-1, vectors_from_calcul(n, many)) << n;
    // A refused conversion must leave its argument bit for bit as it was, for the single point and
    // for the array.
    EXPECT_EQ((Point3{1, 2, 3}), p);
    EXPECT_EQ((Point3{1, 2, 3}), many[0]);
    // Starts as all zeros, so finding the identity afterwards proves that the failing call itself
    // wrote it.
    Matrix m{};
    EXPECT_EQ(-1, get_to_calcul_matrix(n, m));
    Matrix identity;
    identity_matrix(identity);
    EXPECT_EQ(identity, m);
  }
}

TEST_F(AxisSystems, ConvertsThroughTheReferenceSystemInOrder) {
  // System 4 is defined before CALCUL: it gets its CALCUL matrices when
  // CALCUL is defined. Scale 2: calcul = 2 * (x, y, z - 10).
  ASSERT_EQ(0, define_axis_system(4, write("turned.ref", axis_file(turned_to, turned_from))));
  // For system 4, point (1, 0, 0) becomes reference (1, 3, 3), then (1, 3, -7) after the raise,
  // and (2, 6, -14) after the scale.
  define_calcul(tool_view(raised_to, raised_from), 2.0);
  struct Case {
    int system;
    Point3 point, calcul;  // calcul worked out by hand from the comments above
  } cases[] = {
      {1, {1, 0, 0}, {2, 0, -20}}, {1, {0.5f, -1, 12}, {1, -2, 4}},
      {4, {1, 0, 0}, {2, 6, -14}},  // reference (1, 3, 3)
      {4, {0, 1, 5}, {0, 4, -4}},   // reference (0, 2, 8)
      {3, {7, 8, 9}, {7, 8, 9}},
  };
  // Each point goes there and back through the same variable, so the return trip starts from the
  // computed value. System 3 is CALCUL itself: its point stays as it is, without the scale being
  // applied again.
  for (const Case& c : cases) {
    const std::string what = "system " + std::to_string(c.system);
    Point3 p = c.point;
    ASSERT_EQ(0, point_to_calcul(c.system, p)) << what;
    expect_point(c.calcul, p, what + " to CALCUL");
    ASSERT_EQ(0, point_from_calcul(c.system, p)) << what;
    expect_point(c.point, p, what + " back");
  }
  // A vector turns and scales but does not move.
  Point3 v{1, 0, 0};
  // (1, 0, 0) turns to (0, 1, 0) and doubles to (0, 2, 0). Neither the shift (1, 2, 3) of system 4
  // nor the raise by 10 may enter.
  ASSERT_EQ(0, vector_to_calcul(4, v));
  expect_point({0, 2, 0}, v, "vector");
  ASSERT_EQ(0, vector_from_calcul(4, v));
  expect_point({1, 0, 0}, v, "vector back");
}

TEST_F(AxisSystems, ScaleTwoHalvesCalculPointsInTheReferenceSystem) {
  define_calcul(tool_view(identity_lines, identity_lines), 2.0);
  Point3 p{2, 0, 0};
  // The way out of CALCUL divides by the scale, so x goes from 2 to 1.
  ASSERT_EQ(0, point_from_calcul(cad_system, p));
  expect_point({1, 0, 0}, p, "CALCUL to CAD");
  float x, y, z;
  // With identity matrices only the scale is left: forward multiplies by 2, and backward halves
  // (4, 2, -6) to (2, 1, -3).
  EXPECT_EQ(0, repere_forward(1, 0, 0, x, y, z));
  expect_point({2, 0, 0}, {x, y, z}, "repere_forward");
  EXPECT_EQ(0, repere_backward(4, 2, -6, x, y, z));
  expect_point({2, 1, -3}, {x, y, z}, "repere_backward");
  // A scale of zero would leave no way back, since leaving CALCUL divides by it. Negative scales
  // are refused as well.
  EXPECT_EQ(-1, scale_axis_system(calcul_system - 1, 0.0));
  EXPECT_EQ(-1, scale_axis_system(calcul_system - 1, -2.0));
}

TEST_F(AxisSystems, ABadScaleChangesNoSystem) {
  // Refused before the file is read: CALCUL stays undefined, or keeps the
  // definition it had, and no conversion claims success with stale matrices.
  const std::string mul = write("outil12.mul", tool_view(raised_to, raised_from));
  // NaN needs its own case because each ordered comparison with it is false, so a plain test for k
  // <= 0 would let it through. HUGE_VAL stands for infinity, which such a test would also accept.
  const double bad_scales[] = {0.0, -2.0, std::nan(""), HUGE_VAL};
  for (double k : bad_scales) {
    EXPECT_EQ(-1, define_axis_system_scaled(calcul_system, k, mul)) << k;
    Point3 p{1, 2, 30};
    EXPECT_EQ(-1, point_to_calcul(cad_system, p)) << k;
    EXPECT_EQ((Point3{1, 2, 30}), p) << k;
  }
  // The same file is accepted once the scale is good, which shows that the refusals above came
  // from the scale alone.
  ASSERT_EQ(0, define_axis_system_scaled(calcul_system, 2.0, mul));
  for (double k : bad_scales) {
    EXPECT_EQ(-1, define_axis_system_scaled(calcul_system, k, mul)) << k;
    // A system can be defined by the name of another instead of a file. Redefining 4 after each
    // refusal derives it afresh, so a CALCUL left half changed would show up here even if CAD
    // still held its old matrices.
    ASSERT_EQ(0, define_axis_system(4, "CAD"));  // derived from CALCUL as it stands
    for (int n : {cad_system, 4}) {
      Point3 p{1, 2, 30};
      ASSERT_EQ(0, point_to_calcul(n, p)) << k;
      // z goes from 30 to 20 by the raise and to 40 by the scale of 2.
      expect_point({2, 4, 40}, p, "still scaled by 2");
    }
  }
}

TEST_F(AxisSystems, SeparatorPointsAreNeverConverted) {
  define_calcul(tool_view(raised_to, raised_from));  // calcul z = z - 10
  // One point: X above 90000 is a separator; an array: 90000 or more.
  Point3 at_limit{90000, 0, 20};
  // Exactly 90000 is still an ordinary point here, so z drops from 20 to 10.
  ASSERT_EQ(0, point_to_calcul(cad_system, at_limit));
  EXPECT_EQ((Point3{90000, 0, 10}), at_limit);
  // Floats near 90000 lie about 0.008 apart, so this literal really is stored above the limit.
  Point3 above{90000.01f, 0, 20};
  ASSERT_EQ(0, point_to_calcul(cad_system, above));
  EXPECT_EQ((Point3{90000.01f, 0, 20}), above);

  // Here the point at 90000 keeps z 20, unlike in the single conversion. The last point shows that
  // conversion goes on after separators.
  std::vector<Point3> many{{89999, 0, 20}, {90000, 0, 20}, {95000, 0, 20}, {1, 2, 30}};
  ASSERT_EQ(0, points_to_calcul(cad_system, many));
  std::vector<Point3> expected{{89999, 0, 10}, {90000, 0, 20}, {95000, 0, 20}, {1, 2, 20}};
  EXPECT_EQ(expected, many);
}

TEST_F(AxisSystems, IdentityConversionLeavesPointsUntouched) {
  define_calcul(tool_view(identity_lines, identity_lines));
  std::vector<Point3> many{{1.5f, -2, 3}, {90000, 1, 1}};
  const std::vector<Point3> before = many;
  EXPECT_EQ(0, points_to_calcul(cad_system, many));
  // Compared exactly: an identity conversion may not even introduce rounding.
  EXPECT_EQ(before, many);
}

TEST_F(AxisSystems, OlderFormOfThreeValuesPerLine) {
  // Turned 90 degrees about Z, no translation, CR LF line ends.
  std::string old_form =
      axis_file({"0 -1 0", "1 0 0", "0 0 1"}, {"0 1 0", "-1 0 0", "0 0 1"}, "\r\n");
  // Each matrix has three lines of three values, so the reader must recognise the form from the
  // line contents and supply the zero translation itself.
  ASSERT_EQ(0, define_axis_system(5, write("old.ref", old_form)));
  define_calcul(tool_view(identity_lines, identity_lines));
  Point3 p{1, 0, 4};
  // x becomes -y = 0 and y becomes x = 1, while z stays 4.
  ASSERT_EQ(0, point_to_calcul(5, p));
  expect_point({0, 1, 4}, p, "older form");
}

TEST_F(AxisSystems, DamagedFilesFailWithAReadError) {
  struct Case {
    std::string name, text;
  } cases[] = {
      // Line 6 has three numbers, so not the full form; line 7 two, so not the older one.
      {"bad.ref",
       "  1\n  1 0 0 0\n  0 1 0 0\n  0 0 1 0\n  0 0 0 1\n  1 0 0\n  0 1\n  0 0 1 0\n  0 0 0 1\n"},
      {"short.ref", "  1\n  1 0 0 0\n  0 1 0 0\n"},
      {"empty.ref", ""},
      {"text.ref", "  1\n  one two three four\n"},
      {"long.ref", "  1\n  1 0 0 0" + std::string(130, ' ') + "\n" + std::string(200, '0') + "\n"},
  };
  // Each damaged file must give -1 and exactly one line on standard error naming the full path.
  // The last case has lines far longer than any normal matrix line.
  for (const Case& c : cases) {
    const std::string path = write(c.name, c.text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, define_axis_system(6, path)) << c.name;
    EXPECT_EQ("read error " + path + "\n", testing::internal::GetCapturedStderr()) << c.name;
    Point3 p{1, 2, 3};
    EXPECT_EQ(-1, point_to_calcul(6, p)) << c.name;
  }
  testing::internal::CaptureStderr();
  // A file that does not exist also fails, but silently, unlike one that is present and damaged.
  EXPECT_EQ(-1, define_axis_system(6, zone_ / "missing.ref"));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(AxisSystems, MachineIsTheIdentityWithoutTheZoneFile) {
  define_calcul(tool_view(raised_to, raised_from));
  Point3 p{1, 2, 30};
  // Without transfo.dat MACHINE coincides with the reference, so only the raise acts: z 30 becomes
  // 20.
  ASSERT_EQ(0, point_to_calcul(machine_system, p));
  expect_point({1, 2, 20}, p, "MACHINE as CAD");
  // Read once: a file that appears later is not read.
  write("transfo.dat", axis_file({"1 0 0 100", "0 1 0 0", "0 0 1 0", "0 0 0 1"}, identity_lines));
  // Another definition gives the library an occasion to look again. Had it read the new file, x
  // would come out as 101.
  ASSERT_EQ(0, define_axis_system(4, "CAD"));
  p = {1, 2, 30};
  ASSERT_EQ(0, point_to_calcul(machine_system, p));
  expect_point({1, 2, 20}, p, "MACHINE still as CAD");
}

TEST_F(AxisSystems, MachineComesFromTheZoneFile) {
  // MACHINE is 100 along X from the reference.
  write("transfo.dat", axis_file({"1 0 0 100", "0 1 0 0", "0 0 1 0", "0 0 0 1"},
                                 {"1 0 0 -100", "0 1 0 0", "0 0 1 0", "0 0 0 1"}));
  // transfo.dat is already in place at this point. As it is read once, writing it after MACHINE
  // has been set up would have no effect.
  define_calcul(tool_view(identity_lines, identity_lines));
  Point3 p{1, 2, 3};
  ASSERT_EQ(0, point_to_calcul(machine_system, p));
  expect_point({101, 2, 3}, p, "MACHINE to CALCUL");
  // System 7 takes over the matrices of MACHINE by name, so x moves from 1 to 101 for it as well.
  ASSERT_EQ(0, define_axis_system(7, "MACHINE"));
  p = {1, 2, 3};
  ASSERT_EQ(0, point_to_calcul(7, p));
  expect_point({101, 2, 3}, p, "a second system from MACHINE");
}

TEST_F(AxisSystems, MachineComesFromADeepZoneDirectory) {
  // A zone path longer than 128 characters still finds its axis-system file.
  const std::string deep = zone_ / (std::string(100, 'd') + "/" + std::string(100, 'e'));
  testkit::make_dirs(deep);
  testkit::write_file(deep + "/transfo.dat",
                      axis_file({"1 0 0 100", "0 1 0 0", "0 0 1 0", "0 0 0 1"}, identity_lines));
  // Replaces the zone after the reset in SetUp; it takes effect because the zone file is not read
  // before the definition below.
  setenv("ZMTZONE", deep.c_str(), 1);
  define_calcul(tool_view(identity_lines, identity_lines));
  Point3 p{1, 2, 3};
  ASSERT_EQ(0, point_to_calcul(machine_system, p));
  expect_point({101, 2, 3}, p, "MACHINE to CALCUL");
}

TEST_F(AxisSystems, SystemNumbersOutsideOneToEightAreRefused) {
  define_calcul(tool_view(raised_to, raised_from));
  const std::string path = write("turned.ref", axis_file(turned_to, turned_from));
  // 0 and 9 are the nearest numbers outside the range. 257 is 256 + 1, which would pass for system
  // 1 if the number were cut to one byte.
  for (int n : {0, 9, -1, 257}) {
    EXPECT_EQ(-1, define_axis_system(n, path)) << n;
    EXPECT_EQ(-1, define_axis_system_scaled(n, 1.0, path)) << n;
    Matrix m{};
    EXPECT_EQ(-1, set_axis_system_matrices(n, m, m)) << n;
    EXPECT_EQ(-1, get_from_calcul_matrix(n, m)) << n;
    Point3 p{1, 2, 3};
    EXPECT_EQ(-1, point_to_calcul(n, p)) << n;
    EXPECT_EQ((Point3{1, 2, 3}), p);
  }
  // CAD is untouched: only the raise of CALCUL applies.
  Point3 p{1, 2, 3};
  ASSERT_EQ(0, point_to_calcul(cad_system, p));
  expect_point({1, 2, -7}, p, "CAD");
}

TEST_F(AxisSystems, MatricesSetDirectlyAndReadBack) {
  define_calcul(tool_view(raised_to, raised_from));
  // The translation sits in the last four values, so x' = m[0] x + m[4] y + m[8] z + m[12], which
  // gives -y + 1 here.
  Matrix to{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};  // as turned_to, row by row
  Matrix from;
  ASSERT_EQ(0, invert_matrix(to, from));
  ASSERT_EQ(0, set_axis_system_matrices(8, to, from));
  Matrix to_calcul, from_calcul;
  ASSERT_EQ(0, get_to_calcul_matrix(8, to_calcul));
  ASSERT_EQ(0, get_from_calcul_matrix(8, from_calcul));
  Point3 p{1, 0, 0};
  // Input and output are the same variable, so the transform must not overwrite a coordinate it
  // still needs. (1, 0, 0) becomes (1, 3, 3), then z drops by 10 to -7.
  transform_point(p, to_calcul, p);
  expect_point({1, 3, -7}, p, "to CALCUL");
  transform_point(p, from_calcul, p);
  expect_point({1, 0, 0}, p, "back");
}

TEST_F(AxisSystems, ByReferenceDefinitionChoosesAFreeSystem) {
  const std::string path = write("turned.ref", axis_file(turned_to, turned_from));
  // The length 5 is given because the text holds a NUL, where a plain literal would end. Blanks,
  // NUL and tab after the path must all be ignored.
  const std::string padded = path + std::string("   \0\t", 5);
  // The error starts at 99, so the 0 checked below must have been written by the call.
  int number = 4, error = 99;
  EXPECT_EQ(0, wdefine_axis_system(number, padded, error));
  EXPECT_EQ(0, error);
  number = 5;
  ASSERT_EQ(0, wdefine_axis_system(number, path, error));
  // Number 0 asks for a free system, and the chosen one comes back through the argument. With 4
  // and 5 taken, that is 6, then 7 and 8.
  number = 0;
  ASSERT_EQ(0, wdefine_axis_system(number, path, error));
  EXPECT_EQ(6, number);
  for (int n : {7, 8}) {
    number = 0;
    ASSERT_EQ(0, wdefine_axis_system(number, path, error));
    EXPECT_EQ(n, number);
  }
  // Systems 4 to 8 are now all in use, so the request fails although the file is good.
  number = 0;
  EXPECT_EQ(-1, wdefine_axis_system_scaled(number, 2.0f, path, error));
  EXPECT_EQ(-1, error);

  // Number 1 changes nothing and leaves the error alone.
  number = 1;
  error = 42;
  wdefine_axis_system(number, path, error);
  EXPECT_EQ(42, error);
  define_calcul(tool_view(identity_lines, identity_lines));
  Point3 p{1, 2, 3};
  ASSERT_EQ(0, point_to_calcul(cad_system, p));
  EXPECT_EQ((Point3{1, 2, 3}), p);
}

TEST_F(AxisSystems, ByReferenceConversionsCopyThenConvert) {
  ASSERT_EQ(0, define_axis_system(4, write("turned.ref", axis_file(turned_to, turned_from))));
  int number = 3, error = 0;
  // Number 3 is CALCUL, so this gives the same raise and scale of 2 as in the test of conversions
  // through the reference.
  ASSERT_EQ(0, wdefine_axis_system_scaled(
                   number, 2.0f, write("outil1.mul", tool_view(raised_to, raised_from)), error));
  const Point3 input{1, 0, 0};
  Point3 output{};
  EXPECT_EQ(0, wpoint_to_calcul(4, input, output, error));
  expect_point({2, 6, -14}, output, "point");
  EXPECT_EQ((Point3{1, 0, 0}), input);
  EXPECT_EQ(0, wvector_to_calcul(4, input, output, error));
  expect_point({0, 2, 0}, output, "vector");

  const std::vector<Point3> many_in{{1, 0, 0}, {0, 1, 5}, {9, 9, 9}};
  // The value -5 marks elements not yet written. With a count of 2, the third must still hold it.
  std::vector<Point3> many_out(3, Point3{-5, -5, -5});
  EXPECT_EQ(0, wpoints_to_calcul(4, 2, many_in, many_out, error));
  expect_point({2, 6, -14}, many_out[0], "first");
  expect_point({0, 4, -4}, many_out[1], "second");
  EXPECT_EQ((Point3{-5, -5, -5}), many_out[2]);
  // Input and output are the same array here, so converting in place has to work.
  EXPECT_EQ(0, wpoints_from_calcul(4, 2, many_out, many_out, error));
  expect_point({1, 0, 0}, many_out[0], "first back");
  // The arrays hold three points, so -1 and 4 are both outside the valid counts.
  for (int count : {-1, 4}) {
    error = 0;
    EXPECT_EQ(-1, wvectors_to_calcul(4, count, many_in, many_out, error)) << count;
    EXPECT_EQ(-1, error);
  }
  Matrix m;
  // CALCUL is defined but system 5 is not, and that alone is enough for a refusal.
  EXPECT_EQ(-1, wget_to_calcul_matrix(5, m, error));
  EXPECT_EQ(-1, error);
}

}  // namespace
}  // namespace zmt::sys
