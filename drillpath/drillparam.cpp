#include "drillpath/drillparam.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>

#include "partdata/partbase.h"
#include "partdata/partbox.h"
#include "partdata/unitview.h"
#include "platform/fs.h"
#include "system/files.h"
#include "system/reperes.h"
#include "system/runmark.h"

namespace zmt::drill {

namespace {

// Numbered fatal errors of the reader.
constexpr int error_parameters = 10;
constexpr float limits_off = 0.0f;
constexpr float rows_along_x = 1.0f;
constexpr const char* retract_refused = "outil.par: parameter 79 (chip-break retract) below 0";

// A text file read with the C library's free-format scans; only a regular
// file that opens is opened, the check saying why there is none.
class TextFile {
 public:
  explicit TextFile(const std::string& path) : file_(platform::open_input(path, "r", check_)) {}
  ~TextFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  std::FILE* get() const { return file_; }
  const platform::InputCheck& check() const { return check_; }

 private:
  platform::InputCheck check_;
  std::FILE* file_;
};

// A finite number that is the whole token.
bool parse_number(const std::string& token, float& value) {
  char* end = nullptr;
  value = std::strtof(token.c_str(), &end);
  return end != token.c_str() && *end == '\0' && std::isfinite(value);
}

// A point of the CAD system in CALCUL: X and Y.
std::array<float, 2> plane_point(float x, float y, float z) {
  float cx = x, cy = y, cz = z;
  sys::repere_forward(x, y, z, cx, cy, cz);
  return {cx, cy};
}

// One segment record: a group of four numbers and a word, then the start and
// the end; false unless every item is read.
bool read_segment(std::FILE* file, std::array<float, 2>& start, std::array<float, 2>& end) {
  float head[4];
  char word[80];
  // The word is not used; a longer one is read past, never stored.
  if (std::fscanf(file, "%f %f %f %f %79s%*[^ \t\r\n]", &head[0], &head[1], &head[2], &head[3],
                  word) != 5) {
    return false;
  }
  float a[3], b[3];
  if (std::fscanf(file, "%f %f %f", &a[0], &a[1], &a[2]) != 3) return false;
  if (std::fscanf(file, "%f %f %f", &b[0], &b[1], &b[2]) != 3) return false;
  start = plane_point(a[0], a[1], a[2]);
  end = plane_point(b[0], b[1], b[2]);
  return true;
}

int whole_steps(float length, float step) {
  const float steps = std::fabs(length) / step;
  if (!(steps < static_cast<float>(std::numeric_limits<int>::max()))) return -1;
  return static_cast<int>(steps);
}

// The limit contours to index, none when the limits are off.
std::span<const LimitContour> contours_of(const std::vector<LimitContour>* limits) {
  return limits != nullptr ? std::span<const LimitContour>(*limits)
                           : std::span<const LimitContour>();
}

DrillPoint drill_point(float x, float y, const PointHeights& heights, int contour) {
  return DrillPoint{x, y, heights.top, heights.bottom, contour};
}

[[noreturn]] void too_many_points() {
  sys::errfatal(error_input, "more than 100000 drilling points");
}

std::vector<LimitContour> limit_contours(int tool) {
  const std::string path = sys::tool_file_path(tool, ".lim");
  std::vector<LimitContour> closed;
  // Limits asked for but not there would keep no point: a failed run, not
  // an empty toolpath.
  if (!read_limit_contours(path, closed)) {
    const platform::InputCheck check = platform::check_input(path);
    sys::errfatal(error_input, check.absent() ? path : "cannot read " + path + ": " + check.reason);
  }
  return closed;
}

void read_points(const data::ToolParameters& par, const DrillRun& run,
                 const std::vector<LimitContour>* limits, const PointHeights& heights,
                 std::vector<DrillPoint>& points) {
  const std::string per = sys::tool_file_path(run.tool, ".per");
  std::string problem;
  switch (read_point_file(per, limits, heights, points, problem)) {
    case PointFile::read: return;
    case PointFile::too_many: too_many_points();
    case PointFile::damaged: sys::errfatal(error_input, problem);
    case PointFile::missing: break;
  }
  const GridWindow grid{par.value(7),  par.value(8) == rows_along_x,
                        par.value(13), par.value(14),
                        par.value(15), par.value(16)};
  const long long total = grid_point_count(grid);
  if (total < 0 || total > max_drill_points) too_many_points();
  zigzag_grid(grid, limits, heights, points);
}

float part_top() {
  // The box visubox starts from: an empty part leaves zmax at -9999999.
  data::PartBox box{9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f};
  data::visubox(2, box);
  return box[5];
}

// A pecking cycle rapids to the retract above each peck: below it lies
// uncut stock.
bool retract_sound(const CycleSettings& cycle) {
  const bool pecks = cycle.type == cycle_peck_retract || cycle.type == cycle_peck_return;
  return !pecks || cycle.retract >= 0.0f;
}

// A parameter truncated toward zero; a value no tool number or cycle type
// can have gives 0.
int truncated(float value) {
  return std::fabs(value) < 1e9f ? static_cast<int>(std::trunc(value)) : 0;
}

}  // namespace

bool read_limit_contours(const std::string& path, std::vector<LimitContour>& closed) {
  closed.clear();
  TextFile file(path);
  if (file.get() == nullptr) return false;
  LimitContour current;
  bool new_contour = true;
  std::array<float, 2> start{}, end{};
  while (read_segment(file.get(), start, end)) {
    // Segments follow each other: only the first start of a chain is kept.
    if (new_contour) {
      current = LimitContour{{start[0]}, {start[1]}};
      new_contour = false;
    }
    current.x.push_back(end[0]);
    current.y.push_back(end[1]);
    if (end[0] == current.x.front() && end[1] == current.y.front()) {
      closed.push_back(std::move(current));
      new_contour = true;
    }
  }
  return true;
}

PointFile read_point_file(const std::string& path, const std::vector<LimitContour>* limits,
                          const PointHeights& heights, std::vector<DrillPoint>& points,
                          std::string& problem) {
  TextFile file(path);
  if (file.get() == nullptr) {
    if (file.check().absent()) return PointFile::missing;
    problem = "cannot read " + path + ": " + file.check().reason;
    return PointFile::damaged;
  }
  points.clear();
  // The numbers are scanned wherever the lines break; each must be one, so
  // that a typo never ends the list in silence.
  const IndexedContours indexed(contours_of(limits));
  std::array<float, 3> point{};
  std::size_t held = 0;
  int line = 1;
  std::string token;
  for (int c = std::fgetc(file.get());; c = std::fgetc(file.get())) {
    if (c != EOF && !std::isspace(c)) {
      token.push_back(static_cast<char>(c));
      continue;
    }
    if (!token.empty()) {
      if (!parse_number(token, point[held])) {
        problem = path + ", line " + std::to_string(line) + ": " + token + " is not a number";
        return PointFile::damaged;
      }
      token.clear();
      if (++held == point.size()) {
        held = 0;
        const std::array<float, 2> p = plane_point(point[0], point[1], point[2]);
        if (limits == nullptr || indexed.inside_any(p[0], p[1]) != 0) {
          if (points.size() >= static_cast<std::size_t>(max_drill_points)) {
            return PointFile::too_many;
          }
          points.push_back(drill_point(p[0], p[1], heights, 0));
        }
      }
    }
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  if (std::ferror(file.get()) != 0) {
    problem = "cannot read " + path;
    return PointFile::damaged;
  }
  if (held != 0) {
    problem = path + ", line " + std::to_string(line) + ": the last point has fewer than 3 numbers";
    return PointFile::damaged;
  }
  return PointFile::read;
}

long long grid_point_count(const GridWindow& grid) {
  if (!(grid.step > 0.0f)) return 0;
  const int nx = whole_steps(grid.xmax - grid.xmin, grid.step);
  const int ny = whole_steps(grid.ymax - grid.ymin, grid.step);
  if (nx < 0 || ny < 0) return -1;
  return (static_cast<long long>(nx) + 1) * (static_cast<long long>(ny) + 1);
}

void zigzag_grid(const GridWindow& grid, const std::vector<LimitContour>* limits,
                 const PointHeights& heights, std::vector<DrillPoint>& points) {
  points.clear();
  if (grid_point_count(grid) <= 0) return;
  const int nx = whole_steps(grid.xmax - grid.xmin, grid.step);
  const int ny = whole_steps(grid.ymax - grid.ymin, grid.step);
  const int outer_end = grid.rows ? ny : nx;
  const int inner_end = grid.rows ? nx : ny;
  const IndexedContours indexed(contours_of(limits));
  bool forward = true;
  for (int outer = 0; outer <= outer_end; ++outer) {
    for (int k = 0; k <= inner_end; ++k) {
      const int inner = forward ? k : inner_end - k;
      const int i = grid.rows ? inner : outer;
      const int j = grid.rows ? outer : inner;
      const float x = static_cast<float>(i) * grid.step + grid.xmin;
      const float y = static_cast<float>(j) * grid.step + grid.ymin;
      int contour = 0;
      if (limits != nullptr && indexed.inside_odd(x, y, contour) == 0) continue;
      points.push_back(drill_point(x, y, heights, contour));
    }
    forward = !forward;
  }
}

float clearance_base_of(float entry, float zmax, float offset) {
  return entry >= zmax + offset ? entry : zmax;
}

void read_drill_parameters(DrillRun& run, float& clearance_base, int& count) {
  int values = 0, width = 0;
  data::getdims(values, width);
  data::ToolParameters par(static_cast<std::size_t>(width));
  data::readpar(par);
  // A record that could not be read holds 0 in parameter 1.
  if (par.value(1) == 0.0f) sys::errfatal(error_parameters, "outil.par");
  if (std::string problem = data::zone_read_problem(); !problem.empty()) {
    sys::errfatal(error_input, problem);
  }

  run.tool = truncated(par.value(2));
  run.corner_radius = par.value(3);
  run.header_value = par.value(4) != 0.0f ? par.value(4) : par.value(3);
  run.depth_limit = par.value(17);
  run.clearance_offset = par.value(18);
  run.limits = par.value(40) != limits_off;
  run.variant = par.value(101);
  run.cycle = CycleSettings{truncated(par.value(78)), par.value(19), par.value(79)};
  if (!retract_sound(run.cycle)) sys::errfatal(error_parameters, retract_refused);
  const std::string view = sys::tool_file_path(run.tool, ".mul");
  if (std::string problem = sys::calculation_axes_problem(view); !problem.empty()) {
    sys::errfatal(error_input, "cannot read " + problem);
  }
  if (std::string fault = data::part_database_fault(); !fault.empty()) {
    sys::errfatal(error_input, "damaged part database: " + fault);
  }
  sys::define_axis_system_scaled(sys::calcul_system, data::unitscale(), view);

  std::vector<LimitContour> contours;
  if (run.limits) contours = limit_contours(run.tool);
  const std::vector<LimitContour>* limits = run.limits ? &contours : nullptr;

  float top = par.value(102) + par.value(20);
  if (par.value(3) != 0.0f) top += par.value(3);
  const float entry = top - par.value(20);
  run.top = top;
  read_points(par, run, limits, PointHeights{top, entry - par.value(38)}, run.points);
  count = static_cast<int>(run.points.size());

  clearance_base = clearance_base_of(entry, part_top(), run.clearance_offset);
}

}  // namespace zmt::drill
