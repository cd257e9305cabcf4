/*
 * Orders the contours of a level into chains and measures how far points lie from their curves.
 * order_contours fills tilot with each contour's index once and leaves marks in the tolerances;
 * reorder_level then rebuilds the level in that order, after which the same indexes no longer fit
 * it. The choice of the next contour rests on the distance functions, which measure curves through
 * flatten_curve and its process-wide store of points. Separately, adjust_curve_ends pulls curved
 * lead-ins onto special contours, such as copy_special_contours collects, and
 * reorder_nearest_chains rearranges tilot without touching the level.
 */
#include "levellinker/ranger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "stockgeom/bezier.h"

namespace zmt::ll {

namespace {

// The distance searches here share one tolerance; as it is part of the store's key, they reuse
// each other's flattened points.
constexpr float kFlatten = 0.01f;

// Distance to the chord or, where the chord projection falls inside a
// cubic's chord, to the flattened cubic.
float distance_to_courbe_or_chord(const Courbe& curve, Point2 p) {
  // 9999 is also where distance_to_contour starts, so a curve with fewer than two points never
  // lowers its result.
  if (curve.count() < 2) return 9999.0f;
  Point2 q = p;
  int flag = 0;
  const float d = segment_distance(first_point(curve), last_point(curve), q, flag);
  if (flag != 0 || curve.count() <= 2) return d;
  int found = 0;
  return distance_to_curve(curve, p.x, p.y, found);
}

// This leaves out closed curves as well as degenerate ones, even when they have length.
bool ends_differ(const Courbe& curve) {
  return curve.count() >= 2 && !(first_point(curve) == last_point(curve));
}

// The nearest of the curves whose ends differ and that `accept` takes, by
// their flattened distance.
template <typename Accept>
int nearest_curve_if(const Contour& contour, float x, float y, float& nx, float& ny,
                     Accept accept) {
  CurveMeasure best{9999.0f, {nx, ny}, 0};
  const int index = nearest_curve_by(
      contour, {x, y}, -1, best, [&](const Courbe& curve, Point2 p, CurveMeasure& m) {
        if (!ends_differ(curve) || !accept(curve)) return false;
        // distance_to_flattened leaves its last argument alone when it finds no segment, so the
        // nearest point needs a value beforehand.
        m.nearest = p;
        m.distance = distance_to_flattened(curve, kFlatten, p, m.nearest);
        return true;
      });
  nx = best.nearest.x;
  ny = best.nearest.y;
  return index;
}

// The ordering of one level: placement flags live beside the level so that a
// loaded tolerance of 0 or below cannot make a contour look placed or
// unplaced; the tolerance field still receives the marks the later steps read.
class Ordering {
 public:
  Ordering(Niveau& level, std::vector<int>& tilot, float lateral_step)
      : level_(level),
        tilot_(tilot),
        lateral_step_(lateral_step),
        count_(level.count()),
        placed_(static_cast<std::size_t>(count_), false) {}

  void run() {
    tilot_.clear();
    if (count_ == 0) return;
    int current = leading_pairs();
    while (true) {
      // Every turn places at least one contour, k or the head of a new chain, so the loop ends.
      // Specials that next_contour appends on its way enter tilot without becoming current.
      const int k = next_contour(current);
      if (k != -1) {
        tilot_.push_back(k);
        current = k;
        continue;
      }
      // This replaces the negated tolerance left by place(), and is_chain_end looks for exactly
      // this value.
      contour(current).set_tolerance(kChainEnd);
      const int head = first_unplaced();
      if (head < 0) return;
      place_and_append(head);
      current = head;
    }
  }

 private:
  Contour& contour(int i) { return level_.items()[static_cast<std::size_t>(i)]; }
  bool special(int i) { return is_special(contour(i)); }
  bool placed(int i) const { return placed_[static_cast<std::size_t>(i)]; }

