// The plan of the part that the projection kernel loads: where the part
// lies in X and Y (CALCUL, before any offset), so that a point can be told
// to have nothing of the part under the tool. The contact heights come from
// the offset points, which leave gaps over sharp edges not given as curves;
// the plan has none.
#pragma once

#include <vector>

namespace zmt::drill {

// A piece of the part in plan: a block of a grid surface (lines of points,
// its cells the faces) or the outline of a section polyline (its inside is
// part of the part), with its XY box and the offset of its entity. Missing
// points have an X at or beyond the separator threshold.
struct PlanPiece {
  std::vector<float> x, y;
  int points = 0;  // points of a line; 0 for an outline
  int lines = 0;
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  float offset = 0.0f;
};

class PartPlan {
 public:
  // A grid surface of `lines` lines of `points` points (x and y line by
  // line), kept in blocks of 10 x 10 cells.
  void add_grid(const std::vector<float>& x, const std::vector<float>& y, int points, int lines,
                float offset);
  // A section polyline, closed from its last point back to its first.
  void add_outline(const std::vector<float>& x, const std::vector<float>& y, float offset);
  // Whether a face, an outline or a point of them lies within the radius
  // (plus the piece's offset) of (x, y).
  bool reaches(float x, float y, float radius) const;
  void clear() { pieces_.clear(); }
  const std::vector<PlanPiece>& pieces() const { return pieces_; }

 private:
  std::vector<PlanPiece> pieces_;
};

// Whether anything of the loaded part (a face, a section polyline or a
// curve, within the tool's radius f + c and its entity's offset) lies under
// the tool standing at (x, y).
bool part_under_tool(float x, float y);

}  // namespace zmt::drill
