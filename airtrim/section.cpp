/*
 * Measures, edits and intersects polylines held as point arrays, and reads and writes them as
 * sections of record files. Points are numbered from 1, and a count passed beside an array limits
 * the work to its first points, so the array may be longer than the polyline. The section readers
 * share one loop that takes records from a binary or a text source and stops at an end record, a
 * full section or a failed read. The list reader repeats that loop, packing sections back to back
 * and noting where they start. It opens and closes its own unit; the other readers and writers
 * need a unit already open.
 */
#include "airtrim/section.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/recio.h"
#include "system/units.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

// Point number n (1-based) of an array.
const Point& at(const PointArray& points, int number) {
  // The number is not checked: 0 or a number past the array's size is outside the precondition.
  return points[static_cast<std::size_t>(number - 1)];
}

float plan_dot(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

// The foot of P on the segment AB, clamped to the ends; a segment shorter
// than 1e-3 counts as its end B. Only x and y are used when `plan` is set.
Point foot_on_segment(const Point& a, const Point& b, const Point& p, bool plan) {
  Point d = b - a;
  Point w = p - a;
  // With both heights cleared, t depends on x and y alone; the foot itself still gets a height
  // interpolated between A and B.
  if (plan) d.z = w.z = 0.0f;
  float length2 = dot(d, d);
  // The length is compared squared (1e-3 squared is 1e-6), and this test also keeps the division
  // below away from zero.
  if (length2 < 1e-6f) return b;
  float t = dot(w, d) / length2;
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return interpolate_point(a, b, t);
}

}  // namespace

Point get_point(const PointArray& points, int number) { return at(points, number); }

void get_point(const PointArray& points, int number, float& x, float& y, float& z) {
  split_point(at(points, number), x, y, z);
}

void set_point(PointArray& points, int number, const Point& point) {
  points[static_cast<std::size_t>(number - 1)] = point;
}

void set_point(PointArray& points, int number, float x, float y, float z) {
  set_point(points, number, make_point(x, y, z));
}

Point make_point(float x, float y, float z) { return Point{x, y, z}; }

void split_point(const Point& point, float& x, float& y, float& z) {
  x = point.x;
  y = point.y;
  z = point.z;
}

Point midpoint(const Point& a, const Point& b) { return interpolate_point(a, b, 0.5f); }

