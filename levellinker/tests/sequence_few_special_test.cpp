// A level of geometry type 3 with a special contour and its partner only:
// the partner is opened at its point nearest the special's start when that
// lies within reach (the lateral step and two thirds of the link margin for
// status -1, twice the step for status -2), gets an exit loop, and a curved
// lead-in (status -1) or a transition from the special's start (status -2),
// all of the size of that distance when it is below the step. The shapes
// are worked by hand for a special from (0, 0) down to (0, -40) and a square
// of side 20 whose left side lies at x = x0.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "levellinker/relie_ct.h"
#include "levellinker/runvalues.h"
#include "levellinker/sequence.h"
#include "levellinker/tests/linkcheck.h"
#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::curve_of;
using test::expect_point;

Point2 control(const Courbe& c, int i) {
  return {c.items()[static_cast<std::size_t>(i)].x, c.items()[static_cast<std::size_t>(i)].y};
}

TEST(LinkFewContours, GeometryThreeSpecialAndItsPartner) {
  struct Case {
    const char* what;
    int status;
    float x0;
    Point2 entry;              // where the partner starts its pass
    std::vector<Point2> loop;  // the exit loop's control points
    std::vector<Point2> lead;  // the curve put in front of the pass
  } cases[] = {
      // 3 from the special, within 5 + 2: opened at (3, 0), size 3; the
      // pass goes on down the left side, (0, -1). The lead-in's second
      // point lies 0.6 x 3 from its first towards its third.
      {"status -1 near",
       -1,
       3,
       {3, 0},
       {{3, 0}, {3, -0.75f}, {3.75f, -1.5f}, {4.5f, -1.5f}},
       {{6.6f, 3.6f}, {4.99003f, 2.79502f}, {3, 1.8f}, {3, 0}}},
      // 8 is beyond 7: left at its start (8, -10), along (1, 0), size 5.
      {"status -1 out of reach",
       -1,
       8,
       {8, -10},
       {{8, -10}, {9.25f, -10}, {10.5f, -8.75f}, {10.5f, -7.5f}},
       {{2, -4}, {3.34164f, -6.68328f}, {5, -10}, {8, -10}}},
      // 8 is within 10: opened at (8, 0), size 5 (not below the step); the
      // transition leaves the special's start along its own direction.
      {"status -2 within twice the step",
       -2,
       8,
       {8, 0},
       {{8, 0}, {8, -1.25f}, {9.25f, -2.5f}, {10.5f, -2.5f}},
       {{0, 0}, {0, -5}, {8, 5}, {8, 0}}},
      {"status -2 out of reach",
       -2,
       12,
       {12, -10},
       {{12, -10}, {13.25f, -10}, {14.5f, -8.75f}, {14.5f, -7.5f}},
       {{0, 0}, {0, -5}, {7, -10}, {12, -10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_run_values();
    RunValues values = run_values();
    values.lateral_step = 5;
    values.link_margin = 3;
    Contour special;
    special.append(curve_of({{0, 0}, {0, -40}}));
    special.set_status(c.status);
    Niveau level = test::level_of(
        {special, test::polygon({{c.x0, -10}, {c.x0 + 20, -10}, {c.x0 + 20, 10}, {c.x0, 10}})}, 3);
    std::vector<int> used(2, 0);
    std::vector<int> sequence;
    int m = 0;
    link_few_contours(level, 2, used, m, sequence, values);
    EXPECT_EQ(sequence, (std::vector<int>{0, 1}));
    EXPECT_EQ(m, 1);
    EXPECT_EQ(used, (std::vector<int>{kUsed, kUsed}));
    const Contour& special_after = *level.at(0);
    ASSERT_EQ(special_after.count(), 1);  // the special is left as it is
    expect_point(first_point(special_after.front()), {0, 0});

    const Contour& partner = *level.at(1);
    const Courbe& lead = partner.front();
    ASSERT_EQ(lead.count(), 4);
    EXPECT_EQ(lead.type(), c.status == -1 ? 1 : 0);  // a curved lead-in, or a transition
    for (int i = 0; i < 4; ++i) expect_point(control(lead, i), c.lead[static_cast<std::size_t>(i)]);
    // The pass starts where the lead ends, then the loop leaves from there.
    const Courbe& pass = *std::next(partner.items().begin());
    expect_point(first_point(pass), c.entry);
    const Courbe& loop = partner.back();
    ASSERT_EQ(loop.count(), 4);
    for (int i = 0; i < 4; ++i) expect_point(control(loop, i), c.loop[static_cast<std::size_t>(i)]);
  }
}

}  // namespace
}  // namespace zmt::ll
