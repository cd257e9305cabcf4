#include "partdata/toolz.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "partdata/partbase.h"
#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "system/separator.h"

namespace zmt::data {

namespace rio = platform::rio;

namespace {

constexpr float chunk_length = 100.0f;
constexpr float short_segment = 0.01f;
constexpr float minimum_sphere = 0.2f;
constexpr int selection_steps = 10;
// Counts derived from the caller's lengths stay within the integers.
constexpr int max_count = std::numeric_limits<int>::max() - 2;
// A profile of more heights than this (a segment of a length no part has, or
// not finite) is refused like a failed collection: its chunks would not end.
constexpr double max_profile_points = 1e6;

// One sampled path point: position along the query plane, height, and
// W, V of the height rule (sphere radius and squared distance across for a
// flat bottom, else the half chord of the sphere in the plane).
struct Sample {
  float y, z, w, v;
};

// The tool of outinit and the work lists of the queries.
struct ToolHeights {
  HeightTool tool;
  std::vector<CrossingPair> pairs;
  std::vector<Sample> samples;
  std::vector<Point3> raw;
  std::vector<Point3> polyline;
};

ToolHeights& heights() {
  static ToolHeights state;
  return state;
}

// What lies near one query: the plane first coordinate = c, the along
// window [lo, hi], the frame, rp; the paths, their rules and the tool.
struct Query {
  float c, lo, hi, rp;
  Frame frame;
  HeightPaths& paths;
  const HeightRules& rules;
  const HeightTool& tool;
};

// The zone's path base of pathbase.h: boxes and points carried from CAD.
class ZonePaths final : public HeightPaths {
 public:
  int first_path() const override { return 2; }
  int last_path() const override { return pathcount(); }
  bool path(int k, const Frame& frame, sys::Box& box, float& offset, int& start,
            int& end) override {
    int word10 = 0, entity = 0;
    PathReals reals{};
    getpath(k, start, end, reals, word10, entity);
    if (start == 0) return false;
    offset = reals[6];
    pathboxframe(reals, frame, box);
    return true;
  }
  void polyline(int& index, const Frame& frame, std::vector<Point3>& out, Point3& vector) override {
    ToolHeights& t = heights();
    int m = 0;
    Point3 raw_vector{};
    readpoly(t.raw, m, index, raw_vector);
    out.resize(t.raw.size());
    for (std::size_t i = 0; i < t.raw.size(); ++i) {
      const Point3& p = t.raw[i];
      if (p[0] > sys::separator_threshold || p[1] > sys::separator_threshold ||
          p[2] > sys::separator_threshold) {
        out[i] = {sys::separator_value, sys::separator_value, sys::separator_value};
      } else {
        topathframe(p, out[i], frame);
      }
    }
    vectopathframe(raw_vector, vector, frame);
  }
};

HeightRules zone_rules() { return {pathtol(), minimum_sphere, -std::numeric_limits<float>::max()}; }

Frame no_frame_matrix() {
  Frame m{};
  m[0] = no_frame;
  return m;
}

bool is_separator(const Point3& p) { return p[0] > sys::separator_threshold; }

// The division points of segment p-q that can fall in [from, to] of
// coordinate `axis`, as a range of division indices 0..parts.
void index_range(const Point3& p, const Point3& q, int axis, float from, float to,
                 std::int64_t parts, std::int64_t& first, std::int64_t& last) {
  double a = p[static_cast<std::size_t>(axis)];
  double d = q[static_cast<std::size_t>(axis)] - a;
  if (std::fabs(d) < 1e-12) {
    // Constant along the axis: every division point lies in [from, to], or none.
    if (a < from || a > to) {
      first = 1;
      last = 0;
    }
    return;
  }
  if (!std::isfinite((from - a) / d) || !std::isfinite((to - a) / d)) return;
  double t0 = std::clamp((from - a) / d, -1.0, 2.0);
  double t1 = std::clamp((to - a) / d, -1.0, 2.0);
  if (t0 > t1) std::swap(t0, t1);
  // One division of margin: each point is still checked exactly.
  first =
      std::max(first, static_cast<std::int64_t>(std::floor(t0 * static_cast<double>(parts))) - 1);
  last = std::min(last, static_cast<std::int64_t>(std::ceil(t1 * static_cast<double>(parts))) + 1);
}

// Samples of one polyline; false when the sample list overflows. within is
// set when a segment of the polyline lies across the window.
bool sample_polyline(const std::vector<Point3>& points, const Query& query, float offset,
                     bool& within) {
  ToolHeights& t = heights();
  const float b = query.tool.b;
  float reach = query.rp + b + offset;
  float across_lo = query.c - reach, across_hi = query.c + reach;
  float along_lo = query.lo - offset, along_hi = query.hi + offset;
  // A window of no width (a negative path offset from the file) holds no
  // sample. Otherwise the division points visited all lie within one
  // division of the window and, inside it, are kept: the sample capacity
  // bounds the walk however long a segment is.
  const bool sampled = across_lo <= across_hi && along_lo <= along_hi;
  float rr = std::max(query.rules.tolerance + offset + query.rp, query.rules.minimum_sphere);
  float ro = offset + query.rp;
  // The chord whose sagitta is the tolerance.
  float chord2 = rr * rr - ro * ro;
  float step = chord2 > 0 ? 2 * std::sqrt(chord2) : rr;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point3& p = points[i];
    const Point3& q = points[i + 1];
    if (is_separator(p) || is_separator(q)) continue;
    if ((p[0] < across_lo && q[0] < across_lo) || (p[0] > across_hi && q[0] > across_hi)) continue;
    within = true;
    if (!sampled) continue;
    float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isfinite(length)) continue;
    double divisions = std::floor(static_cast<double>(length) / step);
    std::int64_t parts = static_cast<std::int64_t>(std::min(divisions, 1e15)) + 1;
    std::int64_t first = 0, last = parts;
    index_range(p, q, 0, across_lo, across_hi, parts, first, last);
    index_range(p, q, 1, along_lo, along_hi, parts, first, last);
    for (std::int64_t j = std::max<std::int64_t>(first, 0); j <= std::min(last, parts); ++j) {
      float f = static_cast<float>(j) / static_cast<float>(parts);
      float x = p[0] + f * dx, y = p[1] + f * dy, z = p[2] + f * dz;
      if (x < across_lo || x > across_hi || y < along_lo || y > along_hi) continue;
      float across2 = (x - query.c) * (x - query.c);
      Sample s{y, z, rr, across2};
      if (b == 0) {
        if (rr * rr - across2 < 0) continue;
        s.w = std::sqrt(rr * rr - across2);
      }
      if (t.samples.size() >= static_cast<std::size_t>(sample_capacity)) {
        rio::write_free(rio::console, {std::string_view("ncermax ")});
        return false;
      }
      t.samples.push_back(s);
    }
  }
  return true;
}

