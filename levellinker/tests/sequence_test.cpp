#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "levellinker/ranger.h"
#include "levellinker/relie_ct.h"
#include "levellinker/runvalues.h"
#include "levellinker/sequence.h"
#include "levellinker/tests/linkcheck.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::curve_of;
using test::expect_point;
using test::square;

struct Sequenced {
  std::vector<int> sequence;
  int m = -1;
};

// Orders, rebuilds and sequences the level as the program does.
Sequenced sequence_level(Niveau& level, float step, Point2 drill = {-722, 100}) {
  int n = 0;
  std::vector<int> tilot;
  EXPECT_EQ(order_contours(level, n, tilot, step), 0);
  reorder_level(level, n, tilot);
  Sequenced out;
  RunValues values = run_values();
  values.lateral_step = step;
  values.drill_x = drill.x;
  values.drill_y = drill.y;
  values.link_margin = 0.0f;
  if (n > 2)
    link_contours(level, n, tilot, out.m, out.sequence, values);
  else
    link_few_contours(level, n, tilot, out.m, out.sequence, values);
  EXPECT_EQ(out.m, static_cast<int>(out.sequence.size()) - 1);
  return out;
}

// Every contour of the level is written exactly once.
void expect_each_once(const Sequenced& s, int count) {
  std::vector<int> sorted = s.sequence;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(sorted, all);
}

bool ends_with_link_into(const Contour& k, const Contour& next) {
  const Courbe& link = k.back();
  return link.count() == 4 && last_point(link) == first_point(next.front());
}

class SequenceTest : public testing::Test {
 protected:
  void SetUp() override { run_values().tool_radius = 3; }
};

TEST_F(SequenceTest, NestedSquaresAreSLinkedFromTheDrillingPoint) {
  Niveau level = test::level_of({square(0, 0, 20), square(0, 0, 15), square(0, 0, 10)});
  const Sequenced s = sequence_level(level, 5, {-25, 0});
  EXPECT_EQ(s.sequence, (std::vector<int>{0, 1, 2}));
  // A curved lead-in of the tool radius ends at (-20, 0), the outer point
  // nearest the drilling point.
  const Courbe& lead = level.at(0)->front();
  EXPECT_EQ(lead.type(), 1);
  expect_point(last_point(lead), {-20, 0});
  expect_point(first_point(lead), {-20 + 3.6f, 3.6f});  // 2 h back and to the left, h = 0.6 R
  EXPECT_TRUE(ends_with_link_into(*level.at(0), *level.at(1)));
  EXPECT_TRUE(ends_with_link_into(*level.at(1), *level.at(2)));
  // The last contour is opened at its link-in point and laps once.
  const Contour& inner = *level.at(2);
  EXPECT_EQ(first_point(inner.front()), last_point(inner.back()));
  test::expect_continuous(*level.at(0));
  test::expect_continuous(*level.at(1));
}

