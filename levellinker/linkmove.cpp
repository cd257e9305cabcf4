#include "levellinker/linkmove.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "levellinker/runvalues.h"
#include "partdata/toolpath.h"
#include "stockgeom/bezier.h"
#include "stockgeom/sweep.h"
#include "stockgeom/zbuffer.h"
#include "system/separator.h"

namespace zmt::ll {

using geom::Vector3;

void ToolpathOut::put(std::string_view line) {
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
}

void ToolpathOut::header(float radius) { put(line_.header(radius, 0)); }

void ToolpathOut::move(float x, float y, float z, int code) { put(line_.move(x, y, z, code)); }

void ToolpathOut::path_break() {
  const float s = sys::separator_value;
  move(s, s, s, data::move_path_break);
}

namespace {

// A crossing this near a contour's first point is the point itself, and a
// point this near a contour lies on it.
constexpr float kBeyondStart = 0.001f;

// The crossing of p + u d, u up to `first`, with the piece ab, leaving out
// one with u x scale at or below `after`; `first` when there is none.
float piece_crossing(Point2 a, Point2 b, Point2 p, Point2 d, float scale, float after,
                     float first) {
  const Point2 q = b - a;
  const float denominator = cross_2d(d.x, q.x, d.y, q.y);
  if (std::fabs(denominator) < 1e-9f) return first;
  const Point2 w = a - p;
  const float u = cross_2d(w.x, q.x, w.y, q.y) / denominator;
  const float v = cross_2d(w.x, d.x, w.y, d.y) / denominator;
  if (v < 0.0f || v > 1.0f || u > first || u * scale <= after) return first;
  return u;
}

// The first crossing with the pieces of a flattened contour.
float first_crossing(const std::vector<Point2>& points, Point2 p, Point2 d, float scale,
                     float after, float first) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    first = piece_crossing(points[i - 1], points[i], p, d, scale, after, first);
  }
  return first;
}

// Whether p lies in the region the closed polyline runs round, or on it.
bool in_or_on(const std::vector<Point2>& points, Point2 p) {
  int winding = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point2 a = points[i];
    const Point2 b = points[(i + 1) % points.size()];
    Point2 foot = p;
    int flag = 0;
    if (segment_distance(a, b, foot, flag) <= kBeyondStart) return true;
    const float side = cross_2d(b.x - a.x, p.x - a.x, b.y - a.y, p.y - a.y);
    if (a.y <= p.y && b.y > p.y && side > 0.0f) ++winding;
    if (a.y > p.y && b.y <= p.y && side < 0.0f) --winding;
  }
  return winding != 0;
}

int lead_code(int kind) {
  switch (kind) {
    case kLeadApproach: return data::move_plunge;
    case kLeadRetract: return data::move_cut;
    default: return data::move_rapid;
  }
}

void sweep(const RunValues& v, float x1, float y1, float z1, float x2, float y2, float z2) {
  geom::zbuf_sweep_cutter(x1, y1, z1, x2, y2, z2, v.cutter_index);
}

// Highest stock along the segment under the tool, as the link queries see it:
// the disc radius is one grid step short of the tool radius because the grid
// query adds one step.
float stock_max_along(const RunValues& v, Point2 a, Point2 b) {
  const float r = v.tool_radius - geom::zbuf_step();
  return geom::zbuf_max_along_segment(a.x, a.y, b.x, b.y, r);
}

// Link height over the trimmed segment a-b: the stock under it plus a level
// step and the corner radius, or the working height plus the same when no
// stock lies there. false when the segment is too short to trim.
bool trimmed_link_height(const RunValues& v, Point2 a, Point2 b, float r, float& height) {
  Point2 ta, tb;
  const float t = 3.0f * geom::zbuf_step();
  if (trim_link_segment(a.x, a.y, b.x, b.y, t, v.tool_radius - v.corner_radius, ta, tb) == 0) {
    return false;
  }
  const float stock = stock_max_along(v, ta, tb);
  height =
      (std::fabs(stock) > sys::separator_threshold ? r : stock) + v.level_step + v.corner_radius;
  return true;
}

