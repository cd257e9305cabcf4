/*
 * Loads a directory of paths and their polylines from two record files into one state per process,
 * then answers geometric questions about them in CALCUL coordinates. loadbase has to succeed
 * first: it fills the caches behind getpath and readpoly, which fall back on the open files beyond
 * the cache limits. A walk takes a start index from getpath and calls readpoly until the path's
 * end is reached. nearpath is such a walk: it drops paths by their box, converts the remaining
 * polylines and lets a segment search and a plane search lower one shared best distance.
 */
#include "partdata/pathbase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "partdata/partbase.h"
#include "partdata/transfrm.h"
#include "partdata/unitview.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/hooks.h"
#include "system/recfile.h"
#include "system/recvalue.h"
#include "system/reperes.h"
#include "system/separator.h"

namespace zmt::data {

namespace {

constexpr float base_tolerance = 0.06f;
constexpr float vertex_nudge = 0.001f;
// Compared with the second coordinates of two crossings in zcross, so it measures along the cut
// and not away from the plane.
constexpr float cancel_distance = 0.002f;

// The path base of the process: its files, directory and value caches.
struct PathBase {
  int dim_number = 0;
  int res_number = 0;
  int dim_error = 0;  // error variables registered with the record layer
  int res_error = 0;
  bool open = false;
  float tolerance = base_tolerance;
  float factor = 1.0f;
  int last_path = 0;              // n
  int value_count = 0;            // values the base holds
  // Path k sits at index k - 2, since record 1 holds the count and no path.
  std::vector<PathRecord> paths;  // paths 2 .. min(n, path_limit)
  std::vector<float> values;      // values 1 .. min(value_count, value_limit)
  int path_limit = 10000;
  int value_limit = 1500000;
  // The entity read last for a path beyond the cache, and its state.
  int far_entity = -1;
  bool far_active = true;
};

PathBase& base() {
  static PathBase state;
  return state;
}

// The words are filled only after a read without error, so callers test the returned code before
// decoding them. The error is cleared first because it lives in the shared state and may still
// hold the result of an earlier read.
int read_dim(PathBase& b, int record, PathWords& words) {
  b.dim_error = 0;
  sys::fbreadrec(b.dim_number, record, b.dim_error);
  if (b.dim_error == 0) sys::fbgetar(words);
  return b.dim_error;
}

// A failed read yields 0, which a caller cannot tell from a stored 0.
float read_value(PathBase& b, int index) {
  float value = 0;
  b.res_error = 0;
  sys::fbreadrec(b.res_number, index, b.res_error);
  if (b.res_error == 0) sys::fbgetr(value);
  return b.res_error == 0 ? value : 0.0f;
}

// A file that is not open counts as 0 records, so the limits derived from it come out empty.
int record_count(int number) {
  const sys::fb_desc* desc = sys::fb_descriptor(number);
  return desc != nullptr && desc->open ? desc->header.record_count : 0;
}

// Opens one file of the base for reading; an undefined variable in the
// name (-43) still opens.
bool open_base_file(int& number, const char* name, const char* layout, int& error) {
  const int read = 1;
  error = 0;
  sys::wfbopend(number, name, read, layout, error);
  return (error == 0 || error == sys::expand_undefined) && error != sys::WF_ISOPEN;
}

void close_files(PathBase& b) {
  if (!b.open) return;
  sys::fbclose(b.dim_number);
  sys::fbclose(b.res_number);
  b.open = false;
}

// Whether the entity is active; an entity record that cannot be read keeps
// its paths (an obstacle too many is safer than one missing), with readable
// set to false.
bool entity_active(int entity, bool& readable) {
  int state = 0;
  int status = 0;
  basgetstate(entity, state, status);
  readable = status == 0;
  return !readable || state == 1;
}

bool is_separator(const Point3& p) {
  return p[0] > sys::separator_threshold || p[1] > sys::separator_threshold ||
         p[2] > sys::separator_threshold;
}

// With last_path 5 there are four slots, for paths 2 to 5. Slots start as default records, so a
// record that cannot be read keeps start 0 and counts as disabled.
void load_directory(PathBase& b) {
  int cached = std::min(b.last_path, b.path_limit);
  b.paths.assign(static_cast<std::size_t>(std::max(cached - 1, 0)), PathRecord{});
  int previous_entity = -1;
  bool active = true;
  bool unreadable = false;
  PathWords words{};
  for (int k = 2; k <= cached; ++k) {
    if (read_dim(b, k, words) != 0) continue;
    PathRecord path = decode_path_record(words);
    // Neighbouring paths of one entity share a single state lookup; the state is asked again when
    // the entity changes.
    if (path.entity != previous_entity) {
      bool readable = true;
      active = entity_active(path.entity, readable);
      unreadable = unreadable || !readable;
      previous_entity = path.entity;
    }
    if (!active) path.start = 0;
    b.paths[static_cast<std::size_t>(k - 2)] = path;
  }
  // Collected over the loop, so that one load gives at most one warning.
  if (unreadable) {
    sys::warning(
        "Path base: entity states not readable in the part database; those paths are kept");
  }
}

// The last path's end index is one past the last value: an end of 101 means 100 values, cut down
// to the records the file has. If that directory record cannot be read, end stays 0 and the count
// becomes 0.
void load_values(PathBase& b) {
  PathWords words{};
  int end = 0;
  if (read_dim(b, b.last_path, words) == 0) end = decode_path_record(words).end;
  // The end index comes from the file: the lowest integer is no index either.
  b.value_count = static_cast<int>(
      std::clamp<std::int64_t>(std::int64_t{end} - 1, 0, record_count(b.res_number)));
  int cached = std::min(b.value_count, b.value_limit);
  b.values.resize(static_cast<std::size_t>(cached));
  for (int i = 1; i <= cached; ++i) b.values[static_cast<std::size_t>(i - 1)] = read_value(b, i);
}

// Indices are 1-based, and one outside 1 to value_count gives 0. The test against the cache's real
// size decides between memory and a file read, so values past value_limit cost one read each.
float value_at(int index) {
  PathBase& b = base();
  if (index < 1 || index > b.value_count) return 0.0f;
  if (index <= static_cast<int>(b.values.size()))
    return b.values[static_cast<std::size_t>(index - 1)];
  return read_value(b, index);
}

// The frame of a plane of normal n: two axes in the plane, then n.
void plane_axes(const Point3& n, Point3& u, Point3& v) {
  // The helper must not be nearly parallel to n, or the cross product would have almost no length
  // to divide by. For n = (0, 0, 1) the X axis is taken, which gives u = (0, -1, 0) and v = (1, 0,
  // 0).
  Point3 helper = std::fabs(n[2]) < 0.9f ? Point3{0, 0, 1} : Point3{1, 0, 0};
  u = {helper[1] * n[2] - helper[2] * n[1], helper[2] * n[0] - helper[0] * n[2],
       helper[0] * n[1] - helper[1] * n[0]};
  float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (float& c : u) c /= length;
  // With n of length 1 and u perpendicular to it, this cross product has length 1 already.
  v = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
}

float dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Nearest point of the segments of the polyline within the window.
void near_segments(const std::vector<Point3>& points, float x, float y, float z, float reach,
                   int entity, float& best, int& best_entity, Point3& best_point) {
  const Point3 q{x, y, z};
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point3& a = points[i];
    const Point3& c = points[i + 1];
    if (a[0] > sys::separator_threshold || c[0] > sys::separator_threshold) continue;
    // The window prunes by X and Y alone; a segment far above or below the point still gets its
    // distance computed.
    if (std::max(a[0], c[0]) < x - reach || std::min(a[0], c[0]) > x + reach) continue;
    if (std::max(a[1], c[1]) < y - reach || std::min(a[1], c[1]) > y + reach) continue;
    Point3 d{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    Point3 aq{q[0] - a[0], q[1] - a[1], q[2] - a[2]};
    float length2 = dot(d, d);
    // The clamp keeps the nearest point on the segment. From (0, 0, 0) to (10, 0, 0) with the
    // point at (12, 3, 0), 120 / 100 = 1.2 becomes 1, so the end (10, 0, 0) is used. A segment of
    // zero length takes t = 0 and avoids the division.
    float t = length2 > 0 ? std::clamp(dot(aq, d) / length2, 0.0f, 1.0f) : 0.0f;
    Point3 p{a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
    Point3 pq{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    float distance = std::sqrt(dot(pq, pq));
    // Strictly less, so of two equal distances the one found first stays.
    if (distance < best) {
      best = distance;
      best_entity = entity;
      best_point = p;
    }
  }
}

// The foot of the point on the polyline's plane, when it lies inside the
// polyline (crossings in the plane's own frame).
void near_plane(std::vector<Point3> points, const Point3& vector, float x, float y, float z,
                int entity, float& best, int& best_entity, Point3& best_point) {
  // Any real point of the polyline fixes the plane's position; a separator would not.
  auto origin =
      std::find_if(points.begin(), points.end(), [](const Point3& p) { return !is_separator(p); });
  float length = std::sqrt(dot(vector, vector));
  if (origin == points.end() || length <= 0) return;
  Point3 n{vector[0] / length, vector[1] / length, vector[2] / length};
  const Point3 q{x, y, z};
  Point3 rel{q[0] - (*origin)[0], q[1] - (*origin)[1], q[2] - (*origin)[2]};
  float d = dot(rel, n);
  // The foot lies |d| away, so a plane farther off than the current best cannot improve it and the
  // projection is spared.
  if (std::fabs(d) > best) return;
  Point3 foot{q[0] - d * n[0], q[1] - d * n[1], q[2] - d * n[2]};
  Point3 u, v;
  plane_axes(n, u, v);
  // The points are this function's own copy and are overwritten with their positions along u and
  // v. The third coordinate is constant because zcross only checks it for separators and
  // interpolates a height that is not used here.
  for (Point3& p : points) {
    p = is_separator(p) ? Point3{sys::separator_value, sys::separator_value, sys::separator_value}
                        : Point3{dot(p, u), dot(p, v), 100.0f};
  }
  float fu = dot(foot, u);
  float fv = dot(foot, v);
  std::vector<CrossingPair> pairs;
  // Cuts the polyline along the line u = fu. For a square from 0 to 10 on both axes and a foot at
  // (4, 6), the crossings lie at 0 and 10, and 6 between them means the foot is inside.
  zcross(points, fu, pairs);
  for (const CrossingPair& pair : pairs) {
    if (fv >= std::min(pair[0], pair[2]) && fv <= std::max(pair[0], pair[2])) {
      best = std::fabs(d);
      best_entity = entity;
      best_point = foot;
      return;
    }
  }
}

}  // namespace

PathRecord decode_path_record(const PathWords& words) {
  PathRecord path;
  intjoin(words[0], words[11], path.start);
  intjoin(words[1], words[12], path.end);
  std::copy(words.begin() + 2, words.begin() + 9, path.reals.begin());
  path.word10 = word_trunc(words[9]);
  path.entity = word_trunc(words[10]);
  return path;
}

// loadbase puts the base tolerance back, so a different one has to be set after loading.
void settol(float tolerance) { base().tolerance = tolerance; }
float pathtol() { return base().tolerance; }
int pathcount() { return base().open ? base().last_path : 0; }

void loadbase(int dim_number, int res_number, int& status) {
  PathBase& b = base();
  close_files(b);
  settol(base_tolerance);
  // Taken once per load; getpath and vectopathframe use this stored value, not the current unit
  // scale.
  b.factor = unitscale();
  b.dim_number = dim_number;
  b.res_number = res_number;
  b.paths.clear();
  b.values.clear();
  b.last_path = 0;
  b.value_count = 0;
  b.far_entity = -1;
  // Failure is assumed up to the last line, so each early return reports 1.
  status = 1;
  if (!open_base_file(b.dim_number, "$ZMTZONE/base.dim", "15R", b.dim_error)) return;
  if (!open_base_file(b.res_number, "$ZMTZONE/base.res", "1R", b.res_error)) {
    // b.open is still false here and close_files would do nothing, so the first file is closed
    // directly.
    sys::fbclose(b.dim_number);
    return;
  }
  b.open = true;
  PathWords words{};
  int n = read_dim(b, 1, words) == 0 ? word_trunc(words[0]) : 0;
  // The count in record 1 is limited to the records present. A result below 2 leaves no path at
  // all.
  b.last_path = std::min(n, record_count(b.dim_number));
  if (b.last_path < 2) {
    close_files(b);
    b.last_path = 0;
    return;
  }
  load_directory(b);
  load_values(b);
  status = 0;
}

// When the path cannot be delivered, only start is written and the other outputs keep the caller's
// values, so start has to be tested first.
void getpath(int k, int& start, int& end, PathReals& reals, int& word10, int& entity) {
  PathBase& b = base();
  start = 0;
  if (!b.open || k < 2 || k > b.last_path) return;
  PathRecord path;
  if (k <= b.path_limit) {
    path = b.paths[static_cast<std::size_t>(k - 2)];
  } else {
    PathWords words{};
    if (read_dim(b, k, words) != 0) return;
    path = decode_path_record(words);
    // Beyond the cache one entity state is remembered. The first path past the limit asks again
    // even for the same entity, so each new walk through the base starts with a fresh state.
    if (path.entity != b.far_entity || k == b.path_limit + 1) {
      bool readable = true;
      b.far_active = entity_active(path.entity, readable);
      b.far_entity = path.entity;
    }
    if (!b.far_active) path.start = 0;
  }
  start = path.start;
  end = path.end;
  reals = path.reals;
  // reals is a copy, so the cached entry stays unscaled and repeated calls do not multiply it
  // twice.
  reals[6] *= b.factor;
  word10 = path.word10;
  entity = path.entity;
}

// With m = 4 at index 1, the vector is at 2 to 4, the points at 5 to 16 and the next polyline at
// 17. An index out of range takes the same way out as a bad count, and vector then keeps its old
// value.
void readpoly(std::vector<Point3>& points, int& m, int& index, Point3& vector) {
  const int count = base().value_count;
  m = index >= 1 && index <= count ? word_trunc(value_at(index)) : -1;
  // Computed in 64 bits, so a huge count cannot overflow before it is compared.
  if (m < 0 || static_cast<std::int64_t>(index) + 3 + 3 * static_cast<std::int64_t>(m) > count) {
    m = 0;
    points.clear();
    index = std::numeric_limits<int>::max();
    return;
  }
  vector = {value_at(index + 1), value_at(index + 2), value_at(index + 3)};
  points.resize(static_cast<std::size_t>(m));
  for (int j = 0; j < m; ++j) {
    int at = index + 4 + 3 * j;
    points[static_cast<std::size_t>(j)] = {value_at(at), value_at(at + 1), value_at(at + 2)};
  }
  index += 4 + 3 * m;
}

void polyreal(float& value, int index) { value = value_at(index); }
void polycount(int& count, int index) { count = word_trunc(value_at(index)); }

void segcross(Point3& a, Point3& b, float c, float& second, float& third, int& found) {
  found = 0;
  // A vertex on the plane goes to the positive side. If its neighbours lie on opposite sides, just
  // one of the two segments crosses; if both lie above, none does; if both lie below, both do, at
  // nearly one place, and zcross cancels the pair.
  if (std::fabs(a[0] - c) < vertex_nudge) a[0] = c + vertex_nudge;
  if (std::fabs(b[0] - c) < vertex_nudge) b[0] = c + vertex_nudge;
  if ((c > a[0] && c > b[0]) || (c < a[0] && c < b[0])) return;
  float d = b[0] - a[0];
  if (std::fabs(d) < 0.0001f) return;
  // For A = (0, 0, 0), B = (10, 20, 5) and c = 4, t is 0.4, second is 8 and third is 2.
  float t = (c - a[0]) / d;
  second = a[1] + t * (b[1] - a[1]);
  third = a[2] + t * (b[2] - a[2]);
  found = 1;
}

void zcross(std::span<Point3> points, float c, std::vector<CrossingPair>& pairs) {
  std::vector<std::array<float, 2>> crossings;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // The third coordinate alone marks a separator here, so callers must set it on their
    // separators.
    if (points[i][2] > sys::separator_threshold || points[i + 1][2] > sys::separator_threshold)
      continue;
    float second = 0, third = 0;
    int found = 0;
    segcross(points[i], points[i + 1], c, second, third, found);
    if (found != 0) crossings.push_back({second, third});
  }
  if (crossings.empty()) return;
  // Two crossings at one place (a vertex grazing the plane) cancel.
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    if (crossings[i][0] > sys::separator_threshold) continue;
    for (std::size_t j = i + 1; j < crossings.size(); ++j) {
      if (std::fabs(crossings[j][0] - crossings[i][0]) <= cancel_distance) {
        // The separator value marks both as cancelled; the sort then moves them behind the live
        // crossings, where counted stops.
        crossings[i][0] = sys::separator_value;
        crossings[j][0] = sys::separator_value;
        break;
      }
    }
  }
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const auto& p, const auto& q) { return p[0] < q[0]; });
  std::size_t counted =
      static_cast<std::size_t>(std::count_if(crossings.begin(), crossings.end(), [](const auto& p) {
        return p[0] < sys::separator_threshold;
      }));
  // An odd number of crossings cannot be split into entries and exits, so nothing is appended.
  if (counted % 2 != 0) return;
  // Crossings at 0, 3, 7 and 10 give the pairs 0 to 3 and 7 to 10; the gap from 3 to 7 is outside.
  for (std::size_t i = 0; i + 1 < counted; i += 2) {
    pairs.push_back({crossings[i][0], crossings[i][1], crossings[i + 1][0], crossings[i + 1][1]});
  }
}

