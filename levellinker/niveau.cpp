/*
 * Implements end-point access, resets and printing for the nested level lists; the list prints
 * walk items(), so they leave every cursor where it was.
 */
#include "levellinker/niveau.h"

#include <cstdio>

namespace zmt::ll {

void PointCourbe::print() const { std::printf("X : %10.3f, Y : %10.3f\n", x, y); }

bool Courbe::get_ends(float& x1, float& y1, float& x2, float& y2) const {
  if (is_empty()) return false;
  front().get(x1, y1);
  back().get(x2, y2);
  return true;
}

void Courbe::set_ends(float x1, float y1, float x2, float y2) {
  if (is_empty()) return;
  front().set(x1, y1);
  // On a one-point curve this overwrites the point just set, so (x2, y2) remains.
  at(-1)->set(x2, y2);
}

void Courbe::clear() {
  drop_elements();
  type_ = 0;
}

void Courbe::print() const {
  for (const PointCourbe& p : items()) p.print();
}

void Contour::clear() {
  drop_elements();
  // Not the constructor's 1: a cleared contour that is refilled needs its status set again to be
  // ordinary.
  status_ = 0;
  type_ = 0;
  tolerance_ = 0.0f;
  toler_ = 0.0f;
}

void Contour::destroy() {
  drop_elements();
  *this = Contour{};
}

void Contour::print() const {
  std::printf("Nombre de courbe : %d, Status : %d, Type : %d, Tolerance : %f toler_ : %f \n",
              count(), status_, type_, tolerance_, toler_);
  for (const Courbe& c : items()) c.print();
}

// main reuses one Niveau for all levels, so anything kept here would carry into the next.
void Niveau::clear() {
  drop_elements();
  geometry_type_ = 1;
  z_ = 0.0f;
  drill_x_ = 0.0f;
  drill_y_ = 0.0f;
}

void Niveau::print() const {
  std::printf(
      "Nombre de contour : %d,  Type de geometrie : %d, Z du niveau : %f, Point de percage (X, Y) "
      ": (%f ,%f) \n",
      count(), geometry_type_, z_, drill_x_, drill_y_);
  for (const Contour& c : items()) c.print();
}

}  // namespace zmt::ll