// The way is free at the working height: the part stays below it and the
// stock under the link is one level step above it, within half a step.
bool stock_allows_direct(const RunValues& v, float part, float floor, float height) {
  const float step = v.level_step;
  return part <= floor && std::fabs(height - step - floor) <= step / 2.0f;
}

const LevelRegion* bounded_region(const LinkLevel& level) {
  return level.region != nullptr && level.region->bounded() ? level.region : nullptr;
}

// The stock grid lets the tool go from a to b at the level: no stock stands
// within its radius above the top of the level's own layer (within half a
// level step, the tolerance of the stock test of a direct link).
bool layer_allows(const RunValues& v, const LinkLevel& level, Point2 a, Point2 b) {
  const float stock = std::min(stock_max_along(v, a, b), v.material_top);
  return stock <= std::min(level.layer_top, v.material_top) + v.level_step / 2.0f;
}

// No column of stock that the level before left between its cuts, which the
// stock grid cannot see between its nodes, stands within the tool's radius
// of the way from a to b: every point of the free region there lies within
// the tool's reach of a cut of that level or of this one.
bool clear_of_columns(const RunValues& v, const LinkLevel& level, Point2 a, Point2 b) {
  if (level.previous_cuts == nullptr || level.previous_cuts->empty() || level.cuts == nullptr) {
    return true;
  }
  static const LevelRegion anywhere;
  const LevelRegion* region = bounded_region(level);
  const float spacing = std::clamp(geom::zbuf_step() / 2.0f, 0.1f, 0.5f);
  return level.previous_cuts->clear_around(a, b, v.tool_radius, spacing, 0.02f,
                                           region != nullptr ? *region : anywhere, *level.cuts);
}

// Everything one link needs, gathered once.
struct Link {
  ToolpathOut& out;
  const RunValues& v;
  WriterState& state;
  const LinkTarget& target;
  const LinkLevel& level;
  const LevelRegion* region;  // the level's material, when its contours bound it
  Point2 p;                   // contour start
  Point2 s;                   // its direction
  Point2 t;                   // direction of the approach onto p
  Point2 w;                   // direction of the retract off the last point
  Point2 approach;            // approach start, the approach size behind p
  Point2 retract;             // retract end, the retract size past the last point
  float r = 0.0f;             // working height
  float e = 0.0f;             // lead length
  float size = 0.0f;          // approach size: e, or less where e would reach beyond a contour
  float retract_size = 0.0f;  // e, or less where e would leave the level's region

