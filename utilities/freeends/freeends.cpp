/*
 * Finds the ends of sections that lie on no contour. The sections of one file are first gathered
 * into a single point table, which is then held against two further section files in turn. Each of
 * those passes writes the free first points to one file and the free last points to another. The
 * passes share the same unit numbers, so one must have closed its files before the next opens its
 * own.
 */
#include "utilities/freeends/freeends.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/recio.h"
#include "system/files.h"
#include "system/runmark.h"
#include "system/units.h"
#include "utilities/section_input.h"

namespace zmt::util {
namespace rio = platform::rio;
namespace {

constexpr int input_unit = 10;
constexpr int first_unit = 11;
constexpr int last_unit = 12;
constexpr int tolerance_unit = 1;

// Opens a section file to read and reads its header; a missing or damaged
// file ends the run.
void open_sections(std::string_view name) {
  open_section_input(input_unit, name);
  std::int32_t h1 = 0, h2 = 0;
  read_section_input_header(input_unit, name, h1, h2);
}

// One section of the input unit; a section longer than the table and a
// damaged file end the run (outputs of the pass removed first).
air::SectionResult section(air::PointArray& points, int& end_flag, std::string_view name,
                           const std::function<void()>& discard_outputs) {
  return read_checked_section(input_unit, name, points, end_flag, max_section_points,
                              discard_outputs);
}

// End files are written beside their names and put in their place when
// their pass has ended well: a pass that fails leaves them as they were.
void open_output(int unit, std::string_view name) {
  int ignored = 0;
  sys::openunf(unit, sys::beside_name(name), 2, ignored);
}

void write_end(int unit, const air::Point& p, std::string_view name,
               const std::function<void()>& discard_outputs) {
  if (!air::write_point(unit, p)) {
    discard_outputs();
    fail_on_file("cannot write file:", name);
  }
}

// A close that fails counts as a failed write, so the file beside the name is not put in place.
void close_output(int unit, std::string_view name) {
  if (!rio::close(unit)) fail_on_file("cannot write file:", name);
}

void replace_output(std::string_view name) {
  if (sys::replace_from_beside(name) != 0) fail_on_file("cannot replace file:", name);
}

// Whether P is within the squared tolerance of a segment of contour k.
bool on_contour(const Contours& contours, int k, const air::Point& p, float tolerance) {
  // Points are numbered from 1 and ends[k] is the number of the last point of contour k. With ends
  // 0, 4, 7, contour 2 holds points 5 to 7, and i takes 5 and 6 for its two segments. A contour of
  // one point has no segment and matches nothing.
  for (int i = contours.ends[k - 1] + 1; i < contours.ends[k]; ++i) {
    float d = segment_distance2(air::get_point(contours.points, i),
                                air::get_point(contours.points, i + 1), p);
    // The comparison is strict, so a tolerance of 0 matches no point, not even one exactly on the
    // segment.
    if (tolerance > d) return true;
  }
  return false;
}

bool on_any_contour(const Contours& contours, const air::Point& p, float tolerance) {
  for (int k = 1; k <= contours.count(); ++k) {
    if (on_contour(contours, k, p, tolerance)) return true;
  }
  return false;
}

}  // namespace

float segment_distance2(const air::Point& a, const air::Point& b, const air::Point& p) {
  // A point more than 1 outside the segment's box in x or y has a true squared distance above 1.
  // Returning 999 for it therefore changes no answer for squared tolerances up to 1, and saves the
  // projection.
  if (p.x < std::min(a.x, b.x) - 1.0f || p.x > std::max(a.x, b.x) + 1.0f ||
      p.y < std::min(a.y, b.y) - 1.0f || p.y > std::max(a.y, b.y) + 1.0f) {
    return 999.0f;
  }
  float dx = b.x - a.x;
  float dy = b.y - a.y;
  float length2 = dx * dx + dy * dy;
  // A segment shorter than 0.1 is taken as its end b, which also keeps the division below away
  // from zero.
  if (length2 < 0.01f) return point_distance2(p, b);
  // t is the place of the foot along the segment, 0 at a and 1 at b. From (0,0) to (10,0), the
  // point (4,0.5) gives t = 0.4, foot (4,0) and result 0.25; (-0.5,0) gives t = -0.05, so a is the
  // foot and the result is again 0.25.
  float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
  air::Point foot = t < 0.0f ? a : t > 1.0f ? b : air::Point{a.x + t * dx, a.y + t * dy, 0.0f};
  return point_distance2(p, foot);
}

float point_distance2(const air::Point& p, const air::Point& q) {
  return air::plan_distance2(p, q);
}

void ends_near_contours(const air::Point& first, const air::Point& last, const Contours& contours,
                        float tolerance, int& first_flag, int& last_flag) {
  first_flag = on_any_contour(contours, first, tolerance) ? 1 : 0;
  last_flag = on_any_contour(contours, last, tolerance) ? 1 : 0;
}

void lecture(Contours& contours) {
  constexpr std::string_view name = "$TMP/bin.res";
  open_sections(name);
  air::PointArray points;
  int end_flag = 0;
  for (;;) {
    // No output is open yet, so there is nothing to discard on failure.
    air::SectionResult r = section(points, end_flag, name, [] {});
    if (r.count == 0) break;
    std::size_t held = contours.points.size();
    // One place of the table stays free: a total of max_section_points - 1 points passes, one more
    // ends the run.
    if (static_cast<std::size_t>(r.count) + held + 1 > max_section_points) {
      sys::errfatal(section_run_error, "procedure lecture variable cont");
    }
    contours.points.insert(contours.points.end(), points.begin(), points.begin() + r.count);
    contours.ends.push_back(static_cast<int>(contours.points.size()));
    // Tested after the contour is added, so exactly max_contours are accepted.
    if (contours.count() > max_contours) {
      sys::errfatal(section_run_error, "procedure lecture variable nbcont");
    }
    // The flag can come with a section that holds points, so it is looked at only after that
    // section is stored.
    if (end_flag) break;
  }
  rio::close(input_unit);
}

void check_section_ends(const Contours& contours, const std::string& input,
                        const std::string& first_output, const std::string& last_output) {
  // The input and the tolerance are known to be readable before the end
  // files are replaced.
  open_sections(input);
  // The number is compared as it stands with squared distances: 0.25 accepts points closer than
  // 0.5.
  float tolerance = read_number_file(tolerance_unit, "$TMP/distance.tmp");
  open_output(first_unit, first_output);
  open_output(last_unit, last_output);
  auto discard_outputs = [] {
    rio::close(first_unit, true);
    rio::close(last_unit, true);
  };
  air::PointArray points;
  int end_flag = 0;
  for (;;) {
    air::SectionResult r = section(points, end_flag, input, discard_outputs);
    if (r.count == 0) break;
    const air::Point& first = air::get_point(points, 1);
    const air::Point& last = air::get_point(points, r.count);
    int first_on = 0, last_on = 0;
    ends_near_contours(first, last, contours, tolerance, first_on, last_on);
    // Each end is judged by itself, so a section may add to both files, one or none. A section of
    // one point that is free goes into both.
    if (!first_on) write_end(first_unit, first, first_output, discard_outputs);
    if (!last_on) write_end(last_unit, last, last_output, discard_outputs);
    if (end_flag) break;
  }
  // Both files are closed before either name is replaced, so a failed close leaves the two earlier
  // files standing.
  close_output(first_unit, first_output);
  close_output(last_unit, last_output);
  rio::close(input_unit);
  replace_output(first_output);
  replace_output(last_output);
}

int run_freeends() {
  Contours contours;
  lecture(contours);
  check_section_ends(contours, "$TMP/diff1.res", "$TMP/bordx1", "$TMP/bordx2");
  check_section_ends(contours, "$TMP/diff2.res", "$TMP/bordy1", "$TMP/bordy2");
  sys::errend();
  return 0;
}

}  // namespace zmt::util
