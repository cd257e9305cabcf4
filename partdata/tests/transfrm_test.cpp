// Axis texts, rotations, the zone transform and boxes carried into CALCUL.
#include "partdata/transfrm.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "partdata/tests/partdb_kit.h"
#include "system/reperes.h"

namespace zmt::data {
namespace {

using testing_kit::ZoneKit;

// The text as given, the same text after the call, and the angles in degrees.
struct AxisCase {
  const char* text;
  const char* upper;
  Angles angles;
  const char* console;  // the line written, "" for none
};

TEST(AxisText, CodesGiveTheirAnglesAndUnknownTextsAreNamed) {
  // The length of the text counts as well: Y followed by two blanks is known, a single Z is not.
  // Unknown texts are still put into capitals, are quoted on the console with their blanks and
  // give zero angles.
  const AxisCase cases[] = {
      {"z-", "Z-", {180, 0, 0}, ""},
      {"+Z", "+Z", {0, 0, 0}, ""},
      {"Y  ", "Y  ", {90, 0, 0}, ""},
      {"-y", "-Y", {-90, 0, 0}, ""},
      {"x+", "X+", {0, -90, 0}, ""},
      {"-X", "-X", {0, 90, 0}, ""},
      {"Z", "Z", {0, 0, 0}, " convrt: str pas connue \"Z\"\n"},
      {"q+ ", "Q+ ", {0, 0, 0}, " convrt: str pas connue \"Q+ \"\n"},
  };
  for (const AxisCase& c : cases) {
    platform::FixedText text(std::string(c.text).size(), c.text);
    // Starting from 1, 2, 3 shows that an unknown text really sets the angles to 0.
    Angles angles{1, 2, 3};
    testing::internal::CaptureStdout();
    convrt(text, angles);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console) << c.text;
    EXPECT_EQ(text.str(), c.upper);
    EXPECT_EQ(angles, c.angles) << c.text;
  }
}

TEST(Rotation, QuarterTurnHasExactZeroAndInverseUndoesForward) {
  Mat3 m{};
  // The float nearest to a quarter turn has a cosine slightly off 0, yet the diagonal is required
  // to be exactly 0.
  rotfwd({90 * 0.017453292f, 0, 0}, m);
  EXPECT_EQ(m[1][1], 0.0f);
  EXPECT_EQ(m[2][2], 0.0f);
  EXPECT_NEAR(m[1][2], 1.0f, 1e-7);
  EXPECT_NEAR(m[2][1], -1.0f, 1e-7);

  Angles radians{0.5f, -0.7f, 1.1f};
  Mat3 forward{}, inverse{};
  // The forward matrix has to be built first, because rotinv negates the angles it is given.
  rotfwd(radians, forward);
  rotinv(radians, inverse);
  EXPECT_EQ(radians, (Angles{-0.5f, 0.7f, -1.1f}));  // the caller's angles negated
  // The product replaces the first matrix, so forward should now hold the identity.
  mat3mul(forward, inverse);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(forward[i][j], i == j ? 1.0f : 0.0f, 1e-6) << i << j;
  }
}

TEST(ZoneTransform, BuiltFromTextAppliesAsRowVectors) {
  platform::FixedText text(2, "Y+");
  Angles angles{};
  platform::FixedText result(400);
  trntext(text, angles, result);
  ASSERT_TRUE(trnison());
  EXPECT_EQ(result.view().substr(0, 12), " 1 1.0 0.0 0");
  float x, y, z;
  trnfwd(0, 1, 0, x, y, z);  // Rx(90): the Y axis turns into Z
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  EXPECT_NEAR(z, 1, 1e-6);
  // The outputs are the same variables as the inputs, so this also checks that a point can be
  // transformed in place.
  trninv(x, y, z, x, y, z);
  EXPECT_NEAR(y, 1, 1e-6);

  // A blank text with zero angles switches the transform off; the result is then a lone 0 and
  // points pass unchanged.
  platform::FixedText none(1, " ");
  Angles zero{0, 0, 0};
  trntext(none, zero, result);
  EXPECT_FALSE(trnison());
  EXPECT_EQ(result.trimmed(), " 0");
  trnfwd(4, 5, 6, x, y, z);
  EXPECT_EQ(z, 6);
}

TEST(ZoneTransform, LoadedOnlyWithFlagOne) {
  struct Case {
    const char* content;  // null: no file
    int result;
    bool on;
  };
  // The result alone does not tell whether the transform is on: a flag of 2 also returns 0 but
  // leaves it off. A file that breaks off after the first row gives -1.
  const Case cases[] = {
      {nullptr, 3, false},
      {"2\n1 0 0\n0 1 0\n0 0 1\n", 0, false},
      {"1\n0 1 0\n-1 0 0\n0 0 1\n0 -1 0\n1 0 0\n0 0 1\n", 0, true},
      {"1\n0 1 0\n", -1, false},
  };
  for (const Case& c : cases) {
    ZoneKit zone;
    if (c.content != nullptr) testkit::write_file(zone.file("transfrm.dat"), c.content);
    EXPECT_EQ(loadtrn(), c.result);
    EXPECT_EQ(trnison(), c.on);
    float x, y, z;
    trnfwd(1, 2, 3, x, y, z);
    // With the transform on, x = 1 * 0 + 2 * -1 + 3 * 0 = -2 and y = 1 * 1 = 1.
    EXPECT_EQ(x, c.on ? -2.0f : 1.0f);  // row (1 2 3) times the rows above
    EXPECT_EQ(y, c.on ? 1.0f : 2.0f);
    // The transform is shared state and would otherwise carry over into the next case.
    trnoff();
  }
}

TEST(FrameBox, FiveCornersWithoutTiltAndEightWithIt) {
  ZoneKit zone;
  const sys::Box box{0, 10, 0, 20, 0, 30};
  sys::Box result{};
  framebox(box, result, 1);  // CALCUL not defined: points stay as they are
  EXPECT_EQ(result, box);

  const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
  sys::Matrix to{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
  // A turn by 45 degrees about x, so its inverse is the transpose.
  sys::Matrix from{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  sys::reset_axis_systems();
  ASSERT_EQ(sys::set_axis_system_matrices(3, to, from), 0);
  framebox(box, result, 1);
  // The oracle: every corner through the axis layer.
  sys::Box expected{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
  // The expected box starts inside out, so the first corner sets all six bounds and the other
  // seven can only widen it.
  for (float x : {box[0], box[1]}) {
    for (float y : {box[2], box[3]}) {
      for (float z : {box[4], box[5]}) {
        sys::Point3 p{x, y, z};
        sys::point_to_calcul(1, p);
        boxgrow(p[0], p[1], p[2], expected);
      }
    }
  }
  EXPECT_EQ(result, expected);
  // The corner (ymax, zmax) reaches 50 sin 45 in one direction.
  EXPECT_NEAR(std::max(result[3], result[5]), 35.3553f, 1e-3);
}

}  // namespace
}  // namespace zmt::data