  // The descent from r + e at the approach start, then the curve onto p.
  void approach_curve() const {
    if (size < e) out.move(approach.x, approach.y, r + size, data::move_plunge);
    write_lead_move(out, p.x, p.y, r, size, t.x, t.y, 0.0f, 0.0f, kLeadApproach, target.tolerance);
  }
  // Where the rapid from `height` down onto the approach start stops: a
  // lead length above the level, or higher where the tool would meet
  // material left there, resting on it. The stock of a node may stand
  // anywhere in its cell. The stock model is filled a level step above the
  // material's top (the part's top and its allowance), the height the first
  // level is entered from: that margin is not material.
  float descent_stop(float height) const {
    const float cell = geom::zbuf_step() * std::numbers::sqrt2_v<float> / 2.0f;
    const float rest = tool_rest_height(v, approach, v.material_top, cell);
    return std::min(height, std::max(r + e, rest));
  }
  // The vertical entry at the contour start, swept from 10 above.
  void plunge_to_start() const {
    out.move(p.x, p.y, r, data::move_plunge);
    sweep(v, p.x, p.y, r + 10.0f, p.x, p.y, r);
  }
  // The part lets the tool go straight from a to b at height z: its lowest
  // point stays above the material, or its centre keeps to the level's free
  // region. A move from or to a point that the region holds in the material
  // (a special contour beyond the ordinary ones) it cannot judge.
  bool part_allows(Point2 a, Point2 b, float z) const {
    return z - v.corner_radius >= v.material_top || region == nullptr || !region->free_at(a) ||
           !region->free_at(b) || region->clear(a, b);
  }
  // A transit at `height` from a to b, raised to the safety distance above
  // the part's top where the part, or stock the level before left between
  // its cuts, does not let it pass.
  float over_part(float height, Point2 a, Point2 b) const {
    if (height - v.corner_radius >= v.material_top) return height;
    if (part_allows(a, b, height) && clear_of_columns(v, level, a, b)) return height;
    return std::max(height, v.material_top + v.corner_radius + v.safety_distance);
  }
  // A straight cut from a at height z to the contour start: the part lets
  // it pass, no column of stock stands in its way, and, unless the stock
  // along it was already found cut to the level, neither does stock above
  // the level's own layer.
  bool direct_allowed(Point2 a, float z, bool stock_tested) const {
    return part_allows(a, p, z) && clear_of_columns(v, level, a, p) &&
           (stock_tested || layer_allows(v, level, a, p));
  }
  // The link height from the stock along the whole way from the retract end
  // to the approach start: a level step above it, or above the level where
  // no stock lies there.
  float untrimmed_height() const {
    const float stock = stock_max_along(v, retract, approach);
    return (std::fabs(stock) > sys::separator_threshold ? r : stock) + v.level_step +
           v.corner_radius;
  }
};

void first_link_first_level(Link& k) {
  const RunValues& v = k.v;
  const float high = k.r + v.clearance;
  const float safe = k.r + v.safety_distance;
  k.out.path_break();
  k.out.move(k.approach.x, k.approach.y, high, data::move_rapid);
  k.out.move(k.approach.x, k.approach.y, safe, data::move_rapid);
  sweep(v, k.p.x, k.p.y, high, k.p.x, k.p.y, safe);
  k.out.move(k.approach.x, k.approach.y, k.r + k.e, data::move_plunge);
  k.approach_curve();
  k.plunge_to_start();
}

void first_link_later_level(Link& k, const LinkLevel& level, float za, bool free) {
  const RunValues& v = k.v;
  const Point2 last{level.last_x, level.last_y};
  float height = stock_max_along(v, last, k.approach) + v.level_step + v.corner_radius;
  const float dist = distance_2d(last, k.p);
  const float part =
      v.path_base_max(k.retract.x, k.retract.y, k.approach.x, k.approach.y, k.target.z);
  const float floor = std::min(k.target.z, za);
  const bool untested = !free || dist <= 2.0f * v.tool_radius;
  // The direct way runs at the previous level's height from where the tool
  // stands, then down onto the contour start.
  if ((untested || stock_allows_direct(v, part, floor, height)) &&
      k.direct_allowed({k.state.x, k.state.y}, za, !untested)) {
    k.out.path_break();
    if (k.r < za) k.out.move(k.p.x, k.p.y, za, data::move_cut);
    k.out.move(k.p.x, k.p.y, k.r, data::move_cut);
    sweep(v, last.x, last.y, height, k.p.x, k.p.y, k.r);
    return;
  }
  const float lead = level.final_lead_length;
  const float retract = std::min(lead, level.final_retract);
  const Point2 w =
      level.final_direction == Point2{} ? Point2{k.state.dx, k.state.dy} : level.final_direction;
  if (retract > 0.0f) {
    write_lead_move(k.out, k.state.x, k.state.y, za, retract, w.x, w.y, 0.0f, 0.0f, kLeadRetract,
                    k.target.tolerance);
  }
  height = std::max(height, za + lead);
  if (part > height) height = part + v.safety_distance;
  height = k.over_part(height, last, k.approach);
  k.out.move(last.x, last.y, height, data::move_rapid);
  k.out.path_break();
  k.out.move(k.approach.x, k.approach.y, height, data::move_rapid);
  k.out.move(k.approach.x, k.approach.y, k.descent_stop(height), data::move_rapid);
  sweep(v, k.p.x, k.p.y, height, k.p.x, k.p.y, k.r + k.e);
  k.out.move(k.approach.x, k.approach.y, k.r + k.e, data::move_plunge);
  k.approach_curve();
  k.plunge_to_start();
}

