#include "drillpath/drill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "drillpath/projinit.h"
#include "drillpath/projplan.h"
#include "drillpath/projsearch.h"
#include "partdata/toolpath.h"
#include "partdata/unitview.h"
#include "system/files.h"
#include "system/journal.h"
#include "system/runmark.h"
#include "system/separator.h"

namespace zmt::drill {

namespace {

// The exit status of the program's own fatal stops.
constexpr int fatal_status = -1;

void put(ResFile& file, const std::string& line) {
  if (std::fputs(line.c_str(), file.stream) < 0) file.failed = true;
}

void rapid(ResFile& file, float x, float y, float z) {
  write_res_move(file, x, y, z, data::move_rapid);
}

void cut(ResFile& file, float x, float y, float z) {
  write_res_move(file, x, y, z, data::move_cut);
}

// Pecks in the depth, |bottom - top| / step before truncation; 0 for a step
// that is not positive and finite (the cycle is then one cutting move).
float pecks_in(float top, float bottom, float step) {
  if (!(step > 0.0f) || !std::isfinite(step)) return 0.0f;
  return std::fabs(bottom - top) / step;
}

// Whole pecks in the depth; 0 for a count no integer holds.
int peck_count(float top, float bottom, float step) {
  const float pecks = pecks_in(top, bottom, step);
  if (!(pecks < static_cast<float>(std::numeric_limits<int>::max()))) return 0;
  return static_cast<int>(pecks);
}

// Depth of peck i, in single precision.
float peck_depth(float top, int i, float step) { return top - static_cast<float>(i) * step; }

// The kernel's set-up mode of drillpath: the part of the window and the
// windowed path base.
constexpr int kernel_mode = 2;
// The thinning length of a point query.
constexpr float point_thinning = 1.0f;
// The kernel's point flag at the start of a run.
constexpr int first_point_flag = 2;

enum class BottomRule { contact, higher };

void drop(DrillPoint& p) {
  p.x = dropped_point;
  p.y = dropped_point;
  p.top = dropped_point;
}

// Drops the point and says so on the console, with why.
void drop_said(DrillPoint& p, const std::string& why) {
  std::printf(" *** Point (%.3f, %.3f) dropped: %s\n", static_cast<double>(p.x),
              static_cast<double>(p.y), why.c_str());
  drop(p);
}

// "<what> <z> at or above the top <top>".
std::string above_top(const char* what, float z, float top) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %.3f at or above the top %.3f", what, static_cast<double>(z),
                static_cast<double>(top));
  return text;
}

// The contact height under every point gives its bottom Z, or drops it
// (said on the console). Where the tool touches nothing, the depth limit
// stands in for the contact only when nothing of the part lies under the
// tool: a contact missed on the part would drill through it. Returns the
// number of points dropped.
int contact_pass(DrillRun& run, int count, BottomRule rule) {
  const bool limited = run.depth_limit != no_depth_limit;
  const float limit_height = run.depth_limit + run.corner_radius;
  int flag = first_point_flag, dropped = 0;
  for (int i = 0; i < count; ++i) {
    DrillPoint& p = run.points[static_cast<std::size_t>(i)];
    float z = point_contact(p.x, p.y, point_thinning, flag);
    std::string why;
    if (std::fabs(z) >= sys::separator_threshold) {
      if (part_under_tool(p.x, p.y))
        why = "no contact found where the tool stands on the part";
      else if (!limited)
        why = "nothing of the part under the tool";
      else
        z = limit_height;
    } else if (z >= run.top && !(limited && z <= limit_height)) {
      // A contact the kernel raised to the depth limit: the limit's, below.
      why = above_top("contact", z, run.top);
    }
    if (why.empty()) {
      p.bottom = rule == BottomRule::contact || p.bottom < z ? z : p.bottom;
      if (limited && p.bottom - run.corner_radius < run.depth_limit) p.bottom = limit_height;
      // A bottom at or above the top leaves nothing to drill; the pecks would
      // go down past it.
      if (p.bottom >= run.top)
        why = limited && p.bottom == limit_height ? "the depth limit leaves nothing to drill"
                                                  : above_top("bottom", p.bottom, run.top);
    }
    if (!why.empty()) {
      drop_said(p, why);
      ++dropped;
    }
  }
  return dropped;
}

