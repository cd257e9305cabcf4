#include "levellinker/relie_ct.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "levellinker/ranger.h"
#include "levellinker/runvalues.h"
#include "stockgeom/bezier.h"
#include "system/separator.h"

namespace zmt::ll {

namespace {

constexpr float kFlatten = 0.01f;

Courbe make_curve(std::initializer_list<Point2> points, int type = 0) {
  Courbe c;
  for (const Point2& p : points) {
    PointCourbe q;
    q.set(p.x, p.y);
    c.append(q);
  }
  c.set_type(type);
  return c;
}

Point2 point_at(const Courbe& curve, int i) {
  const PointCourbe& p = curve.items()[static_cast<std::size_t>(i)];
  return {p.x, p.y};
}

float chord_length(const Courbe& curve) {
  return curve.count() < 2 ? 0.0f : distance_2d(first_point(curve), last_point(curve));
}

const Courbe& curve_at(const Contour& contour, int index) { return *contour.at(index); }

// De Casteljau split of the control polygon at t; false for a curve that is
// not 2 to 4 points.
bool split_curve(const Courbe& curve, float t, Courbe& left, Courbe& right) {
  const int n = curve.count();
  if (n < 2 || n > 4) return false;
  std::vector<geom::Vector3> control;
  for (const PointCourbe& p : curve.items()) control.emplace_back(p.x, p.y, 0.0f);
  geom::ControlPolygon a;
  geom::ControlPolygon b;
  if (geom::bezier_split(n - 1, control, t, a, b) != 0) return false;
  left = Courbe{};
  right = Courbe{};
  for (int i = 0; i < n; ++i) {
    PointCourbe p;
    p.set(a[static_cast<std::size_t>(i)].x, a[static_cast<std::size_t>(i)].y);
    left.append(p);
    p.set(b[static_cast<std::size_t>(i)].x, b[static_cast<std::size_t>(i)].y);
    right.append(p);
  }
  left.set_type(curve.type());
  right.set_type(curve.type());
  return true;
}

void set_first(Courbe& curve, Point2 p) { curve.front().set(p.x, p.y); }
void set_last(Courbe& curve, Point2 p) { curve.back().set(p.x, p.y); }

// Thresholds on the arc fraction below and above which a curve is taken
// whole instead of being split.
struct Thresholds {
  float low;
  float high;
};

// The part of the curve from the fraction t on, starting exactly at p.
void append_tail(std::vector<Courbe>& out, const Courbe& curve, float t, Point2 p,
                 Thresholds limits) {
  if (t <= limits.low) {
    out.push_back(curve);
    return;
  }
  if (t >= limits.high) return;
  Courbe left;
  Courbe right;
  if (!split_curve(curve, t, left, right)) {
    out.push_back(curve);
    return;
  }
  set_first(right, p);
  out.push_back(right);
}

// The part of the curve up to the fraction t, ending exactly at p.
void append_head(std::vector<Courbe>& out, const Courbe& curve, float t, Point2 p,
                 Thresholds limits) {
  if (t <= limits.low) return;
  if (t >= limits.high) {
    out.push_back(curve);
    return;
  }
  Courbe left;
  Courbe right;
  if (!split_curve(curve, t, left, right)) return;
  set_last(left, p);
  out.push_back(left);
}

// One end of a lap: a point at arc fraction t on curve `index`.
struct LapEnd {
  int index;
  float t;
  Point2 point;
};

// The curves from `from` forward to `to`, round the whole contour when both
// lie on the same curve.
std::vector<Courbe> lap(const Contour& contour, LapEnd from, LapEnd to, Thresholds tail_limits,
                        Thresholds head_limits) {
  const int n = contour.count();
  std::vector<Courbe> out;
  append_tail(out, curve_at(contour, from.index), from.t, from.point, tail_limits);
  int steps = (to.index - from.index + n) % n;
  if (steps == 0) steps = n;
  for (int k = 1; k < steps; ++k) out.push_back(curve_at(contour, from.index + k));
  append_head(out, curve_at(contour, to.index), to.t, to.point, head_limits);
  return out;
}

void replace_curves(Contour& contour, const std::vector<Courbe>& curves) {
  Contour rebuilt = contour;
  rebuilt.destroy();
  rebuilt.set_status(contour.status());
  rebuilt.set_type(contour.type());
  rebuilt.set_tolerance(contour.tolerance());
  rebuilt.set_toler(contour.toler());
  for (const Courbe& c : curves) rebuilt.append(c);
  contour = std::move(rebuilt);
}

int cyclic_index(int index, int n) { return ((index % n) + n) % n; }

// How open_contour_at rebuilt the curve list, for renumbering indices.
enum class Opening { rotated_at, rotated_after, split };

Opening open_at(Contour& contour, Point2 p, int index) {
  const int n = contour.count();
  index = index == n ? 0 : cyclic_index(index, n);
  const float t = arc_fraction(curve_at(contour, index), p.x, p.y);
  const LapEnd end{index, t, p};
  replace_curves(contour, lap(contour, end, end, {0.005f, 0.995f}, {0.005f, 0.995f}));
  if (t <= 0.005f) return Opening::rotated_at;
  if (t >= 0.995f) return Opening::rotated_after;
  return Opening::split;
}

// Index in the opened contour of old curve j, the contour having been opened
// at fraction t_entry of curve e; t_j is the fraction of the point on j.
// -1 when the point is the end of the opened lap.
int renumber(int j, int e, int n, Opening opening, float t_j, float t_entry) {
  switch (opening) {
    case Opening::rotated_at: return cyclic_index(j - e, n);
    case Opening::rotated_after:
      // A point on e after the entry is where the lap ends: -1, nothing
      // to add.
      if (j == e && t_j >= t_entry) return -1;
      return cyclic_index(j - e - 1, n);
    case Opening::split:
      if (j != e) return cyclic_index(j - e, n);
      return t_j > t_entry ? 0 : n;  // second half first, first half last
  }
  return 0;
}

float flattened_length(const Courbe& curve) {
  const std::vector<Point2> points = flatten_curve(curve, kFlatten);
  float length = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i) length += distance_2d(points[i - 1], points[i]);
  return length;
}

// Arc length along the contour from the point at fraction t_from of curve
// `from` forward to the point at fraction t_to of curve `to`; round the
// contour when the second point lies before the first on one curve.
float arc_length_between(const Contour& contour, int from, float t_from, int to, float t_to) {
  const int n = contour.count();
  const float first = flattened_length(curve_at(contour, from));
  if (from == to && t_to >= t_from) return (t_to - t_from) * first;
  float length = (1.0f - t_from) * first;
  for (int k = cyclic_index(from + 1, n); k != to; k = cyclic_index(k + 1, n)) {
    length += flattened_length(curve_at(contour, k));
  }
  return length + t_to * flattened_length(curve_at(contour, to));
}

float contour_length(const Contour& contour) {
  float length = 0.0f;
  for (const Courbe& c : contour.items()) length += flattened_length(c);
  return length;
}

// The S-link's cubic from L1 to L2 along the contours.
Courbe link_curve(const LinkPoints& l, float d) {
  auto v = [](Point2 p) { return geom::Vector3(p.x, p.y, 0.0f); };
  const geom::ControlPolygon c =
      geom::bezier_from_points(v(l[0]), v(l[1]), v(l[2]), v(l[3]), 0.7f * d, 0.7f * d);
  return make_curve({{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}});
}

// Sets L2, d along the next contour from where the probe projects onto it,
// and L3 one unit after it; `curve` receives the index of L2's curve.
void place_link_in(const Contour& next, Point2 probe, float d, LinkPoints& l, int& curve) {
  Point2 n = first_point(next.front());
  int flag = -1;
  const int found = nearest_projection(next, probe, n, flag);
  curve = found;
  bool from_n = false;
  const Courbe& c = curve_at(next, found);
  if (flag == 0 && distance_2d(n, last_point(c)) > d + 1.0f) {
    from_n = true;
  } else if (flag == 0 || chord_length(c) < d + 1.0f) {
    skip_short_curves(next, d + 1.0f, curve);
  }
  const Point2 start = first_point(c);
  const bool near_start = std::fabs(n.x - start.x) <= 0.001f && std::fabs(n.y - start.y) <= 0.001f;
  Point2 direction;
  if (from_n || near_start) {
    const Point2 from = from_n ? n : first_point(curve_at(next, curve));
    point_along_from(curve_at(next, curve), d, from.x, from.y, l[2], direction);
  } else {
    point_along_start(curve_at(next, curve), d, l[2], direction);
  }
  l[3] = l[2] + direction;
}

}  // namespace