// Retract, rise to `height`, hop across and descend onto the approach; the
// return value is where the final sweep starts.
Vector3 lifted_link(Link& k, float za, float height, float dist) {
  const RunValues& v = k.v;
  // The hop never rises more than half the free stretch between the two
  // leads, and never goes below the safe height.
  float hop = std::max(0.0f, v.hop_height);
  if (2.0f * hop >= dist - 2.0f * k.e) hop = std::max(0.0f, (dist - 2.0f * k.e) / 2.0f);
  // A shortened retract is followed by a rise straight up to its full height.
  if (k.retract_size > 0.0f) {
    write_lead_move(k.out, k.state.x, k.state.y, za, k.retract_size, k.w.x, k.w.y, 0.0f, 0.0f,
                    kLeadRetract, k.target.tolerance);
  }
  k.out.move(k.retract.x, k.retract.y, za + k.e, data::move_rapid);
  bool rise = za + k.e < height;
  if (!rise) height = za + k.e + v.level_step;
  const float over = k.over_part(height, k.retract, k.approach);
  rise = rise || over > height;
  height = over;
  if (rise) k.out.move(k.retract.x, k.retract.y, height, data::move_rapid);
  const Point2 j = unit(k.approach - k.retract);
  k.state.jx = j.x;
  k.state.jy = j.y;
  const float top = height + hop;
  write_lead_move(k.out, k.retract.x, k.retract.y, top, hop, k.state.dx, k.state.dy, j.x, j.y,
                  kLeadHopUp, k.target.tolerance);
  const Point2 up = k.retract + hop * j;
  k.out.move(up.x, up.y, top, data::move_rapid);
  sweep(v, k.state.x, k.state.y, za, k.state.x, k.state.y, height);
  const Point2 down = k.approach - hop * j;
  k.out.move(down.x, down.y, top, data::move_rapid);
  write_lead_move(k.out, k.approach.x, k.approach.y, top, hop, k.s.x, k.s.y, j.x, j.y, kLeadHopDown,
                  k.target.tolerance);
  k.out.move(k.approach.x, k.approach.y, height, data::move_rapid);
  const float stop = k.descent_stop(height);
  k.out.move(k.approach.x, k.approach.y, stop, data::move_rapid);
  if (stop > k.r + k.e) k.out.move(k.approach.x, k.approach.y, k.r + k.e, data::move_plunge);
  k.approach_curve();
  sweep(v, k.state.x, k.state.y, height, k.p.x, k.p.y, height);
  return {k.p.x, k.p.y, height};
}

