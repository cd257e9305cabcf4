#include <gtest/gtest.h>

#include <vector>

#include "levellinker/ranger.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::curve_of;
using test::square;

std::vector<int> order(Niveau& level, float lateral_step) {
  int n = -1;
  std::vector<int> tilot;
  EXPECT_EQ(order_contours(level, n, tilot, lateral_step), 0);
  EXPECT_EQ(n, static_cast<int>(tilot.size()));
  return tilot;
}

// An open special contour: one line ending at `end`.
Contour special_ending_at(Point2 end, int status = -1) {
  Contour k;
  k.append(curve_of({{end.x - 1, end.y - 50}, end}));
  k.set_status(status);
  k.set_tolerance(0.01f);
  return k;
}

TEST(OrderContours, NestedSquaresFormOneChain) {
  Niveau level = test::level_of({square(0, 0, 20), square(0, 0, 15), square(0, 0, 10)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(level.at(0)->tolerance(), -0.01f);
  EXPECT_EQ(level.at(1)->tolerance(), -0.01f);
  EXPECT_EQ(level.at(2)->tolerance(), kChainEnd);
}

TEST(OrderContours, TheLastContourGoesOnToAnEarlierOneNestedInIt) {
  // Listed outer, inner, middle: from the middle one, the last of the
  // level, the search wraps to the first contour not yet placed, the inner
  // one, which lies one step inside it; the chain is not broken there.
  Niveau level = test::level_of({square(0, 0, 20), square(0, 0, 10), square(0, 0, 15)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(level.at(2)->tolerance(), -0.01f);
  EXPECT_EQ(level.at(1)->tolerance(), kChainEnd);
}

TEST(OrderContours, UnrelatedGroupsGiveTwoChains) {
  Niveau level =
      test::level_of({square(0, 0, 20), square(100, 0, 20), square(0, 0, 15), square(100, 0, 15)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_TRUE(is_chain_end(*level.at(2)));
  EXPECT_TRUE(is_chain_end(*level.at(3)));
  EXPECT_FALSE(is_chain_end(*level.at(0)));
}

TEST(OrderContours, NestingNeedsTheStepWithinOneUnit) {
  // 6.5 apart with a step of 5: not nested, so two chains of one.
  Niveau level = test::level_of({square(0, 0, 20), square(0, 0, 13.5f)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 1}));
  EXPECT_TRUE(is_chain_end(*level.at(0)));
  EXPECT_TRUE(is_chain_end(*level.at(1)));
}

TEST(OrderContours, LeadingSpecialsArePairedBeforeTheChains) {
  // Special 0 ends at contour 3's start, special 1 at contour 2's start;
  // contour 4 lies nested in 3, contour 5 elsewhere.
  Niveau level =
      test::level_of({special_ending_at({-20, -20}), special_ending_at({80, -20}),
                      square(100, 0, 20), square(0, 0, 20), square(0, 0, 15), square(300, 0, 5)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 3, 1, 2, 4, 5}));
}

TEST(OrderContours, PartnerWithinTwoStepsIsTakenAtOnceElseTheNearest) {
  // Special 0 ends 4.9 from contour 3's start and 4.5 from contour 2's.
  const struct {
    float lateral_step;
    int partner;
  } cases[] = {{2.5f, 3}, {2.0f, 2}};
  for (const auto& c : cases) {
    Niveau level = test::level_of({special_ending_at({0, 0}), special_ending_at({500, 500}),
                                   square(24.5f, 20, 20), square(24.9f, 20, 20)});
    const std::vector<int> tilot = order(level, c.lateral_step);
    ASSERT_GE(tilot.size(), 2u);
    EXPECT_EQ(tilot[1], c.partner) << c.lateral_step;
  }
}

TEST(OrderContours, TwoSpecialsNeverShareAPartner) {
  // Both specials end near contour 3; every contour is listed once.
  Niveau level = test::level_of({special_ending_at({-20, -20}), special_ending_at({-20, -20}),
                                 square(100, 0, 20), square(0, 0, 20)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 3, 1, 2}));
}

TEST(OrderContours, GeometryThreeTakesTheFirstTwoAsAPair) {
  Niveau level =
      test::level_of({special_ending_at({0, 0}, -2), square(0, 0, 20), square(0, 0, 15)}, 3);
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 1, 2}));
}

