/*
 * Checks the nested cursor lists that hold a level: points in a curve, curves in a contour,
 * contours in a level. Each list carries its own cursor, which lookups and insertions move, so the
 * order of calls within a test matters. The tests build small lists whose x coordinates identify
 * their elements, then check cursor position, deep copying, reset values and the printed text.
 */
#include <gtest/gtest.h>

#include "levellinker/niveau.h"

namespace zmt::ll {
namespace {

Courbe line(float x1, float y1, float x2, float y2) {
  Courbe c;
  PointCourbe p;
  p.set(x1, y1);
  c.append(p);
  p.set(x2, y2);
  c.append(p);
  return c;
}

// Curve i runs from offset + i to offset + i + 1, so the x of its first point tells which curve a
// lookup returned.
Contour contour_of_lines(int curves, float offset) {
  Contour k;
  for (int i = 0; i < curves; ++i) k.append(line(offset + i, 0, offset + i + 1, 0));
  return k;
}

TEST(CursorList, CyclicIndexWrapsBothWays) {
  Contour k = contour_of_lines(3, 0);
  // With three curves, index -4 wraps to 2 and 7 wraps to 1. The lookup also leaves the cursor on
  // the curve it returns.
  const struct {
    int index;
    float first_x;
  } cases[] = {{-1, 2}, {3, 0}, {-3, 0}, {7, 1}, {0, 0}, {-4, 2}};
  for (const auto& c : cases) {
    ASSERT_NE(k.at(c.index), nullptr);
    EXPECT_EQ(k.at(c.index)->front().x, c.first_x) << c.index;
    EXPECT_EQ(k.cursor()->front().x, c.first_x);
  }
  // An empty list has no index to wrap to, so the lookup gives null and callers must check for it.
  Contour empty;
  EXPECT_EQ(empty.at(0), nullptr);
}

TEST(CursorList, InsertionsCopyAndMoveTheCursorAsTheyShould) {
  Courbe c;
  PointCourbe p;
  p.set(1.0f, 0.0f);
  c.append(p);
  p.set(3.0f, 0.0f);
  c.append(p);
  p.set(2.0f, 0.0f);
  // Inserting after index 0 puts 2 between 1 and 3, and the cursor follows to the new point.
  c.insert_at(0, p);  // after the first point
  EXPECT_EQ(c.cursor()->x, 2.0f);
  p.set(0.0f, 0.0f);
  c.prepend(p);  // the cursor stays on 2
  EXPECT_EQ(c.cursor()->x, 2.0f);
  p.set(9.0f, 9.0f);  // the list holds copies
  ASSERT_EQ(c.count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.at(i)->x, float(i));
  // The loop above left the cursor on the last point, so it has to go back before the tests at the
  // first end.
  c.rewind();
  EXPECT_TRUE(c.at_first());
  EXPECT_FALSE(c.prev());
  EXPECT_TRUE(c.next());
  c.at(-1);
  EXPECT_TRUE(c.at_last());
  EXPECT_FALSE(c.next());
  EXPECT_EQ(c.cursor()->x, 3.0f);
  Courbe one;
  one.prepend(p);
  EXPECT_EQ(one.cursor()->x, 9.0f);
  // Unlike at(), insertion does not wrap its index: 10 is past the end, so the point goes after
  // the last one.
  c.insert_at(10, p);  // stops at the last
  EXPECT_EQ(c.back().x, 9.0f);
}

TEST(CursorList, ACopyHasItsCursorOnItsLastElement) {
  // A copy is built by appending copies of the elements, so its cursor
  // ends on the last one whatever the source's cursor was.
  Contour k = contour_of_lines(3, 0);
  k.rewind();
  k.front().rewind();
  Contour copy = k;
  EXPECT_EQ(k.cursor()->front().x, 0.0f);
  Contour assigned;
  assigned = k;
  Niveau level;
  level.append(k);
  for (Contour* c : {&copy, &assigned, level.at(0)}) {
    EXPECT_TRUE(c->at_last());
    EXPECT_EQ(c->cursor()->front().x, 2.0f);
    // and so has every curve copied with it
    EXPECT_TRUE(c->front().at_last());
  }
  const Courbe empty_copy = Courbe{};
  EXPECT_TRUE(empty_copy.at_first());
}

// clear() zeroes the contour's fields, while destroy() brings back the values of a fresh one,
// status 1 and tolerance 0.1. A level's clear() differs again: its geometry type returns to 1, not
// 0.
TEST(Contour, ClearAndDestroyResetDifferently) {
  Contour fresh;
  EXPECT_EQ(fresh.status(), 1);
  EXPECT_FLOAT_EQ(fresh.tolerance(), 0.1f);
  Contour k = contour_of_lines(2, 0);
  k.set_status(-2);
  k.set_type(4);
  k.clear();
  EXPECT_EQ(k.count(), 0);
  EXPECT_EQ(k.status(), 0);
  EXPECT_EQ(k.type(), 0);
  EXPECT_EQ(k.tolerance(), 0.0f);
  EXPECT_EQ(k.toler(), 0.0f);
  k.destroy();
  EXPECT_EQ(k.status(), 1);
  EXPECT_FLOAT_EQ(k.toler(), 0.1f);
  EXPECT_EQ(k.cursor(), nullptr);
  Niveau level;
  level.set_geometry_type(3);
  level.set_z(4);
  level.append(k);
  level.clear();
  EXPECT_EQ(level.geometry_type(), 1);
  EXPECT_EQ(level.z(), 0.0f);
  EXPECT_TRUE(level.is_empty());
}

TEST(Niveau, CopiesAreIndependent) {
  Niveau level;
  level.set_z(-5);
  level.set_drill_point(1, 2);
  for (int i = 0; i < 3; ++i) level.append(contour_of_lines(2, 10.0f * i));
  Niveau copy = level;
  copy.clear();
  ASSERT_EQ(level.count(), 3);
  EXPECT_EQ(level.z(), -5.0f);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(level.at(i)->count(), 2);
    EXPECT_EQ(level.at(i)->at(1)->back().x, 10.0f * i + 2);
  }
}

TEST(Courbe, SetEndsMovesOnlyTheEnds) {
  Courbe c;
  for (int i = 0; i < 4; ++i) {
    PointCourbe p;
    p.set(float(i), float(i));
    c.append(p);
  }
  c.set_ends(-1, -1, 7, 8);
  float x1, y1, x2, y2;
  ASSERT_TRUE(c.get_ends(x1, y1, x2, y2));
  EXPECT_EQ(x1, -1.0f);
  EXPECT_EQ(y2, 8.0f);
  EXPECT_EQ(c.at(1)->x, 1.0f);
  EXPECT_EQ(c.at(2)->x, 2.0f);
  // Starting from the first point shows that set_ends() itself moves the cursor to the last.
  c.rewind();
  c.set_ends(-1, -1, 7, 8);
  EXPECT_TRUE(c.at_last());
}

}  // namespace
}  // namespace zmt::ll

namespace zmt::ll {
namespace {

TEST(Print, FormatsOfTheDebugOutput) {
  Niveau level;
  level.set_z(2.5f);
  level.set_geometry_type(3);
  level.set_drill_point(1, -1);
  Contour k;
  k.set_status(-2);
  k.append(line(1.25f, -3, 4, 5));
  level.append(k);
  testing::internal::CaptureStdout();
  level.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Nombre de contour : 1,  Type de geometrie : 3, Z du niveau : 2.500000, Point de "
            "percage (X, Y) : (1.000000 ,-1.000000) \n"
            "Nombre de courbe : 1, Status : -2, Type : 0, Tolerance : 0.100000 toler_ : "
            "0.100000 \n"
            "X :      1.250, Y :     -3.000\n"
            "X :      4.000, Y :      5.000\n");
}

}  // namespace
}  // namespace zmt::ll