  void place(int i) {
    placed_[static_cast<std::size_t>(i)] = true;
    // A second call for the same contour would undo the mark, so only unplaced contours may be
    // passed in.
    contour(i).set_tolerance(-contour(i).tolerance());
  }
  void place_and_append(int i) {
    place(i);
    tilot_.push_back(i);
  }
  int first_unplaced() const {
    for (int i = 0; i < count_; ++i)
      if (!placed(i)) return i;
    return -1;
  }

  // Leading special contours with their partners (or the geometry-3 pair);
  // returns the contour the chains continue from.
  int leading_pairs() {
    int i = 0;
    if (level_.geometry_type() != 3)
      while (i < count_ && special(i)) ++i;
    if (i > 0) {
      for (int s = 0; s < i; ++s) {
        place_and_append(s);
        const int partner = special_partner(s, i);
        if (partner >= 0) place_and_append(partner);
      }
      // The chains go on from the end of the leading block. With specials 0 and 1 and ordinary
      // contours 2, 3 and 4, i is 2; if 0 pairs with 3 and 1 with 2, tilot holds 0 3 1 2 and the
      // search continues from 3.
      return std::min(2 * i - 1, count_ - 1);
    }
    place_and_append(0);
    // Only geometry type 3 can bring a special contour 0 here, since for other types the count
    // above would have been at least 1.
    if (special(0) && count_ > 1) {
      place_and_append(1);
      return 1;
    }
    return 0;
  }

  // Among the contours 2i-1 down to i not yet placed: the first nearer than
  // two lateral steps to the end of special s, else the nearest.
  int special_partner(int s, int i) {
    const Point2 end = last_point(contour(s).back());
    int best = -1;
    float best_distance = 99999.0f;
    for (int k = std::min(2 * i - 1, count_ - 1); k >= i; --k) {
      if (placed(k) || contour(k).is_empty()) continue;
      const float d = distance_2d(end, first_point(contour(k).front()));
      // The first contour close enough wins even if a lower index is nearer: with a lateral step
      // of 10, one at 18 is taken before one at 3 is looked at.
      if (d < 2.0f * lateral_step_) return k;
      if (d < best_distance) {
        best_distance = d;
        best = k;
      }
    }
    return best;
  }

  void skip_placed(int& k) const {
    while (k < count_ && placed(k)) ++k;
  }

  int next_contour(int current) {
    // current may be the last contour, in which case k equals count_ and the lookup below wraps
    // round to contour 0.
    int k = current + 1;
    // Contour k is looked up cyclically: after the last contour the
    // search may still go back to the first one not yet placed.
    if (!special(k % count_)) {
      const int head = first_unplaced();
      if (head >= 0 && head < k) k = head;
    }
    // Each special met here takes the ordinary contour after it along.
    while (k < count_ && special(k) && !placed(k)) {
      place_and_append(k);
      ++k;
      if (k < count_ && !special(k) && !placed(k)) {
        place_and_append(k);
        ++k;
      }
    }
    skip_placed(k);
    const Box2 box = end_point_box(contour(current));
    while (k < count_) {
      // Placed contours have been skipped, so this special is still waiting; the chain stops
      // before it and run() starts a new one.
      if (special(k)) return -1;
      if (!contour(k).is_empty()) {
        const Point2 p = first_point(contour(k).front());
        // The next contour must start strictly inside the end-point box of the current one and
        // about one lateral step from it: with a step of 10, distances from 9 to 11 pass.
        if (inside_box(p.x, p.y, box) &&
            std::fabs(lateral_step_ - distance_to_contour(contour(current), p.x, p.y)) <= 1.0f) {
          place(k);
          return k;
        }
      }
      ++k;
      skip_placed(k);
    }
    return -1;
  }

