#include "levellinker/param.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "levellinker/runvalues.h"
#include "partdata/partbase.h"
#include "partdata/partbox.h"
#include "partdata/pathbase.h"
#include "partdata/toolpar.h"
#include "partdata/toolz.h"
#include "partdata/unitview.h"
#include "platform/fs.h"
#include "stockgeom/cutter.h"
#include "stockgeom/zbuffer.h"
#include "system/files.h"
#include "system/hooks.h"
#include "system/memory.h"
#include "system/reperes.h"
#include "system/units.h"

namespace zmt::ll {

namespace {

// Room for a searched name: far beyond any path, so that none is cut.
constexpr std::size_t kNameRoom = 4096;
// The chordal tolerance of the cutter mesh.
constexpr float kCutterTolerance = 0.1f;
// The calculation axis system.
constexpr int kCalcul = 3;

MachiningBox& box_state() {
  static MachiningBox box;
  return box;
}

// What a step of the set-up gives back: nothing, or the stop of the run.
using Step = std::optional<RunStop>;

// The program's own fatal stop: the message, status -1, the run marker kept.
Step stop(std::string text) { return RunStop{std::move(text), -1}; }

// The expanded name of a file in $TMP (or anywhere a name can point).
std::string searched_name(const char* name) {
  std::string text = name;
  sys::find_file(text, kNameRoom);
  return text;
}

// What reading `count` scanned reals from a file gives.
enum class Reals { read, absent, failed };

// Reads `count` scanned reals; only a file that is not there is absent: one
// that cannot be read or holds fewer values (or a value that is not finite)
// has failed, the reason in `problem`.
Reals read_reals(const std::string& path, float* values, int count, std::string& problem) {
  platform::InputCheck check;
  std::FILE* file = platform::open_input(path, "r", check);
  if (file == nullptr) {
    problem = check.reason;
    return check.absent() ? Reals::absent : Reals::failed;
  }
  int read = 0;
  while (read < count && std::fscanf(file, "%f", &values[read]) == 1 &&
         std::isfinite(values[read])) {
    ++read;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (read == count && !failed) return Reals::read;
  problem = failed ? "cannot be read" : "does not hold " + std::to_string(count) + " numbers";
  return Reals::failed;
}

// The stop of a file that is there but cannot be used.
RunStop unreadable(const std::string& path, const std::string& problem) {
  return RunStop{" *** Cannot read " + path + ": " + problem + "\n", -1};
}

// A copy of the tool view for the programs that look at the part later; a
// copy that cannot be made fails the run, as any result that is not written.
Step copy_tool_view(const std::string& path) {
  platform::InputCheck check;
  std::FILE* in = platform::open_input(path, "r", check);
  if (in == nullptr) return {};
  std::FILE* out = std::fopen("piece.mul", "w");
  if (out == nullptr) {
    std::fclose(in);
    return stop(" *** Cannot create piece.mul\n");
  }
  char chunk[80];
  bool failed = false;
  while (std::fgets(chunk, sizeof chunk, in) != nullptr) {
    if (std::fputs(chunk, out) < 0) failed = true;
  }
  if (std::ferror(in) != 0) failed = true;
  std::fclose(in);
  if (std::fclose(out) != 0 || failed) return stop(" *** Cannot write piece.mul\n");
  return {};
}

// Parameter 2 truncated toward zero; a value no tool number can have gives 0.
int tool_number_of(float value) {
  return std::fabs(value) < 1e9f ? static_cast<int>(std::trunc(value)) : 0;
}

Step check_tool(const data::ToolParameters& par, const RunValues& v) {
  if (par.value(1) == 0.0f) {
    return stop(" *** The tool parameters cannot be read ($TMP/outil.par)\n");
  }
  if (!(v.tool_radius > 0.0f) || !std::isfinite(v.tool_radius) || !(v.lateral_step > 0.0f) ||
      !std::isfinite(v.lateral_step)) {
    return stop(sys::format_text(" *** Invalid tool parameters: radius %.3f, lateral step %.3f\n",
                                 static_cast<double>(v.tool_radius),
                                 static_cast<double>(v.lateral_step)));
  }
  return {};
}

bool box_is_empty(const MachiningBox& b) {
  return !(b.xmin <= b.xmax && b.ymin <= b.ymax && b.zmin <= b.zmax) || !std::isfinite(b.xmin) ||
         !std::isfinite(b.xmax) || !std::isfinite(b.ymin) || !std::isfinite(b.ymax) ||
         !std::isfinite(b.zmin) || !std::isfinite(b.zmax);
}

Step read_part_box(MachiningBox& b) {
  if (std::string fault = data::part_database_fault(); !fault.empty()) {
    return stop(" *** Damaged part database: " + fault + "\n");
  }
  data::PartBox box{9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f};
  data::visubox(2, box);
  b = MachiningBox{box[0], box[1], box[2], box[3], box[4], box[5]};
  if (box_is_empty(b)) return stop(" *** No part box: the part database holds no active entity\n");
  return {};
}

Step read_window(MachiningBox& b) {
  float w[4];
  const std::string name = searched_name("$TMP/ugv.dim");
  std::string problem;
  if (read_reals(name, w, 4, problem) != Reals::read) {
    return stop(" *** Cannot read the machining window " + name + ": " + problem + "\n");
  }
  if (std::fabs(w[1] - w[0]) > std::fabs(b.xmax - b.xmin) ||
      std::fabs(w[3] - w[2]) > std::fabs(b.ymax - b.ymin)) {
    b.xmin = w[0];
    b.xmax = w[1];
    b.ymin = w[2];
    b.ymax = w[3];
  }
  return {};
}

// A ball end described as a bull nose whose two radii agree within half the
// mesh tolerance is built as the ball it is.
int add_cutter(float corner_radius, float radius, float height) {
  if (corner_radius > 0.0f && radius >= corner_radius &&
      radius - corner_radius <= kCutterTolerance / 2.0f) {
    radius = 0.0f;
  }
  return geom::zbuf_add_cutter(corner_radius, radius, height, kCutterTolerance);
}

// The grid is sized before it is allocated: one beyond the memory limit of
// the library (the unit factor and the tool set its size) stops the run.
Step check_grid_memory(float step, const MachiningBox& b, float margin) {
  const std::int64_t cells = geom::zbuf_cell_count(step, b.xmin, b.xmax, b.ymin, b.ymax, margin);
  if (cells <= 0) return {};
  const std::uint64_t bytes = static_cast<std::uint64_t>(cells) * sizeof(float);
  if (sys::permanent_fits(bytes)) return {};
  constexpr double megabyte = 1024.0 * 1024.0;
  return stop(sys::format_text(
      " *** The stock grid needs %.0f MB (%lld cells of %.3f), more than the memory "
      "limit of %.0f MB\n",
      static_cast<double>(bytes) / megabyte, static_cast<long long>(cells),
      static_cast<double>(step), static_cast<double>(sys::memory_limit()) / megabyte));
}

Step make_grid_and_cutter(RunValues& v, const data::ToolParameters& par, float initial_step) {
  const MachiningBox& b = box_state();
  const float step = linker_grid_step(initial_step, v.tool_radius, v.lateral_step);
  const float margin = 2.5f * v.tool_radius + v.hop_height;
  if (Step failed = check_grid_memory(step, b, margin)) return failed;
  if (!(step > 0.0f) ||
      geom::zbuf_create(step, b.xmin, b.xmax, b.ymin, b.ymax, margin, b.zmin) != 0) {
    return stop(" Pb lors de la creation de la grille \n ");
  }
  geom::zbuf_fill(v.stock_top);
  v.cutter_index = add_cutter(par.value(3), par.value(4), v.stock_top - b.zmin);
  if (v.cutter_index < 0) return stop(" Pb lors de la creation de l'outil \n ");
  return {};
}

Step read_drill_point(RunValues& v, int& has_drill_point) {
  float p[3];
  const std::string path = sys::tool_file_path(v.tool_number, ".per");
  std::string problem;
  const Reals read = read_reals(path, p, 3, problem);
  if (read == Reals::failed) return unreadable(path, problem);
  has_drill_point = read == Reals::read ? 1 : 0;
  if (read == Reals::absent) {
    v.drill_x = -722.0f;
    v.drill_y = 100.0f;
    return {};
  }
  float x = p[0], y = p[1], z = p[2];
  sys::repere_forward(p[0], p[1], p[2], x, y, z);
  v.drill_x = x;
  v.drill_y = y;
  return {};
}

// The path base gives the part heights that lift links and lead-ins.
void load_path_base(RunValues& v) {
  const int unit = sys::freeunit();
  int status = 1;
  data::loadbase(unit, unit + 1, status);
  if (status != 0) {
    // A missing base is no error; a damaged one is worth saying.
    if (sys::file_exists(searched_name("$ZMTZONE/base.dim")) == 1) {
      std::printf(" *** The path base cannot be read: links are not checked against the part\n");
    }
    return;
  }
  data::outinit(v.corner_radius, v.tool_radius, v.tool_number);
  const float allowance = v.allowance;
  v.part_height_at = [allowance](float x, float y) {
    float z = -99999.0f;
    int failed = 0;
    data::toolzpt(x, y, allowance, z, failed);
    return z;
  };
  v.path_profile_max = [allowance](float x1, float y1, float x2, float y2) {
    std::vector<sys::Point3> profile;
    float step = 1.0f;
    data::toolzseg(x1, y1, x2, y2, allowance, step, profile);
    // The profile's first point is where the link starts; only the
    // points after it can lift it.
    float top = -99999.0f;
    for (std::size_t i = 1; i < profile.size(); ++i) top = std::max(top, profile[i][2]);
    return top;
  };
}

}  // namespace

MachiningBox& machining_box() { return box_state(); }
void reset_machining_box() { box_state() = MachiningBox{}; }

float linker_grid_step(float initial_step, float tool_radius, float lateral_step) {
  float step = initial_step;
  if (tool_radius <= step) step = tool_radius / 2.0f;
  if (lateral_step <= step) step = lateral_step / 4.0f;
  return step;
}

LinkerSetup read_linker_parameters(float initial_step) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  LinkerSetup setup;
  RunValues& v = run_values();
  int count = 0;
  int width = 0;
  data::getdims(count, width);
  data::ToolParameters par(static_cast<std::size_t>(width));
  data::readpar(par);
  if (std::string problem = data::zone_read_problem(); !problem.empty()) {
    setup.stop = stop(" *** " + problem + "\n");
    return setup;
  }
  v.tool_number = tool_number_of(par.value(2));
  const float unit_factor = data::unitscale();

