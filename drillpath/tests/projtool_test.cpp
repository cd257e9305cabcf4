// The tool side of the projection kernel against values worked by hand: the
// tool sizes, the direction table, the profile heights of a ball and a bull
// nose, and the move of a part point to the tool's reference point.
#include "drillpath/projtool.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace zmt::drill {
namespace {

TEST(ToolSizes, ChordsAndReachOfBallBullAndNegativeOffset) {
  const struct {
    float c, f, h;
    ToolSizes expected;
  } cases[] = {
      // R1 = 5.015, t = 5.01: chord 2 sqrt(0.005 x 10.025).
      {5, 0, 0, {0.447772f, 4.47772f, 0.111943f, 5.015f, 5.012f}},
      // A flat radius: reach height is s itself.
      {2, 3, 0, {0.283725f, 2.83725f, 0.0709313f, 2.015f, 2.0f}},
      // h + f + c below 1.5: t = s + 0.012.
      {0.5f, 0, 0, {0.111014f, 1.11014f, 0.0277535f, 0.515f, 0.512f}},
      // s = -1: the root of a negative value is 0, the reach lengths positive.
      {2, 0, -3, {0.0f, 0.0f, 0.0f, 0.985f, 0.988f}},
  };
  for (const auto& k : cases) {
    const ToolSizes s = tool_sizes(k.c, k.f, k.h);
    EXPECT_NEAR(s.chord, k.expected.chord, 2e-5) << k.c << " " << k.f << " " << k.h;
    EXPECT_NEAR(s.ten_chords, k.expected.ten_chords, 2e-4);
    EXPECT_NEAR(s.quarter_chord, k.expected.quarter_chord, 1e-5);
    EXPECT_NEAR(s.reach_radius, k.expected.reach_radius, 1e-6);
    EXPECT_NEAR(s.reach_height, k.expected.reach_height, 1e-6);
  }
}

float degrees_of(const Direction& d) {
  return std::atan2(std::fabs(d.sine), d.cosine) * 180.0f / 3.14159265f;
}

TEST(AngleTable, RunsOfABullNoseAndABallEnd) {
  // c = 2, f = 3: x = 4.995 / 5, a = 2 acos(0.999) = 5.1251 degrees.
  const float a = 2.0f * std::acos(0.999f) * 180.0f / 3.14159265f;
  const std::vector<Direction> bull = angle_table(a, 3.0f);
  ASSERT_EQ(bull.size(), 51u);  // 17 + 4 + 8 + 4 + 17 and (0, -1)
  const struct {
    int index;
    float degrees;
  } starts[] = {{0, 0.0f},
                {16, 16 * a},
                {17, 87.0f},
                {20, 87.0f + 0.3f * a},
                {21, 89.0f},
                {28, 89.0f + 0.35f * a},
                {29, 91.0f},
                {33, 93.0f},
                {49, 93.0f + 16 * a},
                {50, 180.0f}};
  for (const auto& s : starts) EXPECT_NEAR(degrees_of(bull[s.index]), s.degrees, 1e-3) << s.index;
  EXPECT_EQ(bull.back().sine, 0.0f);
  EXPECT_EQ(bull.back().cosine, -1.0f);

  const std::vector<Direction> ball = angle_table(a, 0.0f);
  ASSERT_EQ(ball.size(), 37u);  // 0 .. 35a = 179.4, then 180
  EXPECT_NEAR(degrees_of(ball[35]), 35 * a, 1e-3);
  // A step that reaches 180 exactly needs no closing pair.
  const std::vector<Direction> even = angle_table(10.0f, 0.0f);
  ASSERT_EQ(even.size(), 19u);
  EXPECT_NEAR(degrees_of(even.back()), 180.0f, 1e-3);
}

TEST(AngleTable, NeverHoldsMoreThanItsRoom) {
  for (float a : {0.01f, 0.0f, -1.0f, NAN}) {
    for (float f : {0.0f, 3.0f}) {
      const std::vector<Direction> table = angle_table(a, f);
      EXPECT_LE(table.size(), static_cast<std::size_t>(direction_capacity)) << a << " " << f;
    }
  }
}

TEST(ProfileHeights, BallAndBullNoseProfiles) {
  // A ball of reach radius 5.015: sqrt(rc^2 - (r - 0.002)^2) - 0.014.
  const ProfileHeights ball = profile_heights(5.015f, 0.0f, 0.0f);
  ASSERT_EQ(ball.heights.size(), static_cast<std::size_t>(profile_table_size));
  EXPECT_NEAR(ball.scale, 250000.0f / (2.0f * 8.015f * 8.015f), 1e-3);
  const struct {
    float r, height;
  } ball_cases[] = {{0.0f, 5.015f - 0.014f}, {3.0f, 4.006226f}, {4.5f, 2.203706f}};
  for (const auto& k : ball_cases) EXPECT_NEAR(ball.at(k.r * k.r), k.height, 2e-3) << k.r;
  const int rim = static_cast<int>(std::trunc(ball.scale * 5.015f * 5.015f));
  EXPECT_EQ(ball.heights[static_cast<std::size_t>(rim)], 0.0f);
  EXPECT_EQ(ball.at(5.1f * 5.1f), no_height);
  EXPECT_EQ(ball.at(1e9f), no_height);
  for (int i = 1; i < rim; ++i)
    ASSERT_LE(ball.heights[static_cast<std::size_t>(i)],
              ball.heights[static_cast<std::size_t>(i - 1)]);

  // A bull nose f = 3, corner reach 2.015: flat inside f, the corner beyond.
  const ProfileHeights bull = profile_heights(2.015f, 3.0f, 0.0f);
  const struct {
    float r, height;
  } bull_cases[] = {{0.0f, 2.0f}, {2.9f, 2.0f}, {4.0f, 1.735492f}, {4.9f, 0.661625f}};
  for (const auto& k : bull_cases) EXPECT_NEAR(bull.at(k.r * k.r), k.height, 3e-3) << k.r;
  EXPECT_EQ(bull.at(5.02f * 5.02f), no_height);
}

struct OffsetCase {
  const char* what;
  float x, y, z, nx, ny, nz, c, f, offset;
  float ex, ey, ez;
};

TEST(OffsetPoint, ReferencePointOfTheTouchingTool) {
  // CALCUL is not defined: the conversions leave points and normals as they are.
  const OffsetCase cases[] = {
      {"normal up", 1, 2, 3, 0, 0, 1, 2, 0, 0, 1, 2, 5},
      {"normal down is turned up", 1, 2, 3, 0, 0, -1, 2, 0, 0, 1, 2, 5},
      {"offset and flat radius", 1, 2, 3, 0.6f, 0, 0.8f, 2, 3, 0.5f, 5.5f, 2, 5},
      {"downward slope with flat radius", 1, 2, 3, 0.6f, 0, -0.8f, 2, 3, 0, -3.2f, 2, 4.6f},
      {"upright wall is not moved", 1, 2, 3, 1, 0, 0, 2, 3, 0, 1, 2, 3},
      {"nearly upright wall turned to +X", 1, 2, 3, -0.9999f, 0, 0.0005f, 1, 2, 0, 3.9999f, 2,
       3.0005f},
      {"nearly upright unit-long normal", 1, 2, 3, 1, 0, 0.0005f, 1, 2, 0, 1, 2, 3},
      {"no horizontal move for a steep normal", 1, 2, 3, 0.002f, 0, 1, 1, 2, 0, 1.002f, 2, 4},
      {"separator x", 99999, 2, 3, 0, 0, 1, 2, 3, 0, 99999, 2, 3},
      {"missing z", 1, 2, 90001, 0, 0, 1, 2, 3, 0, 1, 2, 90001},
  };
  for (const OffsetCase& k : cases) {
    float x = k.x, y = k.y, z = k.z, nx = k.nx, ny = k.ny, nz = k.nz;
    offset_point(1.0f, x, y, z, nx, ny, nz, k.c, k.f, k.offset);
    EXPECT_NEAR(x, k.ex, 1e-4) << k.what;
    EXPECT_NEAR(y, k.ey, 1e-4) << k.what;
    EXPECT_NEAR(z, k.ez, 1e-4) << k.what;
    EXPECT_GE(nz, 0.0f) << k.what;
  }
}

}  // namespace
}  // namespace zmt::drill