  Niveau& level_;
  std::vector<int>& tilot_;
  float lateral_step_;
  int count_;
  std::vector<bool> placed_;
};

// Fits a copy of a 4-point lead curve against one special contour.
bool fit_onto_special(Courbe& curve, const Contour& special, float lateral_step) {
  if (curve.count() != 4 || special.is_empty()) return false;
  const Point2 start = first_point(curve);
  const float a = distance_to_contour_curves(special, start.x, start.y);
  // With a lateral step of 4, the lead must start less than 3 from the special contour. The
  // negated form also refuses NaN.
  if (!(a < 0.75f * lateral_step)) return false;
  Point2 n = start;
  // A start already within 0.01 stays where it is, as it does when no nearest curve is found.
  if (a > 0.01f && nearest_curve(special, start.x, start.y, n.x, n.y) < 0) n = start;
  PointCourbe& p1 = curve.items()[1];
  const Point2 p2{curve.items()[2].x, curve.items()[2].y};
  const Point2 p3{curve.items()[3].x, curve.items()[3].y};
  const float b = distance_2d(p2, p3);
  // The first arm of the curve gets the length of the last one and points at the third control
  // point. For n (0,0), p2 (6,8) and p3 (6,13), b is 5 and the second control point becomes (3,4).
  const Point2 second = n + b * unit(p2 - n);
  curve.items()[0].set(n.x, n.y);
  p1.set(second.x, second.y);
  return true;
}

}  // namespace

bool is_special(const Contour& contour) { return contour.status() == -1 || contour.status() == -2; }
bool is_chain_end(const Contour& contour) { return contour.tolerance() == kChainEnd; }

namespace {

// The points of the curves flattened so far, by their number of control
// points and the bits of those and of the tolerance, of which the
// flattening is a function: a level's ordering, linking and writing flatten
// the same few hundred curves tens of thousands of times. Emptied when it
// holds many points, so that it stays small.
class FlattenedCurves {
 public:
  using Key = std::array<std::uint32_t, 10>;

  // The ten words hold the count, the tolerance and four points of two coordinates, so a curve
  // with more points must not come here. Unused words stay 0; the count keeps a three-point curve
  // apart from a four-point one ending at the origin.
  static Key key_of(const Courbe& curve, float tolerance) {
    Key key{};
    key[0] = static_cast<std::uint32_t>(curve.count());
    std::size_t k = 1;
    const auto put = [&](float v) { std::memcpy(&key[k++], &v, sizeof v); };
    put(tolerance);
    for (const PointCourbe& p : curve.items()) {
      put(p.x);
      put(p.y);
    }
    return key;
  }

  // The pointer holds only until keep() empties the store, so the points must be copied before the
  // next keep().
  const std::vector<Point2>* find(const Key& key) const {
    const auto at = points_.find(key);
    return at == points_.end() ? nullptr : &at->second;
  }

  void keep(const Key& key, const std::vector<Point2>& points) {
    if (points.size() > kMostPoints) return;
    // The whole store is dropped rather than single entries: with 65000 points kept, 1000 more
    // would exceed 65536, so it is emptied and then holds just the new 1000.
    if (kept_ + points.size() > kMostPoints) {
      points_.clear();
      kept_ = 0;
    }
    points_.emplace(key, points);
    // The sum matches the store only if the key was absent, which flatten_curve ensures by calling
    // find() first.
    kept_ += points.size();
  }

 private:
  struct Hash {
    // Hashing the raw bytes agrees with comparing keys because an array of 32-bit words has no
    // padding.
    std::size_t operator()(const Key& key) const {
      return std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(key.data()), sizeof key));
    }
  };
  static constexpr std::size_t kMostPoints = 1 << 16;  // 512 kB
  std::unordered_map<Key, std::vector<Point2>, Hash> points_;
  std::size_t kept_ = 0;
};

FlattenedCurves& flattened_curves() {
  static FlattenedCurves curves;
  return curves;
}

std::vector<Point2> flatten_bezier(const Courbe& curve, float tolerance) {
  std::vector<Point2> out;
  std::vector<geom::Vector3> control;
  for (const PointCourbe& p : curve.items()) control.emplace_back(p.x, p.y, 0.0f);
  std::vector<geom::Vector3> points;
  // The degree is one less than the number of control points. A failed flattening gives no points,
  // which the distance functions treat as a curve with no segment.
  if (geom::bezier_flatten(curve.count() - 1, control, points, tolerance) != 0) return out;
  for (const geom::Vector3& v : points) out.push_back({v.x, v.y});
  return out;
}

}  // namespace

