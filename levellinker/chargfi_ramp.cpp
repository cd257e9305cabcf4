// Ramp entries of the level writer: instead of plunging, the tool enters the
// first contour of a level along a slope that climbs backwards from the
// contour's entry point, stepping down by the intermediate step with a lap at
// every intermediate height.
#include <algorithm>
#include <cmath>

#include "levellinker/chargfi.h"
#include "levellinker/ranger.h"
#include "levellinker/runvalues.h"

namespace zmt::ll {

namespace {

// Slopes flatter than this give no ramp: the walk up to the top would not end.
constexpr float kFlattestRamp = 1e-6f;
// A ramp that would need more points than this (a contour far too small for
// the height it must climb) is not made, nor more descents than kMaxRampPasses
// (an intermediate step too small for the level step): both would write laps
// without end.
constexpr double kMaxRampPoints = 100000.0;
constexpr int kMaxRampPasses = 1000;

float ramp_slope(const RunValues& v) {
  // The angle in degrees, converted with pi taken as 3.14.
  return static_cast<float>(std::tan(v.ramp_angle * 3.14 / 180.0));
}

struct RampPoint {
  Point2 p;
  float z = 0.0f;
};

float curve_length(const std::vector<Point2>& points) {
  float length = 0.0f;
  for (std::size_t k = 1; k < points.size(); ++k) length += distance_2d(points[k - 1], points[k]);
  return length;
}

}  // namespace

// Which curves a ramp walks: backwards from lap_end down to walk_floor, and
// round again from lap_end; the laps run from first_curve to the curve
// before the last.
struct LevelWriter::Ramp {
  int first_curve = 0;
  int lap_end = 0;
  int walk_floor = 0;
};

namespace {

// The ramp points from the bottom (the end of the lap end curve, at z) back
// along the contour, climbing with the slope until the top height; an empty
// list when the contour cannot carry a ramp.
std::vector<RampPoint> walk_ramp_back(const Contour& contour, float tolerance, int lap_end,
                                      int walk_floor, float z, float top, float slope) {
  std::vector<RampPoint> ramp;
  const auto& curves = contour.items();
  float lap_length = 0.0f;
  std::size_t lap_points = 0;
  for (int i = walk_floor; i <= lap_end; ++i) {
    const std::vector<Point2> points =
        flatten_curve(curves[static_cast<std::size_t>(i)], tolerance);
    lap_length += curve_length(points);
    lap_points += points.size();
  }
  if (!(lap_length > 0.0f)) return ramp;
  // The walk needs (top - z) / slope of length, so that many laps; one lap
  // more is its bound.
  const double laps = static_cast<double>(top - z) / slope / lap_length;
  if (!(laps * static_cast<double>(lap_points) <= kMaxRampPoints)) return ramp;
  const int max_laps = static_cast<int>(laps) + 2;
  const std::vector<Point2> bottom =
      flatten_curve(curves[static_cast<std::size_t>(lap_end)], tolerance);
  if (bottom.empty()) return ramp;
  ramp.push_back({bottom.back(), z});
  float h = z;
  int index = lap_end;
  for (int lap = 0; top - h > 0.001f && lap < max_laps;) {
    const std::vector<Point2> points =
        flatten_curve(curves[static_cast<std::size_t>(index)], tolerance);
    for (std::size_t k = points.size(); k-- > 1 && top - h > 0.001f;) {
      const Point2 previous = ramp.back().p;
      const Point2 p = points[k];
      const float step = distance_2d(previous, p);
      if (step == 0.0f) continue;
      if (h + step * slope >= top) {
        const float f = (top - h) / (step * slope);
        ramp.push_back({previous + f * (p - previous), top});
        h = top;
      } else {
        h += step * slope;
        ramp.push_back({p, h});
      }
    }
    if (index - 1 < walk_floor) {
      index = lap_end;
      ++lap;
    } else {
      --index;
    }
  }
  // Steps too small to raise the height in single precision never reach
  // the top: no ramp then.
  if (top - h > 0.001f) ramp.clear();
  return ramp;
}

}  // namespace

void LevelWriter::write_ramp(const Contour& contour, float z, float tolerance, const Ramp& ramp) {
  const RunValues& v = v_;
  const float slope = ramp_slope(v);
  const float top = z + v.level_step;
  std::vector<RampPoint> points;
  if (slope > kFlattestRamp && top > z) {
    points = walk_ramp_back(contour, tolerance, ramp.lap_end, ramp.walk_floor, z, top, slope);
  }
  if (points.size() < 2) {
    // No ramp can be made: the contour is entered like any other.
    write_contour(contour, z, tolerance);
    return;
  }
  const float step = v.intermediate_step > 0.0f ? v.intermediate_step : v.level_step;
  std::size_t cursor = points.size() - 1;
  float h = points.back().z;
  for (int pass = 1; z < h; ++pass) {
    float bottom = h - v.intermediate_step;
    if (v.intermediate_step <= 0.0f || bottom <= z || pass == kMaxRampPasses) bottom = z;
    // The tool reaches the top of the ramp by a link move, also when the
    // ramp is not the level's first entry: a bare straight line there
    // would cut through whatever lies between.
    if (cursor == points.size() - 1) {
      const RampPoint& t = points.back();
      const Point2 along = unit(points[points.size() - 2].p - t.p);
      LinkTarget target{t.p, t.p + along, t.z, 0.5f, tolerance};
      write_link_move(out_, v_, state_, target, link_);
    }
    // Down the ramp to the bottom of this pass, then on at that height
    // to the entry; neither is swept.
    bool crossed = false;
    Point2 crossing;
    Point2 crossing_vertex;
    while (true) {
      const RampPoint& r = points[cursor];
      if (r.z >= bottom) {
        cut(r.p, r.z, false);
        if (cursor == 0) break;
        --cursor;
        continue;
      }
      const float f = (state_.z - bottom) / (state_.z - r.z);
      crossing = Point2{state_.x, state_.y} + f * (r.p - Point2{state_.x, state_.y});
      crossing_vertex = r.p;
      cut(crossing, bottom, false);
      crossed = true;
      break;
    }
    if (crossed) {
      for (std::size_t j = cursor; j >= 1; --j) cut(points[j].p, bottom, false);
    }
    h -= step;
    // A descent to the level is the last, also when the step is too
    // small to lower h in single precision.
    if (bottom <= z) break;
    if (crossed) lap_to_crossing(contour, bottom, tolerance, ramp, crossing_vertex, crossing);
  }
  write_contour_pass(contour, z, tolerance, ramp.first_curve);
  link_.first_move = 0;
}

// A lap at `height` from the first curve round to where the descent crossed
// it: the lap covers the curves up to the lap end and stops at the first
// point after its start that is the ramp point below the crossing, where the
// crossing point itself, unswept, takes its place. Stopping inside the curves
// that carry the ramp keeps the next descent on the contour, also when the
// ramp's lowest point is the end of the lap.
void LevelWriter::lap_to_crossing(const Contour& contour, float height, float tolerance,
                                  const Ramp& ramp, Point2 crossing_vertex, Point2 crossing) {
  begin_pass();
  const auto& curves = contour.items();
  bool first = true;
  Point2 last;
  for (int i = ramp.first_curve; i <= ramp.lap_end; ++i) {
    const std::vector<Point2> points =
        flatten_curve(curves[static_cast<std::size_t>(i)], tolerance);
    if (points.empty()) continue;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      if (!first && points[k] == crossing_vertex) {
        end_pass();
        cut(crossing, height, false);
        return;
      }
      cut(points[k], height);
      first = false;
    }
    last = points.back();
  }
  end_pass();
  if (!first && last == crossing_vertex) cut(crossing, height, false);
}