// A kept point in the order of the toolpath: whether the rapid to its top
// is left out after it (the last index of the list), and the height of the
// traverse that brings the tool to it from the point before.
struct Visit {
  DrillPoint point;
  bool last = false;
  float traverse = 0.0f;
};

std::vector<Visit> visits_in_table_order(const DrillRun& run, int count) {
  std::vector<Visit> visits;
  for (int i = 0; i < count; ++i) {
    const DrillPoint& p = run.points[static_cast<std::size_t>(i)];
    if (!p.dropped()) visits.push_back({p, i + 1 == count});
  }
  return visits;
}

// Contour after contour, each in table order.
std::vector<Visit> visits_by_contour(const DrillRun& run, int count) {
  std::vector<Visit> visits;
  int visited = 0, contour = 0, search = 0;
  DrillPoint found{};
  while (visited < count) {
    const int current = contour;
    next_contour_point(run.points, found.x, found.y, found.top, search, contour, count);
    if (contour != current) {
      search = 0;
      continue;
    }
    found.bottom = run.points[static_cast<std::size_t>(search - 1)].bottom;
    if (!found.dropped()) visits.push_back({found, visited + 1 == count});
    ++visited;
  }
  return visits;
}

// The traverse between two holes goes at the top while the part's contact
// along it stays below; where it stands above, the tool rises the
// clearance offset (none when it is negative) above the highest contact.
void set_traverses(std::vector<Visit>& visits, const DrillRun& run) {
  for (std::size_t i = 0; i < visits.size(); ++i) {
    visits[i].traverse = run.top;
    if (i == 0) continue;
    const DrillPoint &a = visits[i - 1].point, &b = visits[i].point;
    const float highest = proj_highest(a.x, a.y, b.x, b.y);
    if (highest > run.top) visits[i].traverse = highest + std::max(run.clearance_offset, 0.0f);
  }
}

// The clearance height: the base plus the offset, but never below a height
// at which the toolpath travels.
float clearance_height(float base, const DrillRun& run, const std::vector<Visit>& visits) {
  float clearance = std::max(base + run.clearance_offset, run.top);
  for (const Visit& v : visits) clearance = std::max(clearance, v.traverse);
  return clearance;
}

// Writes the points and the moves around them in the order of the visits.
class PointWriter {
 public:
  PointWriter(ResFile& file, const DrillRun& run, float clearance)
      : file_(file), run_(run), clearance_(clearance) {}

  // The traverse to a kept point (rising over the part where it must), its
  // cycle, and the rapid to its top unless it is the last.
  void write(const Visit& visit) {
    // A count past the bound is refused whatever follows: counting stops.
    if (file_.lines > max_toolpath_lines) return;
    const DrillPoint& p = visit.point;
    if (first_) {
      rapid(file_, p.x, p.y, clearance_);
      first_ = false;
    } else if (visit.traverse > run_.top) {
      rapid(file_, last_.x, last_.y, visit.traverse);
      rapid(file_, p.x, p.y, visit.traverse);
    }
    emit_cycle(file_, run_.cycle, p.x, p.y, p.top, p.bottom);
    if (!visit.last) rapid(file_, p.x, p.y, p.top);
    last_ = p;
  }

  // The last rapid at the clearance height after the last point written.
  void finish(int count) {
    if (count != 0 && last_.top != dropped_point) rapid(file_, last_.x, last_.y, clearance_);
  }

 private:
  ResFile& file_;
  const DrillRun& run_;
  const float clearance_;
  bool first_ = true;
  DrillPoint last_{0, 0, dropped_point, 0, 0};
};