int nearest_projection(const Contour& contour, Point2 point, Point2& nearest, int& flag) {
  CurveMeasure best{9999.0f, nearest, flag};
  const int index =
      nearest_curve_by(contour, point, 0, best, [](const Courbe& c, Point2 p, CurveMeasure& m) {
        m.nearest = p;
        m.distance = line_projection(first_point(c), last_point(c), m.nearest, m.flag);
        return m.flag != 1;
      });
  nearest = best.nearest;
  flag = best.flag;
  return index;
}

int nearest_point_on_contour(const Contour& contour, Point2 point, Point2& nearest, int& flag,
                             float& distance) {
  CurveMeasure best{9999.0f, nearest, flag};
  const int index =
      nearest_curve_by(contour, point, -1, best, [](const Courbe& c, Point2 p, CurveMeasure& m) {
        m.nearest = p;
        float t = 0.0f;
        m.distance = segment_distance_param(first_point(c), last_point(c), m.nearest, m.flag, t);
        if (m.flag != 0 || c.count() < 3) {
          // Up to a fifth of the chord before its start counts as on the curve.
          if (m.flag == -1 && std::fabs(t) <= 0.2f) m.flag = 0;
        } else {
          m.distance = distance_to_flattened(c, 0.1f, p, m.nearest);
        }
        return m.flag == 0;
      });
  nearest = best.nearest;
  flag = best.flag;
  distance = best.distance;
  return index;
}