TEST(OrderContours, ZeroAndNegativeTolerancesAreOrderedOnce) {
  Niveau level = test::level_of(
      {square(0, 0, 20, 1, 0.0f), square(0, 0, 15, 1, -0.5f), square(100, 0, 20, 1, 0.0f)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 1, 2}));
}

TEST(OrderContours, SpecialRunInsideAChainTakesItsPartnerAlong) {
  Niveau level = test::level_of(
      {square(0, 0, 20), special_ending_at({50, 50}), square(0, 0, 15), square(0, 0, 10)});
  EXPECT_EQ(order(level, 5.0f), (std::vector<int>{0, 1, 2, 3}));
}

TEST(OrderContours, OversizedLevelsAreRefused) {
  Niveau level;
  for (int i = 0; i <= kMaxLevelContours; ++i) level.append(square(10.0f * i, 0, 1));
  int n = 7;
  std::vector<int> tilot;
  EXPECT_EQ(order_contours(level, n, tilot, 1.0f), -1);
  EXPECT_EQ(n, 0);
}

TEST(ReorderLevel, CopiesInTableOrderCyclically) {
  Niveau level = test::level_of({square(0, 0, 1), square(0, 0, 2), square(0, 0, 3)}, 2);
  level.set_z(-4);
  level.set_drill_point(5, 6);
  reorder_level(level, 4, {2, 0, 4, 2});
  ASSERT_EQ(level.count(), 4);
  const float widths[] = {3, 1, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(level.at(i)->front().front().x, -widths[i]);
  EXPECT_EQ(level.geometry_type(), 2);
  EXPECT_EQ(level.z(), -4.0f);
  float x = 0, y = 0;
  level.get_drill_point(x, y);
  EXPECT_EQ(x, 5.0f);
}

TEST(SpecialContours, CopyAndFitLeadInsOntoThem) {
  Niveau level = test::level_of({special_ending_at({0, 0}, -2), square(0, 0, 20)});
  Niveau specials;
  copy_special_contours(level, specials);
  ASSERT_EQ(specials.count(), 1);
  EXPECT_EQ(specials.at(0)->status(), -2);

  // The special runs along x = 10 (from (9, -50) to (10, 0)); a lead-in
  // starting at (11, 0) lies 1 from it: its start moves onto the special and
  // its second point keeps its distance to the third.
  Niveau specials2;
  Contour line;
  line.append(curve_of({{10, -50}, {10, 50}}));
  line.set_status(-1);
  specials2.append(line);
  Contour led = square(30, 0, 5);
  led.prepend(curve_of({{11, 0}, {12, 0}, {20, 0}, {25, -5}}, 1));
  Niveau target = test::level_of({led});
  adjust_curve_ends(target, specials2, 2.0f);  // 1 < 0.75 * 2
  const Courbe& lead = target.at(0)->front();
  EXPECT_NEAR(lead.items()[0].x, 10.0f, 1e-4f);
  EXPECT_NEAR(lead.items()[0].y, 0.0f, 1e-4f);
  EXPECT_NEAR(lead.items()[1].x, 10.0f + std::sqrt(50.0f), 1e-4f);  // N + |P2 P3| along x
  EXPECT_EQ(lead.items()[3].x, 25.0f);
  Niveau far = test::level_of({led});
  adjust_curve_ends(far, specials2, 1.0f);  // 1 is not below 0.75
  EXPECT_EQ(far.at(0)->front().items()[0].x, 11.0f);
}

}  // namespace
}  // namespace zmt::ll

namespace zmt::ll {
namespace {

TEST(ReorderNearestChains, EachStepGoesToTheNearestContourLeft) {
  const Niveau level =
      test::level_of({square(0, 0, 5), square(200, 0, 5), square(20, 0, 5), square(60, 0, 5)});
  std::vector<int> tilot = {0, 1, 2, 3};
  testing::internal::CaptureStdout();
  reorder_nearest_chains(level, 4, tilot);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n RANGEMENT DANS LE TABLEAU Tilot : \n");
  EXPECT_EQ(tilot, (std::vector<int>{0, 2, 3, 1}));
}

}  // namespace
}  // namespace zmt::ll