bool overlaps(const sys::Box& box, float offset, const Query& query, float across) {
  return box[1] + offset >= query.c - across && box[0] - offset <= query.c + across &&
         box[3] + offset >= query.lo && box[2] - offset <= query.hi;
}

// Fills the pair and sample lists for the query; false on a sample overflow.
bool collect(const Query& query) {
  ToolHeights& t = heights();
  t.pairs.clear();
  t.samples.clear();
  float across = query.rp + query.tool.b;
  for (int k = query.paths.first_path(); k <= query.paths.last_path(); ++k) {
    int start = 0, end = 0;
    float offset = 0;
    sys::Box box{};
    if (!query.paths.path(k, query.frame, box, offset, start, end)) continue;
    if (query.rp + offset < query.rules.offset_floor) offset = 0;
    if (!overlaps(box, offset, query, across)) continue;
    for (int index = start; index < end;) {
      Point3 vector{};
      query.paths.polyline(index, query.frame, t.polyline, vector);
      bool within = false;
      if (!sample_polyline(t.polyline, query, offset, within)) return false;
      if (!within) continue;
      offset_polyline(t.polyline, vector, offset + query.rp, query.tool.b);
      if (t.pairs.size() > static_cast<std::size_t>(pair_pause_threshold)) rio::pause();
      zcross(t.polyline, query.c, t.pairs);
    }
  }
  return true;
}

