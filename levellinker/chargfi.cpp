#include "levellinker/chargfi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "levellinker/ranger.h"
#include "levellinker/runvalues.h"
#include "partdata/toolpath.h"
#include "stockgeom/sweep.h"
#include "stockgeom/zbuffer.h"
#include "system/separator.h"

namespace zmt::ll {

namespace {

// Truncation toward zero, held inside the int range (NaN gives 0).
int truncate_int(float value) {
  if (std::isnan(value)) return 0;
  const double v = std::trunc(static_cast<double>(value));
  if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

// The objects the loader gathers records into before copies of them go to
// the level.
struct PendingLevel {
  PointCourbe point;
  Courbe curve;
  Contour contour;
  bool accept = true;

  // A curve needs two points to be a segment, and a contour one curve to
  // be machined; shorter ones are left out of the level.
  void close_curve() {
    if (curve.count() >= 2) contour.append(curve);
    curve.clear();
  }
  void close_contour(Niveau& level) {
    if (contour.count() > 0) level.append(contour);
    contour.clear();
  }
};

// Applies one record; true when it ended the level.
bool apply_record(char letter, float first, float second, PendingLevel& p, Niveau& level,
                  bool end_returns) {
  switch (letter) {
    case 'n':
      level.set_z(first);
      level.set_geometry_type(truncate_int(second));
      break;
    case 'b': level.set_drill_point(first, second); break;
    case 'c':
      if (first == 999.0f) p.accept = false;
      if (p.contour.count() >= 1 && p.accept) {
        level.append(p.contour);
        p.contour.clear();
      }
      p.contour.set_type(truncate_int(second));
      break;
    case 'd': p.contour.set_status(truncate_int(first)); break;
    case 'p':
      if (p.accept) {
        p.point.set(first, second);
        p.curve.append(p.point);
      }
      break;
    case 'm':
      if (p.curve.count() >= 1 && p.accept) p.close_curve();
      break;
    case 'f':
      if (p.accept) {
        p.contour.set_tolerance(first);
        p.contour.set_toler(first);
        p.close_curve();
      }
      break;
    case 'e': p.close_contour(level); return end_returns;
    default: break;  // 'r' carries nothing for a level
  }
  return false;
}

}  // namespace

int load_level(std::FILE* stream, Niveau& level) {
  LoadEnd end;
  return load_level(stream, level, end);
}

int load_level(std::FILE* stream, Niveau& level, LoadEnd& end) {
  end = LoadEnd{};
  PendingLevel pending;
  char letter = 0;
  float first = 0.0f;
  float second = 0.0f;
  while (nurbsbin_read(stream, letter, first, second) == 1) {
    end.partial_level = true;
    if (apply_record(letter, first, second, pending, level, true)) {
      end.partial_level = false;
      return 1;
    }
  }
  end.how = stream_state().last_end;
  std::fclose(stream);
  return 0;
}

int load_all_levels(Niveau& level) {
  std::FILE* stream = nurbsbin_open("c_bin", "r+b");
  if (stream == nullptr) return -1;
  PendingLevel pending;
  char letter = 0;
  float first = 0.0f;
  float second = 0.0f;
  nurbsbin_read(stream, letter, first, second);
  while (nurbsbin_read(stream, letter, first, second) == 1) {
    apply_record(letter, first, second, pending, level, false);
  }
  std::fclose(stream);
  return 0;
}

bool contour_has_stock(const Contour& contour, float tool_radius, float tip, float level_step) {
  if (is_special(contour)) return true;
  const float t = std::min(level_step / 5.0f, 0.25f);
  for (const Courbe& curve : contour.items()) {
    if (curve.count() < 2) continue;
    Point2 sample = first_point(curve);
    if (curve.count() <= 2) {
      const PointCourbe& b = curve.items()[1];
      sample = 0.5f * (sample + Point2{b.x, b.y});
    }
    const float h = geom::zbuf_max_in_disc(sample.x, sample.y, tool_radius);
    if (h > tip && std::fabs(tip - h) > t) return true;
  }
  return false;
}

namespace {

struct Side {
  Point2 a;
  Point2 b;
  Point2 outward;
};

// The window sides in the order they are tested.
std::array<Side, 4> window_sides(const WindowBox& box) {
  return {{{{box.xmin, box.ymin}, {box.xmin, box.ymax}, {-1.0f, 0.0f}},
           {{box.xmin, box.ymax}, {box.xmax, box.ymax}, {0.0f, 1.0f}},
           {{box.xmax, box.ymin}, {box.xmax, box.ymax}, {1.0f, 0.0f}},
           {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {0.0f, -1.0f}}}};
}

Courbe straight_curve(Point2 a, Point2 b) {
  Courbe curve;
  PointCourbe p;
  p.set(a.x, a.y);
  curve.append(p);
  p.set(b.x, b.y);
  curve.append(p);
  return curve;
}

Point2 contour_start(const Contour& contour) { return first_point(contour.front()); }
Point2 contour_end(const Contour& contour) { return last_point(contour.back()); }

// Open: the contour's ends differ by more than 0.1 in x or in y.
bool is_open(const Contour& contour) {
  const Point2 a = contour_start(contour);
  const Point2 b = contour_end(contour);
  return std::fabs(a.x - b.x) > 0.1f || std::fabs(a.y - b.y) > 0.1f;
}

}  // namespace

bool box_side_direction(const WindowBox& box, Point2 point, Point2& direction) {
  for (const Side& side : window_sides(box)) {
    Point2 p = point;
    int flag = 0;
    if (segment_distance(side.a, side.b, p, flag) < 0.5f && flag == 0) {
      direction = side.outward;
      return true;
    }
  }
  return false;
}

void nearest_box_side(const WindowBox& box, Point2 point, Point2& direction) {
  float best = 99999.0f;
  for (const Side& side : window_sides(box)) {
    Point2 p = point;
    int flag = 0;
    const float d = segment_distance(side.a, side.b, p, flag);
    if (d < best) {
      best = d;
      direction = side.outward;
    }
  }
}

int extend_to_box(const WindowBox& box, Contour& contour, float length, int both) {
  if (contour.is_empty()) return 0;
  int prepended = 0;
  Point2 dir;
  const Point2 start = contour_start(contour);
  if (box_side_direction(box, start, dir)) {
    contour.prepend(straight_curve(start + length * dir, start));
    prepended = 1;
  }
  const Point2 end = contour_end(contour);
  if (both != 1 && box_side_direction(box, end, dir)) {
    contour.append(straight_curve(end, end + length * dir));
  }
  return prepended;
}

int lead_in_from_box(const WindowBox& box, Contour& contour, float length) {
  if (contour.is_empty()) return 0;
  Point2 dir;
  const Point2 start = contour_start(contour);
  nearest_box_side(box, start, dir);
  const Point2 q = start + length * dir;
  if (part_height_at(q.x, q.y) >= -sys::separator_threshold) return 0;
  contour.prepend(straight_curve(q, start));
  return 1;
}

// ---------------------------------------------------------------------------
// Contour writers

LevelWriter::LevelWriter(ToolpathOut& out, const RunValues& values, LevelHandover& handover,
                         const WindowBox& box)
    : out_(out), v_(values), state_(handover.state), link_(handover.link), box_(box) {}

void LevelWriter::begin_pass() {
  sweep_x_.clear();
  sweep_y_.clear();
  sweep_z_.clear();
}

// Writes one cutting point; a swept point joins the sweep buffer, which is
// swept in batches of 9999 points sharing their boundary point.
void LevelWriter::cut(Point2 p, float z, bool swept) {
  out_.move(p.x, p.y, z, data::move_cut);
  const Point2 d{p.x - state_.x, p.y - state_.y};
  if (d.x != 0.0f || d.y != 0.0f) {
    const Point2 u = unit(d);
    state_.dx = u.x;
    state_.dy = u.y;
  }
  state_.x = p.x;
  state_.y = p.y;
  state_.z = z;
  if (!swept) return;
  sweep_x_.push_back(p.x);
  sweep_y_.push_back(p.y);
  sweep_z_.push_back(z);
  if (sweep_x_.size() >= 9999) {
    end_pass();
    sweep_x_.push_back(p.x);
    sweep_y_.push_back(p.y);
    sweep_z_.push_back(z);
  }
}

void LevelWriter::end_pass() {
  for (std::size_t k = 1; k < sweep_x_.size(); ++k) {
    if (sweep_z_[k - 1] == level_z_ && sweep_z_[k] == level_z_) {
      passes_.add({sweep_x_[k - 1], sweep_y_[k - 1]}, {sweep_x_[k], sweep_y_[k]});
    }
  }
  if (sweep_x_.size() >= 2) {
    geom::zbuf_sweep_polyline(static_cast<int>(sweep_x_.size()), sweep_x_, sweep_y_, sweep_z_,
                              v_.cutter_index);
  }
  begin_pass();
}

void LevelWriter::link_to(const Contour& contour, float height, float tolerance, float lead) {
  const Courbe& first = contour.front();
  LinkTarget target;
  target.start = first_point(first);
  target.second =
      first.count() >= 2 ? Point2{first.items()[1].x, first.items()[1].y} : target.start;
  target.z = height;
  target.lead = lead;
  target.tolerance = tolerance;
  write_link_move(out_, v_, state_, target, link_);
}

void LevelWriter::write_contour(const Contour& contour, float height, float tolerance) {
  if (contour.is_empty()) return;
  link_to(contour, height, tolerance, lead_);
  write_contour_pass(contour, height, tolerance);
}

void LevelWriter::write_contour_pass(const Contour& contour, float height, float tolerance,
                                     int first_curve) {
  std::vector<std::vector<Point2>> curves;
  const auto& items = contour.items();
  for (std::size_t i = static_cast<std::size_t>(std::max(first_curve, 0)); i < items.size(); ++i) {
    curves.push_back(flatten_curve(items[i], tolerance));
  }
  write_curves(curves, height, tolerance);
}

void LevelWriter::write_contour_pass_directed(const Contour& contour, float height, float tolerance,
                                              int reverse) {
  if (reverse == 0) {
    write_contour_pass(contour, height, tolerance);
    return;
  }
  std::vector<std::vector<Point2>> curves;
  const auto& items = contour.items();
  for (auto c = items.rbegin(); c != items.rend(); ++c) {
    curves.push_back(flatten_curve(*c, tolerance));
    std::reverse(curves.back().begin(), curves.back().end());
  }
  write_curves(curves, height, tolerance);
}

// Writes the flattened curves in order, each without its last point, which
// the next curve starts with, and the very last point at the end. Where a
// curve does not start at the end of the one before (an open contour
// rotated to its entry point), that end is written and the tool goes on to
// the next curve by a link move, which is tested against the stock, instead
// of one cutting line across whatever lies between.
void LevelWriter::write_curves(const std::vector<std::vector<Point2>>& curves, float height,
                               float tolerance) {
  begin_pass();
  Point2 last;
  bool any = false;
  for (const std::vector<Point2>& points : curves) {
    if (points.empty()) continue;
    const Point2 start = points.front();
    if (any && (std::fabs(start.x - last.x) > 0.01f || std::fabs(start.y - last.y) > 0.01f)) {
      cut(last, height);
      end_pass();
      LinkTarget target{start, points.size() > 1 ? points[1] : start, height, lead_, tolerance};
      write_link_move(out_, v_, state_, target, link_);
    }
    for (std::size_t k = 0; k + 1 < points.size(); ++k) cut(points[k], height);
    last = points.back();
    any = true;
  }
  if (any) cut(last, height);
  end_pass();
}

// Passes from one level step above down to z: every intermediate step, and
// a last pass at z when the steps do not end there. The first pass never
// lies below z, and a step that is not positive gives one pass at z.
void LevelWriter::write_stepped(const Contour& contour, float z, float tolerance, bool open) {
  const RunValues& v = v_;
  const float s = v.intermediate_step != 0.0f ? v.intermediate_step : v.level_step;
  float top = z;
  if (s > 0.0f) top = std::max(z, z + v.level_step - s);
  write_contour(contour, top, tolerance);
  int reverse = 0;
  float height = top;
  for (int k = 1; s > 0.0f; ++k) {
    const float next = top - static_cast<float>(k) * s;
    if (next < z) break;
    height = next;
    reverse = open ? 1 - reverse : 0;
    write_contour_pass_directed(contour, height, tolerance, reverse);
  }
  if (height > z + 0.01f) {
    reverse = open ? 1 - reverse : 0;
    write_contour_pass_directed(contour, z, tolerance, reverse);
  }
}

void LevelWriter::write_stepped_closed(const Contour& contour, float z, float tolerance) {
  write_stepped(contour, z, tolerance, false);
}

void LevelWriter::write_stepped_open(const Contour& contour, float z, float tolerance) {
  write_stepped(contour, z, tolerance, true);
}

// The lead length shrinks to half the distance to a neighbour nearer than
// one lateral step.
void LevelWriter::neighbour_test(const Contour& contour, const Contour* other) {
  if (other == nullptr || other->is_empty()) return;
  const Point2 p = contour_start(*other);
  const float d = distance_to_contour_curves(contour, p.x, p.y);
  if (d < v_.lateral_step) lead_ = d / 2.0f;
}

namespace {

// The curve reflected across the line through p along the unit direction d.
Courbe mirrored(const Courbe& curve, Point2 p, Point2 d) {
  Courbe out = curve;
  out.clear();
  out.set_type(curve.type());
  for (const PointCourbe& q : curve.items()) {
    const Point2 v = Point2{q.x, q.y} - p;
    const float along = v.x * d.x + v.y * d.y;
    const Point2 r = p + (2.0f * along) * d - v;
    PointCourbe m;
    m.set(r.x, r.y);
    out.append(m);
  }
  return out;
}

bool curve_clear(const LevelRegion& region, const Courbe& curve, float tolerance) {
  const std::vector<Point2> points = flatten_curve(curve, tolerance);
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (!region.clear(points[k - 1], points[k])) return false;
  }
  return true;
}

}  // namespace

// A lead-in keeps to the level's free region: where it does not (it comes
// from the material's side, or across a corner of the contour), its mirror
// image across the contour's direction at its start does, or the contour is
// entered without it.
void LevelWriter::keep_lead_in_clear(Contour& contour, float tolerance) const {
  const LevelRegion* region = link_.region;
  if (region == nullptr || !region->bounded() || contour.count() < 2) return;
  const Courbe& lead = contour.front();
  if (lead.type() != kCurvedLeadIn && lead.type() != kStraightLeadIn) return;
  if (curve_clear(*region, lead, tolerance)) return;
  const Courbe& first = contour.items()[1];
  const Point2 p = first_point(first);
  const Courbe flipped = mirrored(lead, p, unit(last_point(first) - p));
  if (curve_clear(*region, flipped, tolerance)) {
    contour.front() = flipped;
    return;
  }
  contour.remove_first();
}

// Whether the contour would cut stock that the level's cuts so far have left
// between the stock grid's nodes (a strip narrower than a cell between two
// passes): some point of the free region within the tool's reach of it lies
// beyond that reach of every cut at the level. The reach is where the tool's
// lower surface stands the stock test's tolerance above its lowest point.
// Before the level has cut anything, the grid's word stands: what cut the
// stock there was no cut of this level.
bool LevelWriter::leaves_stock_uncut(const Contour& contour, float tolerance) const {
  if (passes_.empty()) return false;
  const RunValues& v = v_;
  const float t = std::min(v.level_step / 5.0f, 0.25f);
  const float rc = std::max(0.0f, v.corner_radius);
  const float reach =
      (v.tool_radius - rc) + std::sqrt(std::max(0.0f, rc * rc - (rc - t) * (rc - t)));
  const float spacing = std::clamp(geom::zbuf_step() / 4.0f, 0.05f, 0.25f);
  std::vector<Point2> points;
  for (const Courbe& curve : contour.items()) {
    for (const Point2& p : flatten_curve(curve, tolerance)) {
      if (points.empty() || !(points.back() == p)) points.push_back(p);
    }
  }
  static const LevelRegion anywhere;
  const LevelRegion& region = link_.region != nullptr ? *link_.region : anywhere;
  return passes_.leaves_uncut(points, reach, spacing, 0.02f, region);
}

// A status -2 contour: stepped passes or, closed on a geometry-3 level, a
// ramp. True when the passes count as special passes for the level's end.
bool LevelWriter::write_special(Contour& c, const Contour* next, int g, float z, float tolerance) {
  if (g == 3) {
    neighbour_test(c, next);
    if (is_open(c)) {
      write_stepped_open(c, z, tolerance);
    } else {
      write_ramp_special(c, z, tolerance);
    }
    return true;
  }
  if (!is_open(c)) {
    write_stepped_closed(c, z, tolerance);
    return false;
  }
  extend_to_box(box_, c, v_.tool_radius, 2);
  neighbour_test(c, next);
  write_stepped_open(c, z, tolerance);
  return true;
}

namespace {

// Twice the signed area of the closed polyline: positive counter-clockwise.
float twice_area(const std::vector<Point2>& points) {
  float area = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point2 a = points[i];
    const Point2 b = points[(i + 1) % points.size()];
    area += cross_2d(a.x, b.x, a.y, b.y);
  }
  return area;
}

// Every contour of the level, flattened as it is written; one whose curves
// do not follow on from each other gives one piece per stretch that does.
// Ordinary contours other than the open ones of status 0 were closed when the
// level was read; those that run counter-clockwise bound the region the tool
// works in, which lies on their left.
std::vector<FlatContour> flattened_contours(const Niveau& level) {
  std::vector<FlatContour> contours;
  for (const Contour& contour : level.items()) {
    const float tolerance = std::max(contour.toler(), 0.01f);
    const std::size_t first = contours.size();
    contours.emplace_back();
    for (const Courbe& curve : contour.items()) {
      const std::vector<Point2> points = flatten_curve(curve, tolerance);
      if (points.empty()) continue;
      std::vector<Point2>& run = contours.back().points;
      if (!run.empty() && !(run.back() == points.front())) contours.emplace_back();
      std::vector<Point2>& to = contours.back().points;
      to.insert(to.end(), points.begin() + (to.empty() ? 0 : 1), points.end());
    }
    FlatContour& flat = contours.back();
    flat.bounds_region = contours.size() == first + 1 && !is_special(contour) &&
                         contour.status() != 0 && flat.points.size() >= 3 &&
                         twice_area(flat.points) > 0.0f;
  }
  return contours;
}

}  // namespace