std::vector<Point2> flatten_curve(const Courbe& curve, float tolerance) {
  std::vector<Point2> out;
  const int n = curve.count();
  if (n < 2) return out;
  // Curves of more than four points are taken as polylines through their points; this also keeps
  // them away from the fixed-size key.
  if (n > 4) {
    for (const PointCourbe& p : curve.items()) out.push_back({p.x, p.y});
    return out;
  }
  const FlattenedCurves::Key key = FlattenedCurves::key_of(curve, tolerance);
  if (const std::vector<Point2>* kept = flattened_curves().find(key)) return *kept;
  out = flatten_bezier(curve, tolerance);
  flattened_curves().keep(key, out);
  return out;
}

Point2 first_point(const Courbe& curve) {
  if (curve.is_empty()) return {};
  return {curve.front().x, curve.front().y};
}

Point2 last_point(const Courbe& curve) {
  if (curve.is_empty()) return {};
  return {curve.back().x, curve.back().y};
}

float distance_to_flattened(const Courbe& curve, float tolerance, Point2 p, Point2& nearest) {
  const std::vector<Point2> points = flatten_curve(curve, tolerance);
  // 99999 comes back when there are fewer than two points, and nearest is then unchanged. Of
  // equally near segments the first is kept.
  float best = 99999.0f;
  for (std::size_t i = 1; i < points.size(); ++i) {
    Point2 q = p;
    int flag = 0;
    const float d = segment_distance(points[i - 1], points[i], q, flag);
    if (d < best) {
      best = d;
      nearest = q;
    }
  }
  return best;
}

// x and y carry the point in and the nearest point out, so callers that still need the point must
// pass copies. found is 0 on success and -1 when no segment was found.
float distance_to_curve(const Courbe& curve, float& x, float& y, int& found) {
  Point2 nearest{x, y};
  const float d = distance_to_flattened(curve, kFlatten, {x, y}, nearest);
  found = d < 99999.0f ? 0 : -1;
  x = nearest.x;
  y = nearest.y;
  return d;
}

float distance_to_contour(const Contour& contour, float x, float y) {
  float best = 9999.0f;
  for (const Courbe& curve : contour.items())
    best = std::min(best, distance_to_courbe_or_chord(curve, {x, y}));
  return best;
}

// Unlike distance_to_contour, this skips curves whose ends coincide and never settles for the
// chord of a cubic. A contour with no usable curve gives 9999.
float distance_to_contour_curves(const Contour& contour, float x, float y) {
  float best = 9999.0f;
  for (const Courbe& curve : contour.items()) {
    if (!ends_differ(curve)) continue;
    float px = x;
    float py = y;
    int found = 0;
    best = std::min(best, distance_to_curve(curve, px, py, found));
  }
  return best;
}

int nearest_curve(const Contour& contour, float x, float y, float& nx, float& ny) {
  return nearest_curve_if(contour, x, y, nx, ny, [](const Courbe&) { return true; });
}

int nearest_line(const Contour& contour, float x, float y, float& nx, float& ny) {
  // Together with the test for differing ends, this leaves only curves of exactly two points.
  return nearest_curve_if(contour, x, y, nx, ny, [](const Courbe& c) { return c.count() <= 2; });
}

Box2 end_point_box(const Contour& contour) {
  // The box starts inverted, so an empty contour gives one that contains nothing and cannot
  // attract a following contour. Only end points widen it; a curve bulging between its ends may
  // reach outside.
  Box2 box{99999.0f, 99999.0f, -99999.0f, -99999.0f};
  for (const Courbe& curve : contour.items()) {
    if (curve.is_empty()) continue;
    const Point2 p = last_point(curve);
    box.xmin = std::min(box.xmin, p.x);
    box.ymin = std::min(box.ymin, p.y);
    box.xmax = std::max(box.xmax, p.x);
    box.ymax = std::max(box.ymax, p.y);
  }
  return box;
}