// The height at along-position A from the pairs and the given samples.
float toolheight(float at, const Sample* samples, std::size_t count, float b) {
  const ToolHeights& t = heights();
  float z = nothing_under_tool;
  for (const CrossingPair& pair : t.pairs) {
    if (at < pair[0] || at > pair[2]) continue;
    float h = pair[2] - pair[0] >= 0.001f
                  ? pair[1] + (at - pair[0]) / (pair[2] - pair[0]) * (pair[3] - pair[1])
                  : std::max(pair[1], pair[3]);
    z = std::max(z, h);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Sample& s = samples[i];
    float dy = std::fabs(s.y - at);
    if (b > 0) {
      if (s.z + s.w <= z) continue;
      float limit = s.w + b - 0.002f;
      if (dy > limit) continue;
      float d = std::sqrt(dy * dy + s.v);
      if (d >= limit) continue;
      // Flat bottom over the sphere, then the torus of the rounded edge.
      float h = d <= b ? s.z + s.w : s.z + std::sqrt(s.w * s.w - (d - b) * (d - b));
      z = std::max(z, h);
    } else if (s.w > dy && s.w + s.z > z) {
      z = std::max(z, s.z + std::sqrt(s.w * s.w - dy * dy + 0.000004f));
    }
  }
  return z;
}

// Moves the samples that can reach [lo, hi] to the front; drops for good
// those wholly before lo. Returns their number.
std::size_t select_samples(float lo, float hi, float b) {
  ToolHeights& t = heights();
  std::size_t selected = 0;
  for (std::size_t i = 0; i < t.samples.size();) {
    const Sample& s = t.samples[i];
    float reach = s.w + (b != 0 ? b : 0.0f);
    if (s.y + reach < lo) {
      t.samples[i] = t.samples.back();
      t.samples.pop_back();
      continue;
    }
    if (s.y - reach <= hi) std::swap(t.samples[i], t.samples[selected++]);
    ++i;
  }
  return selected;
}

}  // namespace

void offset_polyline(std::vector<Point3>& points, Point3 v, float distance, float b) {
  if (v[2] < 0) v = {-v[0], -v[1], -v[2]};
  float ux = 0, uy = 0;
  if (b > 0) {
    float h = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (h > 0.001f) {
      ux = v[0] / h;
      uy = v[1] / h;
    }
  }
  const Point3 shift{v[0] * distance + b * ux, v[1] * distance + b * uy, v[2] * distance};
  for (Point3& p : points) {
    if (is_separator(p)) continue;
    p = {p[0] + shift[0], p[1] + shift[1], p[2] + shift[2]};
  }
}

void paths_height(HeightPaths& paths, const HeightRules& rules, const HeightTool& tool, float x,
                  float y, float p, float& z, int& failure) {
  ToolHeights& t = heights();
  float rp = tool.a + p;
  Query query{x, y - rp - tool.b, y + rp + tool.b, rp, no_frame_matrix(), paths, rules, tool};
  z = nothing_under_tool;
  failure = collect(query) ? 0 : 1;
  if (failure == 0) z = toolheight(y, t.samples.data(), t.samples.size(), tool.b);
}

void paths_profile(HeightPaths& paths, const HeightRules& rules, const HeightTool& tool, float x1,
                   float y1, float x2, float y2, float p, float& q, std::vector<Point3>& profile) {
  ToolHeights& t = heights();
  profile.clear();
  float rp = tool.a + p;
  if (q == 0) q = 1;
  float step = q > 0 ? q : 1.0f;
  float dx = x2 - x1, dy = y2 - y1;
  float length = std::sqrt(dx * dx + dy * dy);
  if (!(static_cast<double>(length) / step <= max_profile_points)) return;
  if (length < short_segment) {
    float z = 0;
    int failure = 0;
    paths_height(paths, rules, tool, x1, y1, p, z, failure);
    if (failure == 0) profile = {{x1, y1, z}, {x2, y2, z}};
    return;
  }
  Frame frame{};
  segframe(x1, y1, x2, y2, frame);
  Point3 start{}, finish{};
  frameapply({x1, y1, 0}, start, frame);
  frameapply({x2, y2, 0}, finish, frame);
  const float c = start[0];
  const int chunks = std::min(word_trunc(length / chunk_length), max_count) + 1;
  const float chunk = (finish[1] - start[1]) / static_cast<float>(chunks);
  for (int k = 0; k < chunks; ++k) {
    float l = start[1] + static_cast<float>(k) * chunk;
    float h = k + 1 == chunks ? finish[1] : l + chunk;
    Query query{c, l - rp - tool.b, h + rp + tool.b, rp, frame, paths, rules, tool};
    if (!collect(query)) {
      profile.clear();
      return;
    }
    // The last point of a chunk is the first of the next one.
    if (!profile.empty()) profile.pop_back();
    int positions = std::min(word_trunc((h - l) / step), max_count) + 2;
    float spacing = (h - l) / static_cast<float>(positions - 1);
    float selected_hi = 0;
    std::size_t selected = 0;
    for (int j = 0; j < positions; ++j) {
      float at = j + 1 == positions ? h : l + static_cast<float>(j) * spacing;
      if (j == 0 || at > selected_hi) {
        selected_hi = at + selection_steps * step;
        selected = select_samples(at, selected_hi, tool.b);
      }
      float z = toolheight(at, t.samples.data(), selected, tool.b);
      Point3 point{};
      frameinverse({c, at, z}, point, frame);
      profile.push_back(point);
    }
  }
}