// The frame rotates about Z and does not shift. From (0, 0) to (3, 4) the direction is (0.6, 0.8),
// and the point (3, 4) becomes (0, 5).
void segframe(float x1, float y1, float x2, float y2, Frame& m) {
  float dx = x2 - x1;
  float dy = y2 - y1;
  float length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0) {
    m[0] = no_frame;
    return;
  }
  float ux = dx / length;
  float uy = dy / length;
  m = {uy, -ux, 0, ux, uy, 0, 0, 0, 1};
}

void frameapply(const Point3& in, Point3& out, const Frame& m) {
  if (m[0] == no_frame) {
    out = in;
    return;
  }
  // Copied first, so in and out may be the same point.
  Point3 p = in;
  for (std::size_t i = 0; i < 3; ++i)
    out[i] = m[3 * i] * p[0] + m[3 * i + 1] * p[1] + m[3 * i + 2] * p[2];
}

// Multiplies by the transpose, which is the inverse only for a pure rotation such as segframe
// builds. There (0, 5) goes back to (3, 4).
void frameinverse(const Point3& in, Point3& out, const Frame& m) {
  if (m[0] == no_frame) {
    out = in;
    return;
  }
  Point3 p = in;
  for (std::size_t i = 0; i < 3; ++i) out[i] = m[i] * p[0] + m[3 + i] * p[1] + m[6 + i] * p[2];
}