int nearest_point_on_contour(const Contour& contour, Point2 point, Point2& nearest, int& flag) {
  float distance = 0.0f;
  return nearest_point_on_contour(contour, point, nearest, flag, distance);
}

int nearest_chord_inside(const Contour& contour, Point2 point, Point2& nearest) {
  CurveMeasure best{9999.0f, nearest, 0};
  const int index =
      nearest_curve_by(contour, point, -1, best, [](const Courbe& c, Point2 p, CurveMeasure& m) {
        m.nearest = p;
        m.distance = segment_distance(first_point(c), last_point(c), m.nearest, m.flag);
        return m.flag == 0;
      });
  nearest = best.nearest;
  return index;
}

float arc_fraction(const Courbe& curve, float x, float y) {
  const std::vector<Point2> points = flatten_curve(curve, kFlatten);
  const Point2 p{x, y};
  for (std::size_t i = 1; i < points.size(); ++i) {
    Point2 q = p;
    int flag = 0;
    segment_distance(points[i - 1], points[i], q, flag);
    if (flag == 1) continue;
    float before = distance_2d(points[i - 1], p);
    for (std::size_t k = 1; k < i; ++k) before += distance_2d(points[k - 1], points[k]);
    float after = distance_2d(p, points[i]);
    for (std::size_t k = i + 1; k < points.size(); ++k)
      after += distance_2d(points[k - 1], points[k]);
    const float total = before + after;
    return total <= 1e-9f ? 0.0f : before / total;
  }
  return 1.0f;
}

void point_along_from(const Courbe& curve, float d, float x, float y, Point2& point,
                      Point2& direction) {
  const std::vector<Point2> points = flatten_curve(curve, kFlatten);
  Point2 at{x, y};
  point = at;
  direction = {};
  std::size_t i = 1;
  for (; i < points.size(); ++i) {
    Point2 q = at;
    int flag = 0;
    segment_distance(points[i - 1], points[i], q, flag);
    if (flag != 1) {
      // The length is measured along the curve from the point's foot on
      // it: a point handed over from a chord lies off a curved curve.
      at = q;
      point = at;
      break;
    }
  }
  float remaining = d;
  for (; i < points.size(); ++i) {
    const float s = distance_2d(at, points[i]);
    direction = unit(points[i] - points[i - 1]);
    if (s >= remaining && s > 0.0f) {
      point = at + (remaining / s) * (points[i] - at);
      return;
    }
    remaining -= s;
    at = points[i];
    point = at;  // held at the end when the curve is too short
  }
}

void point_along_start(const Courbe& curve, float d, Point2& point, Point2& direction) {
  const std::vector<Point2> points = flatten_curve(curve, kFlatten);
  point = first_point(curve);
  direction = {};
  if (points.size() < 2) return;
  if (points.size() == 2) {
    const float length = distance_2d(points[0], points[1]);
    const Point2 u = unit(points[1] - points[0]);
    point = length > d ? points[0] + d * u : points[0] + 0.5f * (points[1] - points[0]);
    direction = u;
    return;
  }
  float sum = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i) {
    sum += distance_2d(points[i - 1], points[i]);
    point = points[i - 1];
    direction = unit(points[i] - points[i - 1]);
    if (sum >= d) return;
  }
}

bool skip_short_curves(const Contour& contour, float d, int& index) {
  const int n = contour.count();
  for (int step = 1; step <= n; ++step) {
    const int k = cyclic_index(index + step, n);
    if (chord_length(curve_at(contour, k)) > d) {
      index = k;
      return true;
    }
  }
  return false;
}

void open_contour_at(Contour& contour, float x, float y, int index) {
  if (contour.is_empty()) return;
  open_at(contour, {x, y}, index);
}

