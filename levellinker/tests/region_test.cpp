// The material of a level as its contours bound it: sides from the nesting,
// points and straight moves tested against it.
#include "levellinker/region.h"

#include <gtest/gtest.h>

#include <vector>

#include "levellinker/tests/shapes.h"

namespace zmt::ll {
namespace {

using test::level_of;
using test::polygon;
using test::square;

// A contour the other way round.
Contour reversed(const Contour& c) {
  Contour out = c;
  out.destroy();
  for (int i = c.count() - 1; i >= 0; --i) {
    const Courbe& curve = c.items()[static_cast<std::size_t>(i)];
    Courbe back;
    for (int k = curve.count() - 1; k >= 0; --k)
      back.append(curve.items()[static_cast<std::size_t>(k)]);
    out.append(back);
  }
  out.set_status(c.status());
  out.set_toler(c.toler());
  return out;
}

Contour rect(float x0, float y0, float x1, float y1) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A pocket 0..100 x 0..60 with its contours at 3 and 8 in, and a square
// island of half width 5 at (30, 30) with its rings at 3 and 8 round it.
Niveau pocket_level(bool reverse) {
  std::vector<Contour> contours = {rect(3, 3, 97, 57), rect(8, 8, 92, 52),
                                   reversed(square(30, 30, 13)), reversed(square(30, 30, 8))};
  Niveau level;
  for (Contour& c : contours) level.append(reverse ? reversed(c) : c);
  return level;
}

TEST(LevelRegion, SidesComeFromTheNestingEitherWayRound) {
  for (bool reverse : {false, true}) {
    LevelRegion region;
    int contour = -2;
    ASSERT_EQ(region.build(pocket_level(reverse), contour), RegionSides::bounded);
    EXPECT_EQ(contour, -1);
    struct Case {
      Point2 p;
      bool free;
    };
    // Between the outer contours, between the island's rings, beyond the
    // pocket's outermost contour and inside the island's innermost ring.
    for (const Case& c : std::vector<Case>{{{50, 30}, true},
                                           {{5, 30}, true},
                                           {{30, 19}, true},
                                           {{30, 24}, false},
                                           {{30, 30}, false},
                                           {{2, 30}, false},
                                           {{50, 80}, false},
                                           {{3, 30}, true}}) {
      EXPECT_EQ(region.free_at(c.p), c.free) << c.p.x << " " << c.p.y << " reversed " << reverse;
    }
  }
}

TEST(LevelRegion, StraightMovesThatEnterTheMaterialAreNotClear) {
  LevelRegion region;
  int contour = 0;
  ASSERT_EQ(region.build(pocket_level(false), contour), RegionSides::bounded);
  struct Case {
    Point2 a, b;
    bool clear;
  };
  for (const Case& c :
       std::vector<Case>{{{10, 45}, {90, 50}, true},    // across the pocket, beside the island
                         {{10, 30}, {60, 30}, false},   // through the island
                         {{22, 30}, {38, 30}, false},   // from ring to ring across the island
                         {{22, 20}, {22, 40}, true},    // along the island's innermost ring
                         {{3, 10}, {3, 50}, true},      // along the outermost contour
                         {{3, 10}, {2, 50}, false},     // leaving it
                         {{3, 10}, {3.01f, 50}, true},  // beyond it by less than kOnContour
                         {{50, 30}, {50, 70}, false}}) {
    EXPECT_EQ(region.clear(c.a, c.b), c.clear)
        << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
  }
}

TEST(LevelRegion, FreeRunStopsAtTheMaterial) {
  LevelRegion region;
  int contour = 0;
  ASSERT_EQ(region.build(pocket_level(false), contour), RegionSides::bounded);
  // From the island's ring towards it: 0; away from it up to the length; to
  // the pocket's outermost contour at 3 from the wall.
  EXPECT_FLOAT_EQ(region.free_run({22, 30}, {1, 0}, 3.0f), 0.0f);
  EXPECT_FLOAT_EQ(region.free_run({22, 30}, {-1, 0}, 3.0f), 3.0f);
  EXPECT_NEAR(region.free_run({10, 30}, {-1, 0}, 20.0f), 7.0f, 1e-4f);
  // Along the outermost contour from its corner.
  EXPECT_NEAR(region.free_run({3, 10}, {0, 1}, 5.0f), 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(region.free_run({3, 10}, {-1, 0}, 5.0f), 0.0f);
}

TEST(LevelRegion, OutermostContoursTurningBothWaysCannotBeTold) {
  LevelRegion region;
  int contour = 0;
  EXPECT_EQ(region.build(level_of({square(20, 20, 10), reversed(square(60, 20, 10))}), contour),
            RegionSides::ambiguous);
  EXPECT_EQ(contour, 1);
  EXPECT_FALSE(region.bounded());
  EXPECT_TRUE(region.clear({0, 0}, {100, 100}));
}

TEST(LevelRegion, OpenContoursBoundNothingClosedSpecialOnesBoundLikeAnyOther) {
  LevelRegion region;
  int contour = 0;
  Contour open;
  open.append(test::curve_of({{0, 0}, {10, 0}}));
  open.append(test::curve_of({{10, 0}, {10, 10}}));
  EXPECT_EQ(region.build(level_of({square(20, 20, 10), open}), contour), RegionSides::unbounded);
  EXPECT_TRUE(region.free_at({500, 500}));
  EXPECT_FLOAT_EQ(region.free_run({20, 20}, {1, 0}, 50.0f), 50.0f);
  // A special contour outside the ordinary one bounds the level.
  ASSERT_EQ(region.build(level_of({square(20, 20, 10, -2), square(20, 20, 5)}), contour),
            RegionSides::bounded);
  EXPECT_TRUE(region.free_at({12, 20}));
  EXPECT_FALSE(region.free_at({8, 20}));
}

}  // namespace
}  // namespace zmt::ll