void link_within_level(Link& k, float za, float height, bool free, bool trimmed) {
  const RunValues& v = k.v;
  const Point2 last{k.state.x, k.state.y};
  const float dist = distance_2d(last, k.p);
  const float diameter = 2.0f * v.tool_radius;
  const float part =
      v.path_base_max(k.retract.x, k.retract.y, k.approach.x, k.approach.y, k.target.z);
  const float floor = std::min(k.target.z, za);
  // Before any stock height is known (first level) the placeholder height
  // says nothing about the stock, so it never makes a link direct.
  const bool near =
      !free || dist <= diameter || (trimmed && stock_allows_direct(v, part, floor, height));
  Vector3 from{last.x, last.y, za};
  int code = data::move_cut;
  if (near) {
    if (trimmed && !trimmed_link_height(v, last, k.p, k.r, height)) free = false;
    const float part2 = v.path_base_max(last.x, last.y, k.p.x, k.p.y, k.target.z);
    const bool untested = !free || dist <= diameter;
    const bool stock_free = trimmed && stock_allows_direct(v, part2, floor, height);
    if ((untested || stock_free) && k.direct_allowed(last, std::min(za, k.r), !untested)) {
      k.out.move(last.x, last.y, za, data::move_cut);
    } else {
      // A link that was not found free, or whose height the stock under it
      // did not give, rises a level step above the stock along the whole
      // way.
      if (!stock_free) {
        height = trimmed && free ? std::max(height, k.untrimmed_height()) : k.untrimmed_height();
      }
      if (part > height) height = part + v.safety_distance;
      from = lifted_link(k, za, height, dist);
      code = data::move_plunge;
    }
  } else {
    if (!trimmed) {
      height = part <= floor ? floor : part + v.safety_distance;
    } else if (height < part) {
      height = part + v.safety_distance;
    }
    from = lifted_link(k, za, height, dist);
    code = data::move_plunge;
  }
  k.out.move(k.p.x, k.p.y, k.r, code);
  sweep(v, from.x, from.y, from.z, k.p.x, k.p.y, k.r);
}

}  // namespace

void write_lead_move(ToolpathOut& out, float x, float y, float z, float e, float tx, float ty,
                     float ux, float uy, int kind, float tolerance) {
  Vector3 a0, a1, a2, a3;
  switch (kind) {
    case kLeadApproach:
      a0 = {x - e * tx, y - e * ty, z + e + 1.0f};
      a1 = {x - e * tx, y - e * ty, z + e};
      a2 = {x, y, z};
      a3 = {x + tx, y + ty, z};
      break;
    case kLeadRetract:
      a0 = {x - tx, y - ty, z};
      a1 = {x, y, z};
      a2 = {x + e * tx, y + e * ty, z + e};
      a3 = {x + e * tx, y + e * ty, z + e + 1.0f};
      break;
    case kLeadHopUp:
      a0 = {x, y, z - e - 1.0f};
      a1 = {x, y, z - e};
      a2 = {x + e * ux, y + e * uy, z};
      a3 = {x + e * ux + ux, y + e * uy + uy, z};
      break;
    case kLeadHopDown:
      a0 = {x - e * ux - ux, y - e * uy - uy, z};
      a1 = {x - e * ux, y - e * uy, z};
      a2 = {x, y, z - e};
      a3 = {x, y, z - e - 1.0f};
      break;
    default: return;
  }
  const geom::ControlPolygon curve = geom::bezier_from_points(a0, a1, a2, a3, e / 2.0f, e / 2.0f);
  std::vector<Vector3> points;
  if (geom::bezier_flatten(3, curve, points, tolerance) != 0) return;
  const int code = lead_code(kind);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    out.move(points[i].x, points[i].y, points[i].z, code);
  }
}

int trim_link_segment(float x1, float y1, float x2, float y2, float t, float m, Point2& a,
                      Point2& b) {
  const float g = distance_2d(x1, y1, x2, y2);
  if (!(g - 2.0f * t > 2.0f * m)) return 0;
  const Point2 d{(x2 - x1) / g, (y2 - y1) / g};
  a = Point2{x1, y1} + t * d;
  b = Point2{x2, y2} - t * d;
  return 1;
}

float approach_size(const LinkLevel& level, Point2 p, Point2 s, float e) {
  if (level.contours == nullptr || !(e > 0.0f)) return e;
  // Crossings of p + u (-e s), 0 < u <= 1, with the pieces of the contours;
  // one at p itself (the contour's own ends) is not beyond it.
  float first = 1.0f;
  const Point2 d = -e * s;
  if (level.contour_index != nullptr) {
    level.contour_index->visit_near(p, p + d, [&](Point2 a, Point2 b) {
      first = piece_crossing(a, b, p, d, e, kBeyondStart, first);
    });
    return first * e;
  }
  for (const FlatContour& contour : *level.contours) {
    first = first_crossing(contour.points, p, d, e, kBeyondStart, first);
  }
  return first * e;
}

