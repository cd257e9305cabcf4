#include "drillpath/projplan.h"

#include <algorithm>
#include <cstddef>

#include "drillpath/cpoint.h"
#include "drillpath/projinit.h"
#include "drillpath/projstate.h"
#include "system/separator.h"

namespace zmt::drill {

namespace {

// Cells a block of a grid surface holds along each side.
constexpr int block_cells = 10;

bool present(float x) { return x < sys::separator_threshold; }

// A point in plan.
struct XY {
  double x, y;
};

// The point within r of the segment a-b (or of the point a when b is a).
bool near_segment(XY p, XY a, XY b, double r) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey <= r * r;
}

// Whether the edge a-b crosses the ray from p toward +X (one flip of the
// inside of a polygon).
bool crosses_ray(XY p, XY a, XY b) {
  if ((a.y > p.y) == (b.y > p.y)) return false;
  return p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
}

XY at(const PlanPiece& piece, std::size_t i) { return {piece.x[i], piece.y[i]}; }

// A face of the grid block or one of its edges or points within r of p.
bool grid_reaches(const PlanPiece& g, XY p, double r) {
  const auto index = [&](int l, int q) {
    return static_cast<std::size_t>(l) * static_cast<std::size_t>(g.points) +
           static_cast<std::size_t>(q);
  };
  for (int l = 0; l < g.lines; ++l) {
    for (int q = 0; q < g.points; ++q) {
      const std::size_t a = index(l, q);
      if (!present(g.x[a])) continue;
      if (near_segment(p, at(g, a), at(g, a), r)) return true;
      const bool right = q + 1 < g.points && present(g.x[index(l, q + 1)]);
      const bool below = l + 1 < g.lines && present(g.x[index(l + 1, q)]);
      if (right && near_segment(p, at(g, a), at(g, index(l, q + 1)), r)) return true;
      if (below && near_segment(p, at(g, a), at(g, index(l + 1, q)), r)) return true;
      if (!right || !below || !present(g.x[index(l + 1, q + 1)])) continue;
      const XY cell[] = {at(g, a), at(g, index(l, q + 1)), at(g, index(l + 1, q + 1)),
                         at(g, index(l + 1, q))};
      bool inside = false;
      for (std::size_t k = 0; k < 4; ++k) inside ^= crosses_ray(p, cell[k], cell[(k + 1) % 4]);
      if (inside) return true;
    }
  }
  return false;
}

// The outline, its inside or a point of it within r of p.
bool outline_reaches(const PlanPiece& o, XY p, double r) {
  const std::size_t n = o.x.size();
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    if (!present(o.x[i])) continue;
    if (near_segment(p, at(o, i), at(o, i), r)) return true;
    if (!present(o.x[j])) continue;
    if (near_segment(p, at(o, i), at(o, j), r)) return true;
    inside ^= crosses_ray(p, at(o, i), at(o, j));
  }
  return inside;
}

void fit_box(PlanPiece& piece) {
  piece.xmin = piece.ymin = sys::separator_threshold;
  piece.xmax = piece.ymax = -sys::separator_threshold;
  for (std::size_t i = 0; i < piece.x.size(); ++i) {
    if (!present(piece.x[i])) continue;
    piece.xmin = std::min(piece.xmin, piece.x[i]);
    piece.xmax = std::max(piece.xmax, piece.x[i]);
    piece.ymin = std::min(piece.ymin, piece.y[i]);
    piece.ymax = std::max(piece.ymax, piece.y[i]);
  }
}

bool has_point(const PlanPiece& piece) { return piece.xmin <= piece.xmax; }

// A curve piece of the kernel (its chain of points in CALCUL, separators
// between its runs) within r of p.
bool curve_reaches(const KernelEntity& e, XY p, double r) {
  CPointRef node = e.head;
  bool has_previous = false;
  XY previous{};
  for (int i = 0; i < e.line_length && node != cpoint_none; ++i) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    cpoint_get(node, x, y, z, node);
    if (!present(x)) {
      has_previous = false;
      continue;
    }
    const XY q{x, y};
    if (near_segment(p, has_previous ? previous : q, q, r)) return true;
    previous = q;
    has_previous = true;
  }
  return false;
}

}  // namespace

void PartPlan::add_grid(const std::vector<float>& x, const std::vector<float>& y, int points,
                        int lines, float offset) {
  const auto index = [&](int l, int q) {
    return static_cast<std::size_t>(l) * static_cast<std::size_t>(points) +
           static_cast<std::size_t>(q);
  };
  for (int l0 = 0; l0 < std::max(lines - 1, 1); l0 += block_cells) {
    const int l1 = std::min(l0 + block_cells, lines - 1);
    for (int q0 = 0; q0 < std::max(points - 1, 1); q0 += block_cells) {
      const int q1 = std::min(q0 + block_cells, points - 1);
      PlanPiece block;
      block.points = q1 - q0 + 1;
      block.lines = l1 - l0 + 1;
      block.offset = offset;
      for (int l = l0; l <= l1; ++l) {
        for (int q = q0; q <= q1; ++q) {
          block.x.push_back(x[index(l, q)]);
          block.y.push_back(y[index(l, q)]);
        }
      }
      fit_box(block);
      if (has_point(block)) pieces_.push_back(std::move(block));
    }
  }
}

void PartPlan::add_outline(const std::vector<float>& x, const std::vector<float>& y, float offset) {
  PlanPiece outline;
  outline.x = x;
  outline.y = y;
  outline.offset = offset;
  fit_box(outline);
  if (has_point(outline)) pieces_.push_back(std::move(outline));
}

bool PartPlan::reaches(float x, float y, float radius) const {
  const XY p{x, y};
  for (const PlanPiece& piece : pieces_) {
    const double r = std::max(static_cast<double>(radius) + piece.offset, 0.0);
    if (p.x < piece.xmin - r || p.x > piece.xmax + r || p.y < piece.ymin - r ||
        p.y > piece.ymax + r)
      continue;
    if (piece.points > 0 ? grid_reaches(piece, p, r) : outline_reaches(piece, p, r)) return true;
  }
  return false;
}

bool part_under_tool(float x, float y) {
  const ProjectionKernel& k = kernel();
  if (k.plan.reaches(x, y, k.f + k.c)) return true;
  for (int i = k.first_curve_piece; i <= k.entities.size(); ++i) {
    // The piece's box is its points' widened by f + c' and 1.
    const KernelEntity e = load_entity(i);
    if (x < e.xmin || x > e.xmax || y < e.ymin || y > e.ymax) continue;
    if (curve_reaches(e, {x, y}, std::max(static_cast<double>(k.f) + e.radius, 0.0))) return true;
  }
  return false;
}

}  // namespace zmt::drill
