#include "levellinker/region.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "levellinker/ranger.h"

namespace zmt::ll {

namespace {

// One closed contour of the level, flattened.
struct Loop {
  std::vector<Point2> points;
  double area = 0.0;  // signed, counter-clockwise positive
  Box2 box;
  int parent = -1;  // the smallest loop holding it
  bool island = false;
  bool has_island_child = false;
};

// The contour's points as written, closed from the last back to the first;
// false for an open contour (ends more than 0.1 apart in x or in y).
bool closed_points(const Contour& contour, std::vector<Point2>& points) {
  const float tolerance = std::max(contour.toler(), 0.01f);
  for (const Courbe& curve : contour.items()) {
    for (const Point2& p : flatten_curve(curve, tolerance)) {
      if (points.empty() || !(points.back() == p)) points.push_back(p);
    }
  }
  if (points.size() < 3) return false;
  const Point2 a = points.front();
  const Point2 b = points.back();
  if (std::fabs(a.x - b.x) > 0.1f || std::fabs(a.y - b.y) > 0.1f) return false;
  if (a == b) points.pop_back();
  return points.size() >= 3;
}

double signed_area(const std::vector<Point2>& points) {
  double twice = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point2 a = points[i];
    const Point2 b = points[(i + 1) % points.size()];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return twice / 2.0;
}

Box2 box_of(const std::vector<Point2>& points) {
  Box2 box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point2& p : points) {
    box.xmin = std::min(box.xmin, p.x);
    box.ymin = std::min(box.ymin, p.y);
    box.xmax = std::max(box.xmax, p.x);
    box.ymax = std::max(box.ymax, p.y);
  }
  return box;
}

bool box_holds(const Box2& outer, const Box2& inner) {
  return outer.xmin <= inner.xmin && outer.ymin <= inner.ymin && outer.xmax >= inner.xmax &&
         outer.ymax >= inner.ymax;
}

// Even-odd test of the point against one closed polyline.
bool in_polygon(const std::vector<Point2>& points, Point2 p) {
  bool in = false;
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Point2 a = points[i];
    const Point2 b = points[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
      in = !in;
    }
  }
  return in;
}

// The loops, each with the smallest loop whose polygon holds its first point.
void nest(std::vector<Loop>& loops) {
  for (std::size_t i = 0; i < loops.size(); ++i) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < loops.size(); ++j) {
      const double area = std::fabs(loops[j].area);
      if (j == i || !(area > std::fabs(loops[i].area)) || !(area < best)) continue;
      if (!box_holds(loops[j].box, loops[i].box)) continue;
      if (!in_polygon(loops[j].points, loops[i].points[0])) continue;
      best = area;
      loops[i].parent = static_cast<int>(j);
    }
  }
}

// Whether the loop bounds the material: an outermost loop (the material
// outside it), the innermost ring round an island (inside it), or a hole in
// such an island's material.
bool bounds_material(const std::vector<Loop>& loops, const Loop& loop) {
  if (loop.island) return !loop.has_island_child;
  if (loop.parent < 0) return true;
  const Loop& parent = loops[static_cast<std::size_t>(loop.parent)];
  return parent.island && !parent.has_island_child;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The most that a coarse flattening tolerance widens the boundary.
constexpr double kCoarsestOn = 0.1;

}  // namespace

RegionSides LevelRegion::build(const Niveau& level, int& contour) {
  reset();
  contour = -1;
  std::vector<Loop> loops;
  std::vector<int> index_of;
  for (int k = 0; k < level.count(); ++k) {
    const Contour& c = level.items()[static_cast<std::size_t>(k)];
    if (c.is_empty()) continue;
    Loop loop;
    if (!closed_points(c, loop.points)) return RegionSides::unbounded;
    loop.area = signed_area(loop.points);
    loop.box = box_of(loop.points);
    // A loop of no area turns neither way, and one that is not finite lies
    // nowhere: neither bounds anything.
    const Box2& b = loop.box;
    if (!(std::fabs(loop.area) > 1e-6) || !std::isfinite(loop.area) ||
        !std::isfinite(b.xmax - b.xmin) || !std::isfinite(b.ymax - b.ymin)) {
      continue;
    }
    loops.push_back(std::move(loop));
    index_of.push_back(k);
  }
  if (loops.empty()) return RegionSides::unbounded;
  nest(loops);
  // The outermost loops bound the outside: they all turn one way, and a loop
  // turning the other way runs round an island.
  int sense = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (loops[i].parent >= 0) continue;
    const int s = loops[i].area > 0.0 ? 1 : -1;
    if (sense == 0) sense = s;
    if (s != sense) {
      contour = index_of[i];
      return RegionSides::ambiguous;
    }
  }
  for (Loop& loop : loops) loop.island = (loop.area > 0.0 ? 1 : -1) != sense;
  for (const Loop& loop : loops) {
    if (loop.island && loop.parent >= 0) {
      loops[static_cast<std::size_t>(loop.parent)].has_island_child = true;
    }
  }
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const Loop& loop = loops[i];
    if (!bounds_material(loops, loop)) continue;
    const Contour& c = level.items()[static_cast<std::size_t>(index_of[i])];
    on_ = std::max(on_, std::min(static_cast<double>(c.toler()), kCoarsestOn));
    for (std::size_t k = 0; k < loop.points.size(); ++k) {
      const Point2 a = loop.points[k];
      const Point2 b = loop.points[(k + 1) % loop.points.size()];
      pieces_.push_back({a.x, a.y, b.x, b.y});
    }
  }
  index_pieces();
  return RegionSides::bounded;
}