float retract_size(const LinkLevel& level, Point2 p, Point2 w, float e) {
  if (level.contours == nullptr || !(e > 0.0f)) return e;
  const Point2 end = p + e * w;
  bool start_in = false;
  for (const FlatContour& contour : *level.contours) {
    if (!contour.bounds_region) continue;
    if (in_or_on(contour.points, end)) return e;
    start_in = start_in || in_or_on(contour.points, p);
  }
  if (!start_in) return e;
  // Where p + u e w first meets a bounding contour, from p itself on.
  const float none = 2.0f;
  float first = none;
  for (const FlatContour& contour : *level.contours) {
    if (contour.bounds_region) {
      first = first_crossing(contour.points, p, e * w, e, -kBeyondStart, first);
    }
  }
  return first == none ? 0.0f : std::max(0.0f, first) * e;
}

namespace {

// A lead that does not fit along its own direction is turned by this much at
// a time, either way, up to half a turn.
constexpr int kLeadTurns = 12;
constexpr float kLeadTurn = std::numbers::pi_v<float> / 12.0f;

Point2 turned(Point2 d, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {d.x * c - d.y * s, d.x * s + d.y * c};
}

// The lead along d when `run` (how far a lead may go along a direction, up
// to e) lets it go the whole e; otherwise the direction nearest to d in
// which it does, or the one in which it goes furthest.
template <typename Run>
Lead fit_lead(Point2 d, float e, Run run) {
  Lead best{d, run(d)};
  if (!(best.size < e)) return best;
  for (int k = 1; k <= kLeadTurns; ++k) {
    for (const float side : {1.0f, -1.0f}) {
      const Point2 u = turned(d, side * static_cast<float>(k) * kLeadTurn);
      const float size = run(u);
      if (!(size < e)) return {u, e};
      if (size > best.size) best = {u, size};
    }
  }
  return best;
}

// A lead that fits the part but meets stock above the level's own layer
// is taken only when no direction gives one that fits both; a lead that may
// not turn is then left out.
template <typename Run>
Lead fit_lead_to_stock(const RunValues& v, const LinkLevel& level, Point2 p, Point2 d, float e,
                       bool turn, Run part_run) {
  auto run = [&](Point2 u) {
    const float size = part_run(u);
    return size > 0.0f && !layer_allows(v, level, p, p + size * u) ? 0.0f : size;
  };
  const Lead fitted = turn ? fit_lead(d, e, run) : Lead{d, run(d)};
  if (fitted.size > 0.0f || !turn) return fitted;
  return fit_lead(d, e, part_run);
}

// A lead off a point that the region holds in the material (a special contour
// beyond the ordinary ones) is not judged by it.
const LevelRegion* region_at(const LinkLevel& level, Point2 p) {
  const LevelRegion* region = bounded_region(level);
  return region != nullptr && region->free_at(p) ? region : nullptr;
}

}  // namespace

Lead approach_lead(const LinkLevel& level, const RunValues& values, Point2 p, Point2 s, float e) {
  const LevelRegion* region = region_at(level, p);
  auto run = [&](Point2 u) {
    const float size = region == nullptr ? e : region->free_run(p, u, e);
    return size > 0.0f ? approach_size(level, p, Point2{} - u, size) : 0.0f;
  };
  const Point2 back = Point2{} - s;
  if (region == nullptr || !(e > 0.0f)) return {back, run(back)};
  return fit_lead_to_stock(values, level, p, back, e, true, run);
}