void write_toolpath(ResFile& file, const DrillRun& run, const std::vector<Visit>& visits,
                    int count, float clearance) {
  write_res_header(file, run.header_value, 0);
  PointWriter writer(file, run, clearance);
  for (const Visit& v : visits) writer.write(v);
  writer.finish(count);
}

bool pecks(const CycleSettings& cycle) {
  return cycle.type == cycle_peck_retract || cycle.type == cycle_peck_return;
}

std::string shown(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// The pecks of every hole and the lines of the whole toolpath, counted
// before anything is written.
void refuse_past_bounds(const DrillRun& run, const std::vector<Visit>& visits, int count,
                        float clearance) {
  for (int i = 0; i < count && pecks(run.cycle); ++i) {
    const DrillPoint& p = run.points[static_cast<std::size_t>(i)];
    if (p.dropped() || pecks_in(p.top, p.bottom, run.cycle.step) <= max_pecks_per_hole) continue;
    sys::errfatal(error_input, "more than " + shown(max_pecks_per_hole) +
                                   " pecks in a hole: depth " + shown(p.top - p.bottom) +
                                   ", peck step (parameter 19) " + shown(run.cycle.step));
  }
  ResFile counted;
  write_toolpath(counted, run, visits, count, clearance);
  if (counted.lines <= max_toolpath_lines) return;
  sys::errfatal(error_input, "more than " + std::to_string(max_toolpath_lines) +
                                 " lines in the toolpath " + sys::tool_file_name(run.tool, ".res"));
}

[[noreturn]] void toolpath_not_written(const std::string& path) {
  std::printf(" *** Cannot write the toolpath file %s\n", path.c_str());
  std::fflush(stdout);
  std::exit(fatal_status);
}

// Puts the toolpath written beside its name in place with its clearance
// height: outil<N>.zma beside its name first, then under the journal's lock
// the two files moved and journal entry 41 written after them, so that a
// run at the same time, waiting for the lock, replaces all three after.
void store_toolpath(int tool, const std::string& path, float clearance) {
  const int reduced = data::safety_height_tool(tool);
  const std::string zma = data::tool_file(reduced, ".zma");
  // A directory where either file goes would fail its move after the other
  // one's: refused before anything moves.
  if (sys::is_directory(path)) toolpath_not_written(path);
  if (sys::is_directory(zma)) sys::errfatal(error_input, "cannot replace " + zma);
  if (!data::write_zma_file(sys::beside_name(zma), clearance)) {
    sys::errfatal(error_input, "cannot write " + zma);
  }
  std::string journal, lock;
  sys::journal_names(reduced, journal, lock);
  int error = 0;
  if (!sys::journal_begin(reduced, error)) sys::errfatal(error_input, "cannot open " + journal);
  if (sys::replace_from_beside(path) != 0) toolpath_not_written(path);
  if (sys::replace_from_beside(zma) != 0) sys::errfatal(error_input, "cannot replace " + zma);
  if (!data::put_safety_entry(reduced, clearance)) {
    sys::errfatal(error_input, "cannot write entry 41 of " + journal);
  }
  sys::journal_end(error);
  if (error != 0) sys::errfatal(error_input, "cannot write entry 41 of " + journal);
}

void drill_points(DrillRun& run, float& clearance_base, int& count, BottomRule rule) {
  count = std::min(count, static_cast<int>(run.points.size()));
  proj_init(kernel_mode);
  const std::string path = sys::tool_file_path(run.tool, ".res");
  ResFile file = open_file_or_exit(sys::beside_name(path), "w+");
  file.path = path;  // failures name the result
  const int dropped = contact_pass(run, count, rule);
  std::vector<Visit> visits =
      run.limits ? visits_by_contour(run, count) : visits_in_table_order(run, count);
  set_traverses(visits, run);
  const float clearance = clearance_height(clearance_base, run, visits);
  refuse_past_bounds(run, visits, count, clearance);
  write_toolpath(file, run, visits, count, clearance);
  close_res_or_exit(file);
  store_toolpath(run.tool, path, clearance);
  if (dropped > 0) std::printf(" *** %d of %d drilling points dropped\n", dropped, count);
}

}  // namespace