void LevelRegion::reset() {
  on_ = kOnContour;
  pieces_.clear();
  buckets_.clear();
  nx_ = 0;
  ny_ = 0;
}

// Buckets of a side that holds a few pieces each, at most 1024 a side.
void LevelRegion::index_pieces() {
  if (pieces_.empty()) return;
  double xmin = pieces_[0].ax, xmax = xmin, ymin = pieces_[0].ay, ymax = ymin;
  for (const Piece& p : pieces_) {
    xmin = std::min({xmin, p.ax, p.bx});
    xmax = std::max({xmax, p.ax, p.bx});
    ymin = std::min({ymin, p.ay, p.by});
    ymax = std::max({ymax, p.ay, p.by});
  }
  const double w = xmax - xmin;
  const double h = ymax - ymin;
  cell_ = std::max({std::sqrt(w * h / static_cast<double>(pieces_.size())) * 2.0,
                    std::max(w, h) / 1024.0, 1e-3});
  x0_ = xmin - cell_;
  y0_ = ymin - cell_;
  nx_ = static_cast<long>(w / cell_) + 3;
  ny_ = static_cast<long>(h / cell_) + 3;
  buckets_.assign(static_cast<std::size_t>(nx_ * ny_), {});
  for (std::size_t k = 0; k < pieces_.size(); ++k) {
    const Piece& p = pieces_[k];
    const Cell lo = cell_of(std::min(p.ax, p.bx), std::min(p.ay, p.by));
    const Cell hi = cell_of(std::max(p.ax, p.bx), std::max(p.ay, p.by));
    for (long j = lo.j; j <= hi.j; ++j) {
      for (long i = lo.i; i <= hi.i; ++i)
        buckets_[static_cast<std::size_t>(j * nx_ + i)].push_back(k);
    }
  }
}

LevelRegion::Cell LevelRegion::cell_of(double x, double y) const {
  auto clamp = [](double v, long n) {
    if (!(v > 0.0)) return 0L;
    return static_cast<long>(std::min(static_cast<double>(n - 1), v));
  };
  return {clamp((x - x0_) / cell_, nx_), clamp((y - y0_) / cell_, ny_)};
}