void LevelWriter::write_level(Niveau& level, int m, const std::vector<int>& link_sequence,
                              float lead_length, int has_drill_point, const LevelRegion* region) {
  const RunValues& v = v_;
  const float z = level.z();
  const int g = level.geometry_type();
  lead_ = lead_length;
  level_contours_ = flattened_contours(level);
  level_z_ = z;
  if (!passes_.empty()) std::swap(passes_, previous_passes_);
  const float margin = 2.0f * v.tool_radius;
  const Box2 around{box_.xmin - margin, box_.ymin - margin, box_.xmax + margin, box_.ymax + margin};
  passes_.reset(v.tool_radius, around);
  contour_index_.reset(v.tool_radius, around);
  for (const FlatContour& contour : level_contours_) {
    for (std::size_t k = 1; k < contour.points.size(); ++k) {
      contour_index_.add(contour.points[k - 1], contour.points[k]);
    }
  }
  link_.contour_index = &contour_index_;
  link_.cuts = &passes_;
  link_.previous_cuts = &previous_passes_;
  link_.first_move = 1;
  link_.contours = &level_contours_;
  link_.region = region;
  bool special_passes = false;
  const int last = std::min(m, static_cast<int>(link_sequence.size()) - 1);
  auto contour_at = [&](int i) -> Contour* {
    if (i < 0 || i > last || level.is_empty()) return nullptr;
    return level.at(link_sequence[static_cast<std::size_t>(i)]);
  };
  for (int i = 0; i <= last; ++i) {
    Contour* entry = contour_at(i);
    if (entry == nullptr || entry->is_empty()) continue;
    Contour& c = *entry;
    const float tolerance = std::max(c.toler(), 0.01f);
    // Z is the height of the corner's centre: the stock is compared with
    // the tool's tip, a corner radius below it.
    if (v.tool_radius > v.lateral_step &&
        !contour_has_stock(c, v.tool_radius, z - v.corner_radius, v.level_step) &&
        !leaves_stock_uncut(c, tolerance)) {
      continue;
    }
    if (c.status() == -2) {
      // The neighbour after the last contour of the sequence does not exist.
      special_passes = write_special(c, i < last ? contour_at(i + 1) : nullptr, g, z, tolerance);
    } else if (c.status() == -1 && g == 3) {
      if (is_open(c)) {
        write_contour(c, z, tolerance);
      } else {
        write_ramp_closed(c, z, tolerance);
      }
    } else {
      keep_lead_in_clear(c, tolerance);
      int lead_curves = c.front().type() == kCurvedLeadIn ? 1 : 0;
      if (c.status() == -1 && is_open(c)) lead_in_from_box(box_, c, v.tool_radius);
      if (c.status() == 0 && extend_to_box(box_, c, v.tool_radius, 2) == 1) lead_curves = 1;
      if (i == 0 && has_drill_point == 0) {
        // Without a drilling point the level is entered down a ramp;
        // the ramp starts after the lead curve, when there is one.
        write_ramp_entry(c, z, tolerance, lead_curves, level.count() == 2 || !is_chain_end(c));
      } else {
        if (special_passes && i > 0) neighbour_test(c, contour_at(i - 1));
        write_contour(c, z, tolerance);
      }
    }
  }
  if (special_passes) lead_ = 0.5f;
  // The next level's first link retracts from here, or the run's last rapid
  // rises from here: the retract never leaves the region this level's
  // contours bound, and is not turned off the last cut, over what it may
  // not have cut.
  const Lead retract =
      retract_lead(link_, v, {state_.x, state_.y}, {state_.dx, state_.dy}, lead_, false);
  link_.last_x = state_.x + retract.size * retract.direction.x;
  link_.last_y = state_.y + retract.size * retract.direction.y;
  link_.final_lead_length = lead_;
  link_.final_retract = retract.size;
  link_.final_direction = retract.direction;
  link_.region = nullptr;
  link_.cuts = nullptr;
  link_.previous_cuts = nullptr;
  link_.contour_index = nullptr;
  if (link_.first_move == 0) link_.layer_top = z - v.corner_radius;
}

}  // namespace zmt::ll
