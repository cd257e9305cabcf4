// Checks on linked contours shared by the linking tests.
#pragma once

#include <gtest/gtest.h>

#include "levellinker/ranger.h"

namespace zmt::ll::test {

// Every curve starts where the previous one ends.
inline void expect_continuous(const Contour& k, float tolerance = 1e-4f) {
  for (int i = 1; i < k.count(); ++i) {
    const Point2 end = last_point(k.items()[i - 1]);
    const Point2 start = first_point(k.items()[i]);
    EXPECT_NEAR(end.x, start.x, tolerance) << "curve " << i;
    EXPECT_NEAR(end.y, start.y, tolerance) << "curve " << i;
  }
}

inline void expect_point(Point2 got, Point2 want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

}  // namespace zmt::ll::test
