// Small contours for the tests of the linker units.
#pragma once

#include <cmath>
#include <initializer_list>

#include "levellinker/niveau.h"
#include "levellinker/util.h"

namespace zmt::ll::test {

inline Courbe curve_of(std::initializer_list<Point2> points, int type = 0) {
  Courbe c;
  for (const Point2& p : points) {
    PointCourbe q;
    q.set(p.x, p.y);
    c.append(q);
  }
  c.set_type(type);
  return c;
}

// A closed polygon of straight curves through the corners, in order.
inline Contour polygon(std::initializer_list<Point2> corners, int status = 1,
                       float tolerance = 0.01f) {
  Contour k;
  const Point2* first = corners.begin();
  for (const Point2* p = corners.begin(); p != corners.end(); ++p) {
    const Point2* q = p + 1 == corners.end() ? first : p + 1;
    k.append(curve_of({*p, *q}));
  }
  k.set_status(status);
  k.set_tolerance(tolerance);
  k.set_toler(tolerance);
  return k;
}

// Square of half width h around (cx, cy), counter-clockwise from its lower
// left corner.
inline Contour square(float cx, float cy, float h, int status = 1, float tolerance = 0.01f) {
  return polygon({{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}}, status,
                 tolerance);
}

// Circle of radius r around (cx, cy) as four cubic quarters, counter-clockwise
// from (cx + r, cy).
inline Contour circle(float cx, float cy, float r, int status = 1) {
  const float k = 0.5523f * r;
  Contour c;
  for (int q = 0; q < 4; ++q) {
    const double a0 = q * M_PI / 2;
    const double a1 = (q + 1) * M_PI / 2;
    const Point2 p0{cx + r * float(std::cos(a0)), cy + r * float(std::sin(a0))};
    const Point2 p3{cx + r * float(std::cos(a1)), cy + r * float(std::sin(a1))};
    const Point2 t0{-float(std::sin(a0)), float(std::cos(a0))};
    const Point2 t3{-float(std::sin(a1)), float(std::cos(a1))};
    c.append(curve_of({p0, p0 + k * t0, p3 - k * t3, p3}));
  }
  c.set_status(status);
  c.set_tolerance(0.01f);
  c.set_toler(0.01f);
  return c;
}

inline Niveau level_of(std::initializer_list<Contour> contours, int geometry_type = 1) {
  Niveau level;
  level.set_geometry_type(geometry_type);
  for (const Contour& c : contours) level.append(c);
  return level;
}

}  // namespace zmt::ll::test