void topathframe(const Point3& in, Point3& out, const Frame& m) {
  Point3 calcul{};
  int error = 0;
  sys::wpoint_to_calcul(sys::cad_system, in, calcul, error);
  frameapply(calcul, out, m);
}

void vectopathframe(const Point3& in, Point3& out, const Frame& m) {
  Point3 calcul{};
  int error = 0;
  sys::wvector_to_calcul(sys::cad_system, in, calcul, error);
  // The factor stored by loadbase, or 1 before any load.
  float factor = base().factor;
  for (float& c : calcul) c /= factor;
  frameapply(calcul, out, m);
}

void pathboxframe(const PathReals& r, const Frame& m, sys::Box& box) {
  // (x min, y min, z max), (x max, y min, z min), (x max, y max, z max),
  // (x min, y max, z min), then the other four.
  const Point3 corners[] = {{r[0], r[2], r[5]}, {r[1], r[2], r[4]}, {r[1], r[3], r[5]},
                            {r[0], r[3], r[4]}, {r[0], r[2], r[4]}, {r[1], r[2], r[5]},
                            {r[1], r[3], r[4]}, {r[0], r[3], r[5]}};
  // Starts inverted, so that the first corner sets the limits.
  box = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
  bool tilted = false;
  for (int i = 0; i < 8; ++i) {
    // The first four corners cover all four XY positions and alternate between top and bottom,
    // which is enough while z is preserved. A plain shift in z also sets tilted and merely costs
    // four more conversions.
    if (i == 4 && !tilted) break;
    Point3 p{};
    topathframe(corners[i], p, m);
    if (std::fabs(p[2] - corners[i][2]) > 0.001f) tilted = true;
    boxgrow(p[0], p[1], p[2], box);
  }
}