TEST_F(SequenceTest, ASecondGroupIsEnteredOnItsOwnWithALeadIn) {
  Niveau level =
      test::level_of({square(0, 0, 20), square(100, 0, 20), square(0, 0, 15), square(100, 0, 15)});
  const Sequenced s = sequence_level(level, 5, {-25, 0});
  // After the rebuild the level reads: A outer, A inner, B outer, B inner.
  EXPECT_EQ(s.sequence, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(ends_with_link_into(*level.at(0), *level.at(1)));
  // A's inner square is not linked to B: it closes at its entry.
  const Contour& a_inner = *level.at(1);
  EXPECT_EQ(first_point(a_inner.front()), last_point(a_inner.back()));
  // B's outer square gets its lead-in (size d, curved) and links into B's inner.
  const Contour& b_outer = *level.at(2);
  EXPECT_EQ(b_outer.front().type(), 1);
  EXPECT_TRUE(ends_with_link_into(b_outer, *level.at(3)));
  expect_each_once(s, 4);
}

TEST_F(SequenceTest, TwoContoursByGeometryType) {
  for (const int g : {1, 2}) {
    Niveau level = test::level_of({square(0, 0, 20), square(0, 0, 15)}, g);
    const Sequenced s = sequence_level(level, 5);
    EXPECT_EQ(s.sequence, (std::vector<int>{0, 1})) << g;
    const Contour& outer = *level.at(0);
    if (g == 1) {
      // The second contour is opened one unit after the link's end.
      ASSERT_EQ(outer.back().count(), 4);
      EXPECT_NEAR(distance_2d(last_point(outer.back()), first_point(level.at(1)->front())), 1.0f,
                  1e-4f);
    } else {
      EXPECT_EQ(outer.count(), 4);  // untouched, entered by a link move
    }
  }
}

TEST_F(SequenceTest, ASingleContourIsMachinedOnce) {
  Niveau level = test::level_of({test::polygon({{0, 0}, {40, 0}, {40, 10}, {0, 10}})});
  const Sequenced s = sequence_level(level, 5);
  EXPECT_EQ(s.sequence, (std::vector<int>{0}));
  ASSERT_EQ(level.at(0)->count(), 5);  // opened in the middle of the first longest side
  expect_point(first_point(level.at(0)->front()), {20, 0});
  expect_point(last_point(level.at(0)->back()), {20, 0});
}

TEST_F(SequenceTest, GeometryThreeOpeningGivesThePartnerAnExitLoopAndALeadIn) {
  Contour special;
  special.append(curve_of({{-22, -22}, {30, -22}}));
  special.set_status(-1);
  Niveau level = test::level_of({special, square(0, 0, 20), square(0, 0, 15), square(0, 0, 10)}, 3);
  const Sequenced s = sequence_level(level, 5);
  EXPECT_EQ(s.sequence, (std::vector<int>{0, 1, 2, 3}));
  const Contour& partner = *level.at(1);
  // Opened at (-20, -20), the point nearest the special's start; the
  // curved lead-in goes in front, the exit loop at the end.
  EXPECT_EQ(partner.front().type(), 1);
  expect_point(last_point(partner.front()), {-20, -20});
  EXPECT_EQ(partner.back().count(), 4);
  expect_point(first_point(partner.back()), {-20, -20});
  EXPECT_TRUE(ends_with_link_into(*level.at(2), *level.at(3)));
}

TEST_F(SequenceTest, LeadingSpecialPairsComeFirst) {
  Contour s1;
  s1.append(curve_of({{-60, -20}, {-20, -20}}));
  s1.set_status(-2);
  Niveau level = test::level_of({s1, square(0, 0, 20), square(100, 0, 20), square(100, 0, 15)});
  const Sequenced s = sequence_level(level, 5);
  expect_each_once(s, 4);
  EXPECT_EQ(s.sequence[0], 0);
  EXPECT_EQ(s.sequence[1], 1);
}

TEST_F(SequenceTest, ALevelOfSpecialPairsOnlyLeavesThemAsTheyAre) {
  // Two specials and their two partners, no ordinary contour after them:
  // each pair is taken as it is, like the first one, and no special is
  // opened or linked as if it were an ordinary contour.
  Contour s1;
  s1.append(curve_of({{-21, -70}, {-20, -20}}));
  s1.set_status(-1);
  Contour s2;
  s2.append(curve_of({{79, -70}, {80, -20}}));
  s2.set_status(-1);
  Niveau level = test::level_of({s1, s2, square(100, 0, 20), square(0, 0, 20)});
  const Sequenced s = sequence_level(level, 5);
  EXPECT_EQ(s.sequence, (std::vector<int>{0, 1, 2, 3}));
  // After the rebuild: special, its square, special, its square.
  for (const int i : {0, 2}) {
    const Contour& special = *level.at(i);
    ASSERT_EQ(special.count(), 1) << i;
    EXPECT_EQ(special.front().count(), 2) << i;
    EXPECT_EQ(level.at(i + 1)->count(), 4) << i;
  }
  expect_point(last_point(level.at(2)->front()), {80, -20});
}

TEST_F(SequenceTest, SpecialContoursAfterAChainAreTakenWithTheirPartner) {
  Contour special;
  special.append(curve_of({{80, -20}, {120, -20}}));
  special.set_status(-1);
  Niveau level = test::level_of(
      {square(0, 0, 20), square(0, 0, 15), special, square(100, 0, 20), square(300, 0, 20)});
  const Sequenced s = sequence_level(level, 5);
  expect_each_once(s, 5);
  // Once the chain ends the special comes next, then its partner with an
  // exit loop and a transition in front.
  const auto at = std::find(s.sequence.begin(), s.sequence.end(), 2);
  ASSERT_NE(at, s.sequence.end());
  ASSERT_NE(at + 1, s.sequence.end());
  EXPECT_EQ(*(at + 1), 3);
  EXPECT_EQ(level.at(3)->front().count(), 4);
}

TEST_F(SequenceTest, ALeadInStillPendingAtTheEndHasTheLeadSize) {
  // The leading pair takes contours 0 and 1; the square at 100 is entered
  // at (90, 0), nearest the drilling point, and nothing follows it.
  Contour special;
  special.append(curve_of({{-60, -20}, {-20, -20}}));
  special.set_status(-1);
  Niveau level = test::level_of({special, square(0, 0, 20), square(100, 0, 10)});
  const Sequenced s = sequence_level(level, 5, {80, 0});
  EXPECT_EQ(s.sequence, (std::vector<int>{0, 1, 2}));
  // Curved lead-in of size 5 (h = 3) onto (90, 0) going down: it starts
  // 2h back along (0, -1) and 2h to the left, at (96, 6).
  const Courbe& lead = level.at(2)->front();
  EXPECT_EQ(lead.type(), 1);
  expect_point(last_point(lead), {90, 0});
  expect_point(first_point(lead), {96, 6});
}

TEST_F(SequenceTest, AContourLeftWithoutALinkIsLeftFromItsEntry) {
  // Entered at (-20, 0) going down, the outer square links into the inner
  // one at (-15, -6): 5 along its left side from (-15, -1), where
  // (-20, 0) plus one unit projects. The inner square closes there, so
  // the square at 100 is entered at its point nearest (-15, -6).
  Niveau level = test::level_of({square(0, 0, 20), square(0, 0, 15), square(100, 0, 10)});
  const Sequenced s = sequence_level(level, 5, {-25, 0});
  EXPECT_EQ(s.sequence, (std::vector<int>{0, 1, 2}));
  const Contour& inner = *level.at(1);
  expect_point(first_point(inner.front()), {-15, -6});
  expect_point(last_point(inner.back()), {-15, -6});
  const Courbe& lead = level.at(2)->front();
  EXPECT_EQ(lead.type(), 1);
  expect_point(last_point(lead), {90, -6});
}

TEST_F(SequenceTest, SpecialGroupsInARowEachGoFromTheEndOfTheirSpecial) {
  // Two special runs follow the first square; each partner is opened at
  // its point nearest the end of its special and entered from that end.
  Contour s1;
  s1.append(curve_of({{50, -60}, {70, -10}}));
  s1.set_status(-1);
  Contour s2;
  s2.append(curve_of({{150, -60}, {170, -10}}));
  s2.set_status(-1);
  Niveau level = test::level_of({square(0, 0, 20), s1, square(100, 0, 20), s2, square(200, 0, 20)});
  const Sequenced s = sequence_level(level, 5, {-25, 0});
  EXPECT_EQ(s.sequence, (std::vector<int>{0, 1, 2, 3, 4}));
  const float len = std::sqrt(20.0f * 20.0f + 50.0f * 50.0f);
  for (const float base : {0.0f, 100.0f}) {
    const Contour& partner = *level.at(base == 0.0f ? 2 : 4);
    // Transition (E, E + 5 dE, B0 - 5 dB, B0) from E = (base + 70, -10)
    // along dE = (20, 50) / len onto B0 = (base + 80, -10), dB = (0, -1).
    const Courbe& t = partner.front();
    ASSERT_EQ(t.count(), 4) << base;
    expect_point(first_point(t), {base + 70, -10});
    expect_point({t.items()[1].x, t.items()[1].y}, {base + 70 + 100 / len, -10 + 250 / len});
    expect_point({t.items()[2].x, t.items()[2].y}, {base + 80, -5});
    expect_point(last_point(t), {base + 80, -10});
  }
}

TEST(ChooseNextContour, NearNextScanAndExhaustion) {
  Niveau level = test::level_of({square(0, 0, 20), square(0, 0, 15), square(100, 0, 5)});
  level.at(1)->set_tolerance(kChainEnd);
  level.at(2)->set_tolerance(kChainEnd);
  std::vector<int> used = {kUsed, 0, 0};
  int near = -1;
  int special = -1;
  // From (-20, 0) contour 1 lies 5 away: the next one, near.
  EXPECT_EQ(choose_next_contour(level, 3, used, {-20, 0}, 5, 0, near, special), 1);
  EXPECT_EQ(near, 1);
  // Used contours are not chosen again; from (-15, 0) on the ended chain
  // the far group is chosen, not near.
  used[1] = kUsed;
  EXPECT_EQ(choose_next_contour(level, 3, used, {-15, 0}, 5, 1, near, special), 2);
  EXPECT_EQ(near, 0);
  used[2] = kUsed;
  EXPECT_EQ(choose_next_contour(level, 3, used, {-15, 0}, 5, 1, near, special), -1);
  // A special nearest after a chain end.
  level.at(2)->set_status(-2);
  used[2] = 0;
  EXPECT_EQ(choose_next_contour(level, 3, used, {-15, 0}, 5, 1, near, special), kSpecialNext);
  EXPECT_EQ(special, 2);
}

}  // namespace
}  // namespace zmt::ll