void open_contour_between(Contour& contour, float x1, float y1, float x2, float y2, int index,
                          int back) {
  const int n = contour.count();
  if (n == 0) return;
  index = index == n ? 0 : cyclic_index(index, n);
  const int stop = cyclic_index(index - back, n);
  const LapEnd from{index, arc_fraction(curve_at(contour, index), x1, y1), {x1, y1}};
  const LapEnd to{stop, arc_fraction(curve_at(contour, stop), x2, y2), {x2, y2}};
  replace_curves(contour, lap(contour, from, to, {0.01f, 0.999f}, {0.001f, 0.999f}));
}

void open_contour_at_longest(Contour& contour) {
  int longest = -1;
  float best = -1.0f;
  for (int i = 0; i < contour.count(); ++i) {
    const float length = chord_length(curve_at(contour, i));
    if (length > best) {
      best = length;
      longest = i;
    }
  }
  if (longest < 0) return;
  Courbe left;
  Courbe right;
  const Courbe& c = curve_at(contour, longest);
  if (!split_curve(c, 0.5f, left, right)) return;
  const LapEnd middle{longest, 0.5f, last_point(left)};
  replace_curves(contour, lap(contour, middle, middle, {0.005f, 0.995f}, {0.005f, 0.995f}));
}

int link_out_point(const Contour& contour, LinkPoints& link, float d) {
  Point2 n;
  int flag = 0;
  int index = nearest_point_on_contour(contour, link[2], n, flag);
  if (index < 0) return -1;
  const int count = contour.count();
  if (arc_fraction(curve_at(contour, index), n.x, n.y) <= 0.01f)
    index = cyclic_index(index - 1, count);

  // Start from the projection of L2 onto the flattened curve and walk back.
  std::vector<Point2> points = flatten_curve(curve_at(contour, index), kFlatten);
  if (points.size() < 2) return -1;
  std::size_t segment = 1;
  Point2 at = points[0];
  float best = 99999.0f;
  for (std::size_t i = 1; i < points.size(); ++i) {
    Point2 q = link[2];
    int f = 0;
    const float dist = segment_distance(points[i - 1], points[i], q, f);
    if (dist < best) {
      best = dist;
      segment = i;
      at = q;
    }
  }
  float remaining = d;
  // One lap at most: a contour shorter than d gives no link.
  for (int visited = 0; visited <= count;) {
    const Point2 start = points[segment - 1];
    const float s = distance_2d(start, at);
    if (s >= remaining && s > 0.0f) {
      const Point2 q = at + (remaining / s) * (start - at);
      link[1] = q;
      link[0] = q - unit(points[segment] - start);
      return index;
    }
    remaining -= s;
    at = start;
    if (segment > 1) {
      --segment;
      continue;
    }
    ++visited;
    index = cyclic_index(index - 1, count);
    points = flatten_curve(curve_at(contour, index), kFlatten);
    if (points.size() < 2) return -1;
    segment = points.size() - 1;
    at = points.back();
  }
  return -1;
}

int link_to_next(Contour& current, const Contour& next, float d, LinkState& state) {
  if (current.is_empty() || next.is_empty()) return 0;
  LinkPoints l;
  const Point2 p = state.current_point;
  const int out_index = state.link_out_index == current.count() ? 0 : state.link_out_index;
  const Point2 direction = unit(last_point(curve_at(current, out_index)) - p);
  int in_curve = 0;
  place_link_in(next, p + direction, d, l, in_curve);
  const int q = link_out_point(current, l, d);
  if (q < 0) {
    state.current_point = first_point(next.front());
    state.link_out_index = 0;
    return 0;
  }
  state.current_point = l[3];
  state.link_out_index = in_curve;

  const Point2 entry = state.entry_point;
  const int n = current.count();
  const int e = state.entry_index == n ? 0 : cyclic_index(state.entry_index, n);
  int out = q;
  const float t_entry = arc_fraction(curve_at(current, e), entry.x, entry.y);
  const float t_out = arc_fraction(curve_at(current, q), l[1].x, l[1].y);
  // How far the link-out point lies behind the entry, along the contour.
  const float behind = arc_length_between(current, q, t_out, e, t_entry);
  // Just before the entry point the lap ends at the link-out point: the
  // tool radius covers the rest. Further behind, a lap on to it would cut
  // the contour again past its entry: where that stretch is longer than a
  // quarter of the contour and two tool diameters, the contour is cut once
  // from its entry and left by an ordinary link.
  const float radius = run_values().tool_radius;
  const float length = contour_length(current);
  const bool stopped_at_link = behind <= radius;
  const bool without_link =
      !stopped_at_link && length - behind > std::max(0.25f * length, 4.0f * radius);
  if (stopped_at_link) {
    open_contour_between(current, entry.x, entry.y, l[1].x, l[1].y, e, cyclic_index(e - q, n));
  } else if (state.entered_by_link == 1) {
    const Opening opening = open_at(current, entry, e);
    out = renumber(q, e, n, opening, t_out, t_entry);
  }
  state.entered_by_link = 1;
  state.entry_point = l[2];
  state.entry_index = in_curve;
  if (without_link) return 1;
  if (!stopped_at_link && out >= 0 && !(l[1] == entry)) {
    // Once round, then on to the link-out point.
    std::vector<Courbe> extra;
    for (int k = 0; k < out && k < current.count(); ++k) extra.push_back(curve_at(current, k));
    if (out < current.count()) {
      const Courbe& c = curve_at(current, out);
      append_head(extra, c, arc_fraction(c, l[1].x, l[1].y), l[1], {1e-6f, 2.0f});
    }
    for (const Courbe& c : extra) current.append(c);
  }
  current.append(link_curve(l, d));
  return 1;
}