void LevelRegion::gather(long i0, long j0, long i1, long j1, std::vector<std::size_t>& out) const {
  for (long j = j0; j <= j1; ++j) {
    for (long i = i0; i <= i1; ++i) {
      const auto& bucket = buckets_[static_cast<std::size_t>(j * nx_ + i)];
      out.insert(out.end(), bucket.begin(), bucket.end());
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// The buckets along the segment, walked from one to the next across the
// bucket lines, the segment first clipped to the index.
void LevelRegion::gather_along(double ax, double ay, double bx, double by,
                               std::vector<std::size_t>& out) const {
  const double dx = bx - ax;
  const double dy = by - ay;
  double t0 = 0.0;
  double t1 = 1.0;
  const double xmax = x0_ + static_cast<double>(nx_) * cell_;
  const double ymax = y0_ + static_cast<double>(ny_) * cell_;
  for (const auto& [d, lo, hi, a] :
       {std::array<double, 4>{dx, x0_, xmax, ax}, std::array<double, 4>{dy, y0_, ymax, ay}}) {
    if (d == 0.0) {
      if (a < lo || a > hi) return;
      continue;
    }
    double u = (lo - a) / d;
    double v = (hi - a) / d;
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
  }
  if (t0 > t1) return;
  Cell c = cell_of(ax + t0 * dx, ay + t0 * dy);
  const Cell end = cell_of(ax + t1 * dx, ay + t1 * dy);
  const long sx = dx > 0.0 ? 1 : -1;
  const long sy = dy > 0.0 ? 1 : -1;
  const double inf = std::numeric_limits<double>::infinity();
  auto next_line = [&](long i, long s, double origin, double a, double d) {
    if (d == 0.0) return inf;
    const double line = origin + static_cast<double>(i + (s > 0 ? 1 : 0)) * cell_;
    return (line - a) / d;
  };
  double tx = next_line(c.i, sx, x0_, ax, dx);
  double ty = next_line(c.j, sy, y0_, ay, dy);
  const double step_x = dx == 0.0 ? inf : cell_ / std::fabs(dx);
  const double step_y = dy == 0.0 ? inf : cell_ / std::fabs(dy);
  for (long guard = std::labs(end.i - c.i) + std::labs(end.j - c.j) + 2; guard > 0; --guard) {
    const auto& bucket = buckets_[static_cast<std::size_t>(c.j * nx_ + c.i)];
    out.insert(out.end(), bucket.begin(), bucket.end());
    if (c.i == end.i && c.j == end.j) break;
    if (tx < ty) {
      c.i = std::clamp(c.i + sx, 0L, nx_ - 1);
      tx += step_x;
    } else {
      c.j = std::clamp(c.j + sy, 0L, ny_ - 1);
      ty += step_y;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Even-odd count of the bounding contours round the point: odd is free.
bool LevelRegion::inside(double x, double y) const {
  if (y < y0_ || y > y0_ + static_cast<double>(ny_) * cell_) return false;
  const Cell c = cell_of(x, y);
  std::vector<std::size_t> found;
  gather(c.i, c.j, nx_ - 1, c.j, found);
  bool in = false;
  for (std::size_t k : found) {
    const Piece& p = pieces_[k];
    if ((p.ay > y) != (p.by > y) && x < p.ax + (y - p.ay) * (p.bx - p.ax) / (p.by - p.ay)) {
      in = !in;
    }
  }
  return in;
}

bool LevelRegion::near(double x, double y, double tolerance) const {
  const Cell lo = cell_of(x - tolerance, y - tolerance);
  const Cell hi = cell_of(x + tolerance, y + tolerance);
  std::vector<std::size_t> found;
  gather(lo.i, lo.j, hi.i, hi.j, found);
  for (std::size_t k : found) {
    const Piece& p = pieces_[k];
    const double dx = p.bx - p.ax;
    const double dy = p.by - p.ay;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0.0 ? ((x - p.ax) * dx + (y - p.ay) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if (std::hypot(p.ax + t * dx - x, p.ay + t * dy - y) <= tolerance) return true;
  }
  return false;
}

// A point that lies nowhere is never free.
bool LevelRegion::free_at(double x, double y) const {
  if (pieces_.empty()) return true;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  return inside(x, y) || near(x, y, on_);
}

bool LevelRegion::free_at(Point2 p) const { return free_at(p.x, p.y); }

std::vector<double> LevelRegion::crossings(double ax, double ay, double bx, double by, double lo,
                                           double hi) const {
  std::vector<std::size_t> found;
  gather_along(ax, ay, bx, by, found);
  std::vector<double> out;
  const double dx = bx - ax;
  const double dy = by - ay;
  for (std::size_t k : found) {
    const Piece& p = pieces_[k];
    const double ex = p.bx - p.ax;
    const double ey = p.by - p.ay;
    const double d = cross(dx, dy, ex, ey);
    // Parallel pieces run along the segment: on the boundary, no crossing.
    if (std::fabs(d) <= 1e-12 * std::hypot(dx, dy) * std::hypot(ex, ey)) continue;
    const double wx = p.ax - ax;
    const double wy = p.ay - ay;
    const double t = cross(wx, wy, ex, ey) / d;
    const double s = cross(wx, wy, dx, dy) / d;
    if (s >= 0.0 && s <= 1.0 && t > lo && t < hi) out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The crossings split a move into stretches that keep to one side each (a
// crossing at a corner that the move only touches leaves it on the same
// side): the middle of each stretch tells its side.
bool LevelRegion::clear(Point2 a, Point2 b) const { return free_run(a, b - a, 1.0f) >= 1.0f; }

float LevelRegion::free_run(Point2 p, Point2 d, float length) const {
  if (pieces_.empty() || !(length > 0.0f)) return length;
  const double ex = static_cast<double>(d.x) * length;
  const double ey = static_cast<double>(d.y) * length;
  const double reach = std::hypot(ex, ey);
  if (!std::isfinite(reach) || !free_at(p)) return 0.0f;
  if (!(reach > 0.0)) return length;
  // Crossings that near the start are where the move leaves the
  // boundary it starts on.
  const double start = std::min(0.5, on_ / reach);
  std::vector<double> cuts = crossings(p.x, p.y, p.x + ex, p.y + ey, start, 1.0);
  cuts.push_back(1.0);
  double from = 0.0;
  for (double to : cuts) {
    const double middle = (std::max(from, start) + to) / 2.0;
    if (!free_at(p.x + middle * ex, p.y + middle * ey)) {
      return static_cast<float>(std::max(from, 0.0)) * length;
    }
    from = to;
  }
  return length;
}

}  // namespace zmt::ll