namespace zmt::ll {
namespace {

// Degenerate contours from a damaged stream end cleanly and are still
// listed once.
TEST(SequenceRobustness, DegenerateContoursDoNotBreakOrderingOrLinking) {
  run_values().tool_radius = 3;
  Contour empty;
  Contour one_point;
  one_point.append(curve_of({{5, 5}}));
  Contour five_points;
  five_points.append(curve_of({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}}));
  Contour zero_length = test::polygon({{7, 7}, {7, 7}, {7, 7}});
  for (int g : {1, 2, 3}) {
    Niveau level = test::level_of(
        {square(0, 0, 20), empty, one_point, square(0, 0, 15), five_points, zero_length}, g);
    const Sequenced s = sequence_level(level, 5, {-25, 0});
    expect_each_once(s, level.count());
  }
  Niveau few = test::level_of({empty, one_point});
  const Sequenced s = sequence_level(few, 5);
  expect_each_once(s, 2);
}

}  // namespace
}  // namespace zmt::ll

namespace zmt::ll {
namespace {

TEST(ChooseNextContour, ScanStepsOverAUsedContourInsideAChainAndEnds) {
  // One chain 0-1-2-3 (3 ends it) with 1 already used, from a far point.
  Niveau level =
      test::level_of({square(0, 0, 20), square(0, 0, 15), square(0, 0, 10), square(0, 0, 5)});
  level.at(3)->set_tolerance(kChainEnd);
  const std::vector<int> used = {kUsed, kUsed, 0, 0};
  int near = -1;
  int special = -1;
  EXPECT_EQ(choose_next_contour(level, 4, used, {500, 500}, 5, 0, near, special), 2);
  EXPECT_EQ(near, 0);
}

// Rings of random sizes and places, sequenced from random drilling points:
// every contour once, every S-link ending where the next contour starts.
TEST(SequenceProperty, RandomRingGroupsLinkContinuously) {
  run_values().tool_radius = 2;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-200.0f, 200.0f);
  std::uniform_int_distribution<int> rings(1, 4);
  int links = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Niveau level;
    const int groups = 1 + trial % 3;
    for (int gi = 0; gi < groups; ++gi) {
      const float cx = 300.0f * gi + place(random) / 10;
      const float cy = place(random) / 10;
      const int count = rings(random);
      for (int r = 0; r < count; ++r) level.append(test::circle(cx, cy, 30.0f - 4.0f * r));
    }
    const int total = level.count();
    const Sequenced s = sequence_level(level, 4, {place(random), place(random)});
    expect_each_once(s, total);
    for (std::size_t i = 0; i + 1 < s.sequence.size(); ++i) {
      const Contour& k = *level.at(s.sequence[i]);
      const Contour& next = *level.at(s.sequence[i + 1]);
      test::expect_continuous(k, 5e-3f);
      // A link arriving on the next contour arrives exactly at its start.
      const Point2 end = last_point(k.back());
      if (total > 2 && k.back().count() == 4 &&
          distance_to_contour_curves(next, end.x, end.y) < 1e-3f) {
        EXPECT_EQ(end, first_point(next.front()));
        ++links;
      }
    }
  }
  EXPECT_GT(links, 20);
}

}  // namespace
}  // namespace zmt::ll