// Points on the border are outside, so a box without width or height holds no point.
bool inside_box(float x, float y, const Box2& box) {
  return box.xmin < x && x < box.xmax && box.ymin < y && y < box.ymax;
}

int order_contours(Niveau& level, int& n, std::vector<int>& tilot, float lateral_step) {
  n = 0;
  tilot.clear();
  // A level with too many contours is refused before anything is marked, leaving n at 0 and tilot
  // empty.
  if (level.count() > kMaxLevelContours) return -1;
  Ordering(level, tilot, lateral_step).run();
  n = static_cast<int>(tilot.size());
  return 0;
}

void reorder_level(Niveau& level, int n, const std::vector<int>& tilot) {
  std::vector<Contour> ordered;
  // Contours that tilot does not name within its first n entries are dropped from the level.
  for (int i = 0; i < n && i < static_cast<int>(tilot.size()); ++i) {
    const Contour* c = level.at(tilot[static_cast<std::size_t>(i)]);
    if (c != nullptr) ordered.push_back(*c);
  }
  Niveau rebuilt;
  rebuilt.set_z(level.z());
  rebuilt.set_geometry_type(level.geometry_type());
  float dx = 0.0f;
  float dy = 0.0f;
  level.get_drill_point(dx, dy);
  rebuilt.set_drill_point(dx, dy);
  for (const Contour& c : ordered) rebuilt.append(c);
  level = std::move(rebuilt);
}

// Contours are added behind those target already holds. target must be another level, as appending
// to the one being walked would disturb the loop.
void copy_special_contours(const Niveau& level, Niveau& target) {
  for (const Contour& c : level.items())
    if (is_special(c)) target.append(c);
}

void adjust_curve_ends(Niveau& level, const Niveau& specials, float lateral_step) {
  if (specials.is_empty()) return;
  for (Contour& contour : level.items()) {
    if (contour.is_empty() || contour.front().type() != kCurvedLeadIn) continue;
    for (const Contour& special : specials.items()) {
      Courbe fitted = contour.front();
      // Specials are tried in their stored order and the first that fits is used, even if a later
      // one is nearer.
      if (!fit_onto_special(fitted, special, lateral_step)) continue;
      Courbe& lead = contour.front();
      const Point2 start = first_point(fitted);
      const Point2 end = last_point(fitted);
      lead.set_ends(start.x, start.y, end.x, end.y);
      // The second control point is written after the ends, so the fitted one stands whatever
      // set_ends does to the inner points.
      lead.items()[1] = fitted.items()[1];
      break;
    }
  }
}

void reorder_nearest_chains(const Niveau& level, int n, std::vector<int>& tilot) {
  std::printf("\n RANGEMENT DANS LE TABLEAU Tilot : \n");
  const int size = std::min(n, static_cast<int>(tilot.size()));
  for (int i = 0; i + 1 < size; ++i) {
    const Contour* current = level.at(tilot[static_cast<std::size_t>(i)]);
    if (current == nullptr || current->is_empty()) continue;
    // Distances are taken from the first point of the current contour, not from where it ends.
    const Point2 p = first_point(current->front());
    int best = i + 1;
    float best_distance = 99999.0f;
    for (int j = i + 1; j < size; ++j) {
      const Contour* candidate = level.at(tilot[static_cast<std::size_t>(j)]);
      const float d = distance_to_contour_curves(*candidate, p.x, p.y);
      if (d < best_distance) {
        best_distance = d;
        best = j;
      }
    }
    // The first entry never moves, and each swap settles the next one. With tilot 0 1 2 3 and
    // distances of 8, 3 and 5 from contour 0, contour 2 comes next and tilot becomes 0 2 1 3.
    std::swap(tilot[static_cast<std::size_t>(i + 1)], tilot[static_cast<std::size_t>(best)]);
  }
}

}  // namespace zmt::ll