float profile_highest(const std::vector<Point3>& profile, float fallback) {
  float highest = fallback;
  bool first = true;
  for (const Point3& point : profile) {
    float z = point[2] < -sys::separator_threshold ? fallback : point[2];
    highest = first ? z : std::max(highest, z);
    first = false;
  }
  return highest;
}

void outinit(float a, float b, int tool) {
  ToolHeights& t = heights();
  t.tool = {a, b};
  Frame m{};
  loadmul(tool, m);
}

void toolzpt(float x, float y, float p, float& z, int& failure) {
  ZonePaths paths;
  paths_height(paths, zone_rules(), heights().tool, x, y, p, z, failure);
}

void toolzseg(float x1, float y1, float x2, float y2, float p, float& q,
              std::vector<Point3>& profile) {
  ZonePaths paths;
  paths_profile(paths, zone_rules(), heights().tool, x1, y1, x2, y2, p, q, profile);
}

void toolzmax(float x1, float y1, float x2, float y2, float& highest, float fallback, float p,
              float& q, std::vector<Point3>& profile) {
  toolzseg(x1, y1, x2, y2, p, q, profile);
  highest = profile_highest(profile, fallback);
}

void dumpbase(int unit, float p, float b) {
  if (!rio::open_text(unit, "outil900.res", rio::Status::unknown)) return;
  rio::write_fmt(unit, "(f10.3,2i10,i6)",
                 {2.0f, std::int32_t{0}, std::int32_t{0}, std::int32_t{0}});
  const Frame none = no_frame_matrix();
  ZonePaths paths;
  std::vector<Point3> points;
  for (int k = 2; k <= pathcount(); ++k) {
    int start = 0, end = 0, word10 = 0, entity = 0;
    PathReals reals{};
    getpath(k, start, end, reals, word10, entity);
    if (start == 0) continue;
    rio::write_free(rio::console, {reals[0], reals[1], reals[2], reals[3], std::int32_t{start},
                                   std::int32_t{end}, std::int32_t{entity}, std::int32_t{k}});
    for (int index = start; index < end;) {
      Point3 vector{};
      paths.polyline(index, none, points, vector);
      offset_polyline(points, vector, reals[6] + p, b);
      for (const Point3& point : points) {
        bool separator = is_separator(point);
        rio::write_fmt(unit, "(3F10.3,I6)",
                       {point[0], point[1], point[2],
                        std::int32_t{separator ? move_polyline_end : move_path_base}});
      }
      rio::write_fmt(unit, "(3F10.3,I6)",
                     {sys::separator_value, sys::separator_value, sys::separator_value,
                      std::int32_t{move_polyline_end}});
    }
  }
  rio::close(unit);
}

bool profile_lift(std::vector<Point3>& profile, float fallback, bool swap_xy, ProfileLift style) {
  bool changed = false;
  bool default_above = true;
  for (Point3& point : profile) {
    if (point[2] < -sys::separator_threshold) {
      point[2] = fallback;
      changed = true;
    } else if (point[2] >= fallback) {
      default_above = false;
    }
  }
  if (profile.empty() || !default_above) return changed;
  const float first = profile.front()[2];
  for (Point3& point : profile) {
    if (point[2] < first) {
      point[2] = first;
      changed = true;
    }
  }
  float higher_end = std::max(profile.front()[2], profile.back()[2]);
  bool smooth = true;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    if (profile[i][2] > higher_end + 5) smooth = false;
    if (i > 0 && std::fabs(profile[i][2] - profile[i - 1][2]) > 2) smooth = false;
  }
  if (!smooth) return changed;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    bool end = i == 0 || i + 1 == profile.size();
    if (style == ProfileLift::ends_and_inside)
      profile[i][2] += end ? 0.1f : 0.2f;
    else if (i > 0)
      profile[i][2] += 0.1f;
  }
  if (swap_xy) {
    for (Point3& point : profile) std::swap(point[0], point[1]);
  }
  return true;
}

void reset_tool_heights() { heights() = ToolHeights{}; }

}  // namespace zmt::data