void drill_to_contact(DrillRun& run, float& clearance_base, int& count) {
  drill_points(run, clearance_base, count, BottomRule::contact);
}

void drill_to_higher(DrillRun& run, float& clearance_base, int& count) {
  drill_points(run, clearance_base, count, BottomRule::higher);
}

ResFile open_file_or_exit(const std::string& path, const char* mode) {
  ResFile file{std::fopen(path.c_str(), mode), path, false};
  if (file.stream == nullptr) {
    std::printf("*** Cannot open file %s in mode %s.\n", path.c_str(), mode);
    std::fflush(stdout);
    std::exit(fatal_status);
  }
  return file;
}

void write_res_header(ResFile& file, float value, int integer) {
  ++file.lines;
  if (file.stream != nullptr) put(file, data::c_header_line(value, integer));
}

void write_res_move(ResFile& file, float x, float y, float z, int code) {
  ++file.lines;
  if (file.stream != nullptr) put(file, data::c_move_line(x, y, z, code));
}

void close_res_or_exit(ResFile& file) {
  const bool flushed = std::fflush(file.stream) == 0;
  const bool closed = std::fclose(file.stream) == 0;
  file.stream = nullptr;
  if (file.failed || !flushed || !closed) toolpath_not_written(file.path);
}

void plunge_cycle(ResFile& file, float x, float y, float top, float bottom) {
  rapid(file, x, y, top);
  cut(file, x, y, bottom);
}

void peck_cycle_retract(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                        float bottom) {
  const int n = peck_count(top, bottom, settings.step);
  rapid(file, x, y, top);
  for (int i = 1; i <= n; ++i) {
    const float z = peck_depth(top, i, settings.step);
    cut(file, x, y, z);
    if (bottom != z) rapid(file, x, y, z + settings.retract);
  }
  if (peck_depth(top, n, settings.step) != bottom) cut(file, x, y, bottom);
}

void peck_cycle_return(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                       float bottom) {
  const int n = peck_count(top, bottom, settings.step);
  const bool short_last = peck_depth(top, n, settings.step) != bottom;
  rapid(file, x, y, top);
  for (int i = 1; i <= n; ++i) {
    const float z = peck_depth(top, i, settings.step);
    cut(file, x, y, z);
    // The last peck returns to the top only when a cut to the bottom follows.
    if (i == n && !short_last) break;
    rapid(file, x, y, top);
    if (bottom != z) rapid(file, x, y, z + settings.retract);
  }
  if (short_last) cut(file, x, y, bottom);
}

void drill_cycle(ResFile& file, const CycleSettings& settings, int type, float x, float y,
                 float top, float bottom) {
  switch (type) {
    case cycle_plunge: plunge_cycle(file, x, y, top, bottom); break;
    case cycle_peck_retract: peck_cycle_retract(file, settings, x, y, top, bottom); break;
    case cycle_peck_return: peck_cycle_return(file, settings, x, y, top, bottom); break;
    default: break;
  }
}

void emit_cycle(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                float bottom) {
  drill_cycle(file, settings, settings.type, x, y, top, bottom);
}

void next_contour_point(const std::vector<DrillPoint>& points, float& x, float& y, float& top,
                        int& search, int& contour, int count) {
  const int last = std::min(count, static_cast<int>(points.size()));
  for (int j = std::max(search, 0); j < last; ++j) {
    const DrillPoint& p = points[static_cast<std::size_t>(j)];
    if (p.contour != contour) continue;
    x = p.x;
    y = p.y;
    top = p.top;
    search = j + 1;
    return;
  }
  ++contour;
}

}  // namespace zmt::drill