Point interpolate_point(const Point& a, const Point& b, float t) {
  // t is not clamped, so a value outside 0 to 1 extrapolates; t = 0 gives a exactly, t = 1 gives b
  // up to rounding.
  return Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// Both ends are included and i above j walks backwards: i = 5, j = 3 appends points 5, 4, 3. At
// least one point is appended, so an empty range cannot be asked for.
void append_points(const PointArray& from, int i, int j, PointArray& to) {
  int step = i <= j ? 1 : -1;
  for (int k = i;; k += step) {
    to.push_back(at(from, k));
    if (k == j) break;
  }
}

float polyline_length(const PointArray& points, int n) {
  float total = 0.0f;
  for (int k = 1; k < n; ++k) total += distance(at(points, k), at(points, k + 1));
  return total;
}

// Element k - 1 holds the XY length from point 1 to point k: (0,0), (3,4), (3,10) give 0, 5, 11.
std::vector<float> cumulative_plan_lengths(const PointArray& points, int n) {
  std::vector<float> lengths;
  float total = 0.0f;
  for (int k = 1; k <= n; ++k) {
    if (k > 1) total += plan_distance(at(points, k - 1), at(points, k));
    lengths.push_back(total);
  }
  return lengths;
}

std::vector<float> plan_distances(const PointArray& points, int i, int j, const Point& p) {
  std::vector<float> result;
  for (int k = i; k <= j; ++k) result.push_back(plan_distance(at(points, k), p));
  return result;
}

void z_range(const PointArray& points, int i, int j, float& lowest, float& highest) {
  // Point i is read before the loop, so it must exist even when j is below i.
  lowest = highest = at(points, i).z;
  for (int k = i + 1; k <= j; ++k) {
    lowest = std::min(lowest, at(points, k).z);
    highest = std::max(highest, at(points, k).z);
  }
}

void set_z(PointArray& points, int n, float z) {
  for (int k = 1; k <= n; ++k) points[static_cast<std::size_t>(k - 1)].z = z;
}

// Compacts in place: kept stays below k, so no point is overwritten before it has been read. The
// array keeps its size, and what lies beyond the new n is left over.
void remove_close_points(PointArray& points, int& n) {
  if (n <= 0) return;
  int kept = 1;
  for (int k = 2; k <= n; ++k) {
    const Point& last = at(points, kept);
    const Point& p = at(points, k);
    // The gap is the sum of the three axis differences, not the straight distance, and is taken
    // from the last kept point so that small steps add up: x = 0, 0.006, 0.012 keeps the first and
    // the third.
    float gap = std::fabs(p.x - last.x) + std::fabs(p.y - last.y) + std::fabs(p.z - last.z);
    if (gap > 0.01f) set_point(points, ++kept, p);
  }
  n = kept;
}

float distance2(const Point& a, const Point& b) { return squared_length(a - b); }

float plan_distance(const Point& a, const Point& b) { return std::sqrt(plan_distance2(a, b)); }

float plan_distance2(const Point& a, const Point& b) {
  float dx = a.x - b.x;
  float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

float squared_segment_distance(const Point& a, const Point& b, const Point& p) {
  return distance2(p, foot_on_segment(a, b, p, false));
}

float squared_plan_segment_distance(const Point& a, const Point& b, const Point& p) {
  return plan_distance2(p, foot_on_segment(a, b, p, true));
}

Nearest nearest_segment(const PointArray& points, int n, const Point& p) {
  Nearest best;
  for (int k = 1; k < n; ++k) {
    float d2 = squared_segment_distance(at(points, k), at(points, k + 1), p);
    // The strict comparison lets the first of equally near segments win; with fewer than two
    // points the default Nearest is returned.
    if (d2 < best.distance2) best = Nearest{k, 0, d2};
  }
  return best;
}

Nearest nearest_point(const PointArray& points, int n, const Point& p) {
  Nearest best;
  for (int k = 1; k <= n; ++k) {
    float d2 = distance2(at(points, k), p);
    if (d2 < best.distance2) best = Nearest{k, 0, d2};
  }
  return best;
}

Nearest nearest_pair(const PointArray& a, int na, const PointArray& b, int nb) {
  Nearest best;
  for (int i = 1; i <= na; ++i) {
    for (int j = 1; j <= nb; ++j) {
      float d2 = distance2(at(a, i), at(b, j));
      if (d2 < best.distance2) best = Nearest{i, j, d2};
    }
  }
  return best;
}

float turning_angle(const PointArray& points, int n) {
  constexpr float pi = 3.1416f;  // the value the angle has always been shown with
  // Beyond 10 points the angle is taken between chords spanning four points, which smooths out
  // small zigzags. Points left over at the end are not used: with n = 12 only points 1, 5 and 9
  // count.
  int step = n > 10 ? 4 : 1;
  float total = 0.0f;
  for (int k = 1; k + 2 * step <= n; k += step) {
    const Point& p0 = at(points, k);
    const Point& p1 = at(points, k + step);
    const Point& p2 = at(points, k + 2 * step);
    float ax = p1.x - p0.x, ay = p1.y - p0.y;
    float bx = p2.x - p1.x, by = p2.y - p1.y;
    // The cross and dot products give a signed angle, positive for a left turn. A closed square
    // given as 5 points sums to about 270 degrees, since the corner where it closes is not
    // visited.
    float angle = std::atan2(ax * by - ay * bx, plan_dot(ax, ay, bx, by));
    if (std::fabs(angle) < 1e-6f) angle = 0.0f;
    total += angle;
  }
  float degrees = total * 180.0f / pi;
  rio::write_free(rio::console, {"angle: ", degrees});
  return degrees;
}

// The unit normal points to the right of the direction: (1, 0) gives (0, -1). For a zero length nx
// and ny are left as they were.
bool plane_normal(float dx, float dy, float& nx, float& ny) {
  float length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0.0f) return false;
  nx = dy / length;
  ny = -dx / length;
  return true;
}

namespace {

constexpr float crossing_tolerance = 1e-6f;

bool within_segment(float s) { return s >= -crossing_tolerance && s <= 1.0f + crossing_tolerance; }

bool near_end(float s) {
  return std::fabs(s) <= crossing_tolerance || std::fabs(s - 1.0f) <= crossing_tolerance;
}

// Solves a1 + t d1 = b1 + u d2 by cross products. For (0,0)-(2,0) and (1,-1)-(1,1), det is 4 and t
// and u are both 0.5. When the result is parallel, t and u are not written.
Crossing plain_crossing(const Point& a1, const Point& a2, const Point& b1, const Point& b2,
                        float& t, float& u) {
  float d1x = a2.x - a1.x, d1y = a2.y - a1.y;
  float d2x = b2.x - b1.x, d2y = b2.y - b1.y;
  float det = d1x * d2y - d1y * d2x;
  // The determinant grows with both lengths, so very short segments count as parallel at any
  // angle: two perpendicular ones of 0.0005 give 2.5e-7.
  if (std::fabs(det) < crossing_tolerance) return Crossing::parallel;
  float wx = b1.x - a1.x, wy = b1.y - a1.y;
  t = (wx * d2y - wy * d2x) / det;
  u = (wx * d1y - wy * d1x) / det;
  return within_segment(t) && within_segment(u) ? Crossing::found : Crossing::none;
}

}  // namespace

Crossing intersect_segments(const Point& a1, const Point& a2, const Point& b1, const Point& b2,
                            float& t, float& u, Point& at_point) {
  Crossing result = plain_crossing(a1, a2, b1, b2, t, u);
  if (result != Crossing::found) return result;
  if (near_end(t) || near_end(u)) {
    // A crossing at an end is ambiguous (it may be counted on both segments
    // that share the end); it counts only when it survives a shift of the
    // second segment by 0.01 along its normal.
    float nx = 0.0f, ny = 0.0f;
    if (plane_normal(b2.x - b1.x, b2.y - b1.y, nx, ny)) {
      Point s1{b1.x + 0.01f * nx, b1.y + 0.01f * ny, b1.z};
      Point s2{b2.x + 0.01f * nx, b2.y + 0.01f * ny, b2.z};
      // Take b running up x = 1 through the joint of (0,0)-(1,0) and (1,0)-(2,0). Its normal moves
      // it to x = 1.01, where it misses the first piece (t = 1.01) and meets the second (t =
      // 0.01), so the joint counts once. t and u are overwritten, so the point returned belongs to
      // the shifted segment.
      result = plain_crossing(a1, a2, s1, s2, t, u);
      if (result != Crossing::found) return result;
    }
  }
  // The height comes from the first segment; that of the second plays no part.
  at_point = interpolate_point(a1, a2, t);
  return result;
}

// ---- Section files -------------------------------------------------------

namespace {

using RecordSource = std::function<rio::Io(Point&)>;

RecordSource binary_records(int unit) {
  return [unit](Point& p) { return rio::read_record(unit, {&p.x, &p.y, &p.z}); };
}

RecordSource text_records(int unit) {
  return [unit](Point& p) { return rio::read_free(unit, {&p.x, &p.y, &p.z}); };
}

// A value of a file truncated to an integer; out of range and NaN saturate
// (NaN to 0) instead of being undefined.
int truncated(float value) {
  if (!(value == value)) return 0;
  // As a float this limit rounds up to 2147483648, so any value below it fits the cast.
  if (value >= 2147483647.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The array grows but does not shrink, so points of an earlier, longer section can remain; callers
// must go by the returned count, not the size.
void store(PointArray& points, std::size_t number, const Point& p) {
  if (points.size() < number) points.resize(number);
  points[number - 1] = p;
}

struct ReadOptions {
  std::size_t first = 1;     // number of the first point stored
  std::size_t capacity = 0;  // 0: no bound
  bool drop_near = false;    // skip points within 0.01 of the last kept
  int* code = nullptr;       // third value of the last record read
};

// The points of one section up to its end record or the end of the file.
SectionResult read_points(const RecordSource& next, PointArray& points, int& end_flag,
                          const ReadOptions& options) {
  SectionResult result;
  // Until a point is kept, the near test compares with the end-record value instead.
  Point last{section_end_value, section_end_value, section_end_value};
  for (;;) {
    Point p;
    rio::Io io = next(p);
    if (io != rio::Io::ok) {
      // The flag is raised here and not cleared anywhere in the loop, so the caller must set it to
      // 0 first. Points read before the stop are still counted in the result.
      end_flag = 1;
      result.stop = io == rio::Io::end ? SectionStop::end_of_file : SectionStop::damaged;
      return result;
    }
    // Taken before the end test, so a section closed by an end record reports that record's own
    // third value.
    if (options.code) *options.code = truncated(p.z);
    if (p.x > section_end_limit) {
      // End records ahead of the first point are skipped, so a count of 0 can only mean that a
      // read failed or the file ended.
      if (result.count == 0) continue;
      result.stop = SectionStop::end_record;
      return result;
    }
    // The limit is 0.01 squared, and last moves only when a point is kept, so slow drift is not
    // lost.
    if (options.drop_near && distance2(p, last) <= 0.0001f) continue;
    // Tested after the read: a section of exactly capacity points still reaches its end record,
    // while one point more is consumed without being stored.
    if (options.capacity != 0 && static_cast<std::size_t>(result.count) >= options.capacity) {
      result.stop = SectionStop::overflow;
      return result;
    }
    store(points, options.first + static_cast<std::size_t>(result.count), p);
    ++result.count;
    last = p;
  }
}

int read_list(std::string_view name, bool header, PointArray& points, std::vector<int>& starts) {
  constexpr int list_unit = 10;
  int error = 0;
  sys::openunf(list_unit, name, 1, error);
  if (error != 0) return error;
  std::int32_t h1 = 0, h2 = 0;
  int end_flag = 0;
  points.clear();
  // starts has one entry more than there are sections, the last being one past the final point:
  // sections of 3 and 2 points give 1, 4, 6.
  starts.assign(1, 1);
  if (!header || read_section_header(list_unit, h1, h2)) {
    for (;;) {
      SectionResult r = read_section_distinct_at(list_unit, points, starts.back(), end_flag);
      if (r.count == 0) break;
      starts.push_back(starts.back() + r.count);
      // Checked after the section is recorded, so a last section without an end record is kept.
      if (end_flag) break;
    }
  }
  points.resize(static_cast<std::size_t>(starts.back() - 1));
  rio::close(list_unit);
  return 0;
}

}  // namespace

SectionResult read_section(int unit, PointArray& points, int& end_flag, std::size_t capacity) {
  return read_points(binary_records(unit), points, end_flag, ReadOptions{1, capacity});
}

bool read_section_header(int unit, std::int32_t& h1, std::int32_t& h2) {
  return rio::read_record(unit, {&h1, &h2}) == rio::Io::ok;
}

bool write_section_header(int unit, std::int32_t h1, std::int32_t h2) {
  return rio::write_record(unit, {h1, h2}) == rio::Io::ok;
}

bool write_point(int unit, const Point& point) {
  return rio::write_record(unit, {point.x, point.y, point.z}) == rio::Io::ok;
}

bool write_end_record(int unit) {
  return write_point(unit, Point{section_end_value, section_end_value, section_end_value});
}

SectionResult read_section_distinct(int unit, PointArray& points, int& end_flag) {
  return read_section_distinct_at(unit, points, 1, end_flag);
}

SectionResult read_section_distinct_at(int unit, PointArray& points, int first, int& end_flag) {
  ReadOptions options;
  // A first below 1 is taken as 1; points numbered before first are left untouched.
  options.first = static_cast<std::size_t>(std::max(first, 1));
  options.drop_near = true;
  return read_points(binary_records(unit), points, end_flag, options);
}

SectionResult read_section_distinct_code(int unit, PointArray& points, int& end_flag, int& code) {
  ReadOptions options;
  options.drop_near = true;
  options.code = &code;
  return read_points(binary_records(unit), points, end_flag, options);
}

SectionResult read_text_section(int unit, PointArray& points, int& end_flag) {
  ReadOptions options;
  options.drop_near = true;
  return read_points(text_records(unit), points, end_flag, options);
}

int read_section_list(std::string_view name, PointArray& points, std::vector<int>& starts) {
  return read_list(name, false, points, starts);
}

int read_section_list_with_header(std::string_view name, PointArray& points,
                                  std::vector<int>& starts) {
  return read_list(name, true, points, starts);
}

bool write_points(int unit, const PointArray& points, int i, int j) {
  int step = i <= j ? 1 : -1;
  for (int k = i;; k += step) {
    if (!write_point(unit, at(points, k))) return false;
    if (k == j) return true;
  }
}

// The end record is written only when every point was, so a failed section stays open in the file.
bool write_section(int unit, const PointArray& points, int i, int j) {
  return write_points(unit, points, i, j) && write_end_record(unit);
}

bool write_points_direct(int unit, const PointArray& points, int i, int j, int record) {
  int step = i <= j ? 1 : -1;
  // Record numbers rise even when the points run backwards: i = 3, j = 1, record = 10 puts point 3
  // in record 10 and point 1 in record 12.
  for (int k = i;; k += step, ++record) {
    const Point& p = at(points, k);
    if (rio::write_direct(unit, record, {p.x, p.y, p.z}) != rio::Io::ok) return false;
    if (k == j) return true;
  }
}

int open_section_file(int unit, std::string_view name, int mode) {
  int error = 0;
  sys::openunf(unit, name, mode, error);
  // Mode 2 returns 0 whatever the opening reported; in other modes any error becomes -21.
  return mode == 2 || error == 0 ? 0 : -21;
}

std::string section_file_name(std::string_view first, std::string_view second, int number,
                              std::string_view third) {
  std::string name = std::string(first) + "/" + std::string(second) + std::to_string(number);
  // A third part that is empty or all blanks adds nothing: "a", "b", 12 gives a/b12, and with
  // ".res" a/b12.res.
  if (third.find_first_not_of(' ') != std::string_view::npos) name += third;
  return name;
}

}  // namespace zmt::air