void add_curved_lead_in(Contour& contour, float x) {
  if (contour.is_empty() || contour.front().count() < 2) return;
  const Point2 p0 = point_at(contour.front(), 0);
  const Point2 d = unit(point_at(contour.front(), 1) - p0);
  const float h = 0.6f * x;
  const Point2 right{d.y, -d.x};
  const Point2 q = p0 - 2.0f * h * d - 2.0f * h * right;
  const Point2 before = p0 - h * d;
  contour.prepend(make_curve({q, q + h * unit(before - q), before, p0}, kCurvedLeadIn));
}

void add_straight_lead_in(Contour& contour, float x) {
  if (contour.is_empty() || contour.front().count() < 2) return;
  const Point2 p0 = point_at(contour.front(), 0);
  const Point2 left = left_normal(unit(point_at(contour.front(), 1) - p0));
  const float radius = run_values().tool_radius;
  const Point2 probe = p0 + 2.0f * radius * left;
  // Where part lies beside the start the lead comes in from x away;
  // otherwise from just beyond the tool's radius.
  const bool part_beside = part_height_at(probe.x, probe.y) >= -sys::separator_threshold;
  const Point2 start = p0 + (part_beside ? x : 1.2f * radius) * left;
  contour.prepend(make_curve({start, p0}, kStraightLeadIn));
}

void add_lead_in(Contour& contour, float x, int kind) {
  if (kind == 0)
    add_curved_lead_in(contour, x);
  else
    add_straight_lead_in(contour, x);
}

void add_exit_loop(Contour& contour, float x) {
  if (contour.is_empty() || contour.front().count() < 2) return;
  const Point2 p0 = point_at(contour.front(), 0);
  const Point2 d = unit(point_at(contour.front(), 1) - p0);
  const float h = 0.5f * x;
  const Point2 q = p0 + h * d + h * left_normal(d);
  const Point2 right{d.y, -d.x};
  contour.append(make_curve({p0, p0 + 0.5f * h * d, q + 0.5f * h * right, q}));
}

namespace {

bool start_of(const Contour& c, Point2& p0, Point2& d) {
  if (c.is_empty() || c.front().count() < 2) return false;
  p0 = point_at(c.front(), 0);
  d = unit(point_at(c.front(), 1) - p0);
  return true;
}

bool end_of(const Contour& c, Point2& e, Point2& d) {
  if (c.is_empty() || c.back().count() < 2) return false;
  const Courbe& last = c.back();
  e = last_point(last);
  d = unit(e - point_at(last, last.count() - 2));
  return true;
}

}  // namespace

void transition_start_to_start(const Contour& a, Contour& b, float x) {
  Point2 a0, da, b0, db;
  if (!start_of(a, a0, da) || !start_of(b, b0, db)) return;
  b.prepend(make_curve({a0, a0 + x * da, b0 - x * db, b0}));
}

void transition_end_to_start(const Contour& a, Contour& b, float x) {
  Point2 e, de, b0, db;
  if (!end_of(a, e, de) || !start_of(b, b0, db)) return;
  b.prepend(make_curve({e, e + x * de, b0 - x * db, b0}));
}

void transition_parallel(const Contour& a, Contour& b, float x) {
  Point2 e, de, b0, db;
  if (!end_of(a, e, de) || !start_of(b, b0, db)) return;
  b.prepend(make_curve({e, e - 0.5f * x * db, b0 - 0.5f * x * db, b0}));
}

}  // namespace zmt::ll