Lead retract_lead(const LinkLevel& level, const RunValues& values, Point2 p, Point2 w, float e,
                  bool turn) {
  const LevelRegion* region = region_at(level, p);
  if (region == nullptr || !(e > 0.0f)) return {w, retract_size(level, p, w, e)};
  return fit_lead_to_stock(values, level, p, w, e, turn,
                           [&](Point2 u) { return region->free_run(p, u, e); });
}

// Each cell within the tool's radius meets the tool's lower surface over it:
// the flat of the end a corner radius below the reference point, the corner's
// round beyond. A node's stock taken to reach `spread` towards the tool meets
// it that much nearer its axis.
float tool_rest_height(const RunValues& v, Point2 p, float material_top, float spread) {
  const geom::ZBuffer& g = geom::zbuf_grid();
  float rest = geom::kNoStock;
  if (g.cells.empty() || !(g.step > 0.0f) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
    return rest;
  }
  const float radius = v.tool_radius;
  const float rc = v.corner_radius;
  const float flat = radius - rc;
  const float reach = radius + std::max(0.0f, spread);
  const std::int64_t i0 = std::max<std::int64_t>(0, g.column_of(p.x - reach));
  const std::int64_t i1 = std::min<std::int64_t>(g.nx - 1, g.column_of(p.x + reach));
  const std::int64_t j0 = std::max<std::int64_t>(0, g.row_of(p.y - reach));
  const std::int64_t j1 = std::min<std::int64_t>(g.ny - 1, g.row_of(p.y + reach));
  for (std::int64_t j = j0; j <= j1; ++j) {
    const float dy = g.y0 + static_cast<float>(j) * g.step - p.y;
    for (std::int64_t i = i0; i <= i1; ++i) {
      const float dx = g.x0 + static_cast<float>(i) * g.step - p.x;
      const float d = std::max(0.0f, std::sqrt(dx * dx + dy * dy) - std::max(0.0f, spread));
      if (d > radius) continue;
      const float round = std::max(0.0f, d - flat);
      const float lift = std::sqrt(std::max(0.0f, rc * rc - round * round));
      rest = std::max(rest, std::min(g.at(i, j), material_top) + lift);
    }
  }
  return rest;
}

void write_link_move(ToolpathOut& out, const RunValues& values, WriterState& state,
                     const LinkTarget& target, LinkLevel& level) {
  Link k{out,          values,
         state,        target,
         level,        bounded_region(level),
         target.start, unit(target.second - target.start),
         {},           {},
         {},           {},
         target.z,     target.lead};
  const Lead in = approach_lead(level, values, k.p, k.s, k.e);
  k.t = Point2{} - in.direction;
  k.size = in.size;
  k.approach = k.p + k.size * in.direction;
  // The first link of a level retracts from the previous level's end, whose
  // retract that level's end has sized.
  const Point2 last{state.x, state.y};
  const Lead out_lead = level.first_move == 1
                            ? Lead{{state.dx, state.dy}, k.e}
                            : retract_lead(level, values, last, {state.dx, state.dy}, k.e, true);
  k.w = out_lead.direction;
  k.retract_size = out_lead.size;
  k.retract = last + k.retract_size * k.w;
  float za = state.z;
  float height = 0.0f;
  bool free = true;
  bool trimmed = false;
  const bool at_last_point = k.p.x == state.x && k.p.y == state.y;
  if (level.first_level == 1 || at_last_point) {
    za = k.r;
  } else if (trimmed_link_height(values, k.retract, k.approach, k.r, height)) {
    trimmed = true;
  } else {
    za = k.r;
    free = false;
  }
  if (level.first_move == 1) {
    if (level.first_level == 1) {
      first_link_first_level(k);
    } else {
      first_link_later_level(k, level, za, free);
    }
    level.first_move = 0;
    return;
  }
  if (std::fabs(k.p.x - state.x) > 0.01f || std::fabs(k.p.y - state.y) > 0.01f) {
    link_within_level(k, za, height, free, trimmed);
  }
}

}  // namespace zmt::ll
