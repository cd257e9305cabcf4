// The squared plan distance of an end to a contour segment, and the search
// over the contours.
#include <gtest/gtest.h>

#include "utilities/freeends/freeends.h"

namespace zmt::util {
namespace {

TEST(SegmentDistance, BoxTestShortSegmentsAndClampedFeet) {
  const air::Point a{0, 0, 0}, b{10, 0, 0}, c{10.05f, 0, 0};
  struct Case {
    air::Point a, b, p;
    float expected;
  } cases[] = {
      {a, b, {5, 0.5f, 99}, 0.25f},    // foot inside, z ignored
      {a, b, {-0.6f, 0.8f, 0}, 1.0f},  // before A: distance to A
      {a, b, {10.6f, 0.8f, 0}, 1.0f},  // beyond B: distance to B
      {a, b, {-1.5f, 0, 0}, 999.0f},   // outside the box widened by 1
      {a, b, {5, 1.01f, 0}, 999.0f},
      {b, c, {9.95f, 0, 0}, 0.1f * 0.1f},  // shorter than 0.1: measured to the second end
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(segment_distance2(k.a, k.b, k.p), k.expected, 1e-5f) << k.p.x << " " << k.p.y;
  }
}

TEST(EndsNearContours, StrictComparisonOverEveryContour) {
  Contours contours;
  contours.points = {{0, 0, 0}, {10, 0, 0}, {50, 50, 0}, {20, 0, 0}, {20, 10, 0}};
  contours.ends = {0, 2, 3, 5};  // the middle contour has one point and no segment
  struct Case {
    air::Point first, last;
    int first_on, last_on;
  } cases[] = {
      {{5, 0.09f, 0}, {20.05f, 5, 0}, 1, 1},
      {{5, 0.1f, 0}, {50, 50, 0}, 0, 0},
      {{0, 0, 0}, {20, 10, 0}, 1, 1},
  };
  for (const Case& k : cases) {
    int first_on = -1, last_on = -1;
    ends_near_contours(k.first, k.last, contours, 0.01f, first_on, last_on);
    EXPECT_EQ(first_on, k.first_on) << k.first.y;
    EXPECT_EQ(last_on, k.last_on) << k.last.x;
  }
}

}  // namespace
}  // namespace zmt::util