  const std::string view = sys::tool_file_path(v.tool_number, ".mul");
  if (std::string problem = sys::calculation_axes_problem(view); !problem.empty()) {
    setup.stop = stop(" *** Cannot read the axis system " + problem + "\n");
    return setup;
  }
  sys::define_axis_system_scaled(kCalcul, unit_factor, view);
  setup.stop = copy_tool_view(view);
  if (setup.stop) return setup;

  v.corner_radius = par.value(3);
  v.tool_radius = par.value(4) == 0.0f ? par.value(3) : par.value(4);
  std::printf(" *** numtool : %d  *** \n", v.tool_number);
  std::printf(" *** rayon : %10.3f  rayon de coin : %10.3f *** \n",
              static_cast<double>(v.tool_radius), static_cast<double>(v.corner_radius));

  v.clearance = par.value(18);
  v.safety_distance = par.value(20);
  v.lateral_step = par.value(7);
  v.level_step = par.value(19);
  v.intermediate_step = par.value(79);
  v.allowance = par.value(10);
  setup.stop = check_tool(par, v);
  if (setup.stop) return setup;

  float level_file[3];
  const std::string level_path = sys::tool_file_path(v.tool_number, ".niv");
  std::string problem;
  const Reals level_read = read_reals(level_path, level_file, 3, problem);
  if (level_read == Reals::failed) {
    setup.stop = unreadable(level_path, problem);
    return setup;
  }
  setup.has_level_file = level_read == Reals::read ? 1 : 0;
  if (setup.has_level_file == 1) v.level_step = level_file[2];

  v.ramp_angle = par.value(42);
  v.hop_height = par.value(105);
  v.half_lateral_step = v.lateral_step / 2.0f;

  MachiningBox& b = box_state();
  setup.stop = read_part_box(b);
  if (setup.stop) return setup;
  v.stock_top = b.zmax + v.level_step + v.allowance;
  if (setup.has_level_file == 1 && level_file[0] > v.stock_top) {
    v.stock_top = v.level_step + level_file[0] + v.allowance;
  }
  v.material_top = v.stock_top - v.level_step;
  setup.stop = read_window(b);
  if (setup.stop) return setup;

  setup.stop = make_grid_and_cutter(v, par, initial_step);
  if (setup.stop) return setup;
  setup.stop = read_drill_point(v, setup.has_drill_point);
  if (setup.stop) return setup;

  setup.toolpath_name = sys::tool_file_path(v.tool_number, ".res");
  setup.stream_name = searched_name("$TMP/ugv.bin");

  load_path_base(v);
  v.link_margin = par.value(103);
  return setup;
}

}  // namespace zmt::ll