void loadmul(int tool, Frame& m) {
  // A blank buffer for the file name, cut back to its text afterwards.
  std::string name(200, ' ');
  sys::toolfname(tool, name, ".mul");
  name.resize(platform::trimmed_length(name));
  int number = sys::calcul_system;
  float factor = unitscale();
  int error = 0;
  sys::wdefine_axis_system_scaled(number, factor, name, error);
  m = {};
  // The tool's placement goes into the CALCUL definition, so the matrix itself only says that
  // points pass through unchanged.
  m[0] = no_frame;
}

void nearpath(float x, float y, float z, float r, float& best, int& entity, Point3& best_point) {
  // entity and best_point are written only on a find, so the caller has to check best before using
  // them.
  best = 999999.0f;
  Frame none{};
  none[0] = no_frame;
  std::vector<Point3> raw, points;
  for (int k = 2; k <= pathcount(); ++k) {
    int start = 0, end = 0, word10 = 0, path_entity = 0;
    PathReals reals{};
    getpath(k, start, end, reals, word10, path_entity);
    if (start == 0) continue;
    sys::Box box{};
    pathboxframe(reals, none, box);
    if (x < box[0] - r || x > box[1] + r || y < box[2] - r || y > box[3] + r) continue;
    for (int index = start; index < end;) {
      int m = 0;
      Point3 vector{};
      readpoly(raw, m, index, vector);
      points.resize(raw.size());
      for (std::size_t i = 0; i < raw.size(); ++i) {
        // Separators are not converted, since a transformed one could fall below the threshold.
        // All three coordinates are set because near_segments looks at the first and zcross at the
        // third.
        if (is_separator(raw[i])) {
          points[i] = {sys::separator_value, sys::separator_value, sys::separator_value};
        } else {
          topathframe(raw[i], points[i], none);
        }
      }
      Point3 normal{};
      vectopathframe(vector, normal, none);
      // The window is 10 wider than the box test: with r = 5, segments up to 15 away in X or Y are
      // measured, so best may exceed r.
      near_segments(points, x, y, z, r + 10, path_entity, best, entity, best_point);
      // Runs after the segments, so best already holds the distance to the edges and a foot inside
      // the outline has to be at least as close.
      near_plane(points, normal, x, y, z, path_entity, best, entity, best_point);
    }
  }
}

void reset_path_base() {
  // Closing comes first, because the fresh state no longer knows the file numbers.
  close_files(base());
  base() = PathBase{};
}

void set_path_cache_limits(int paths, int values) {
  // To be set before loadbase, since the caches are sized during the load and getpath uses
  // path_limit to choose between cache and file. reset_path_base restores the defaults.
  base().path_limit = paths;
  base().value_limit = values;
}

}  // namespace zmt::data