void LevelWriter::write_ramp_entry(const Contour& contour, float z, float tolerance,
                                   int first_curve, bool search_lap_end) {
  if (contour.is_empty()) return;
  const int last = contour.count() - 1;
  const int b = std::min(std::max(first_curve, 0), last);
  int lap_end = last;
  if (search_lap_end) {
    // The lap ends before the highest curve that starts again where the
    // contour proper starts.
    const Point2 start = first_point(contour.items()[static_cast<std::size_t>(b)]);
    int j = b;
    for (int i = last; i > b; --i) {
      const Point2 p = first_point(contour.items()[static_cast<std::size_t>(i)]);
      if (std::fabs(p.x - start.x) <= 0.05f && std::fabs(p.y - start.y) <= 0.05f) {
        j = i;
        break;
      }
    }
    lap_end = j == last ? last : j - 1;
    if (lap_end <= b) lap_end = last;
  }
  // The ramp ends at the end of the lap and the pass starts at the entry;
  // a lap that does not come back to the entry (an open contour) would join
  // them by a straight cut at the level, so such a contour is entered like
  // any other.
  const Point2 entry = first_point(contour.items()[static_cast<std::size_t>(b)]);
  const Point2 bottom = last_point(contour.items()[static_cast<std::size_t>(lap_end)]);
  if (std::fabs(entry.x - bottom.x) > 0.1f || std::fabs(entry.y - bottom.y) > 0.1f) {
    write_contour(contour, z, tolerance);
    return;
  }
  write_ramp(contour, z, tolerance, Ramp{b, lap_end, b});
}

void LevelWriter::write_ramp_special(const Contour& contour, float z, float tolerance) {
  if (contour.is_empty()) return;
  write_ramp(contour, z, tolerance, Ramp{0, contour.count() - 1, 0});
}

void LevelWriter::write_ramp_closed(const Contour& contour, float z, float tolerance) {
  if (contour.is_empty()) return;
  const float slope = ramp_slope(v_);
  const float top = z + v_.level_step;
  // No slope, or no height above the level to come down from: no ramp.
  if (!(slope > kFlattestRamp) || !(top > z)) {
    write_contour(contour, z, tolerance);
    return;
  }
  link_to(contour, top, tolerance, lead_);
  begin_pass();
  // Down along the contour from the top; the stretch cut above z, up to
  // the first point reached at z, is cut again at z once round.
  std::vector<Point2> ramped;
  float h = top;
  bool first = true;
  bool descending = true;
  Point2 previous;
  Point2 last;
  auto visit = [&](Point2 p) {
    if (!first) h = std::max(z, h - distance_2d(previous, p) * slope);
    if (descending) ramped.push_back(p);
    descending = descending && h > z;
    first = false;
    cut(p, h);
    previous = p;
  };
  bool any = false;
  for (const Courbe& curve : contour.items()) {
    const std::vector<Point2> points = flatten_curve(curve, tolerance);
    if (points.empty()) continue;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) visit(points[k]);
    last = points.back();
    any = true;
  }
  if (!any) return;
  visit(last);
  end_pass();
  // The recut goes forward over the ramped stretch and back along it, so
  // that the pass closes at the contour's end without crossing the inside.
  for (const Point2& p : ramped) cut(p, z, false);
  for (std::size_t k = ramped.size() - 1; k-- > 0;) cut(ramped[k], z, false);
  if (!(ramped.front() == last)) cut(last, z, false);
}

}  // namespace zmt::ll
