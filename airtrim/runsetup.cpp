#include "airtrim/runsetup.h"

#include <algorithm>
#include <cmath>

#include "airtrim/argv.h"
#include "airtrim/htable.h"
#include "airtrim/level.h"
#include "airtrim/repenv.h"
#include "airtrim/say.h"
#include "airtrim/toolprofile.h"
#include "partdata/partbase.h"
#include "partdata/partbox.h"
#include "partdata/toolpar.h"
#include "partdata/toolpath.h"
#include "partdata/unitview.h"
#include "platform/fixed_text.h"
#include "platform/fs.h"
#include "platform/recio.h"
#include "stockgeom/zbuffer.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/memory.h"
#include "system/reperes.h"
#include "system/units.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

// Tool parameters.
constexpr int tool_number_parameter = 2;
constexpr int corner_parameter = 3;
constexpr int radius_parameter = 4;
constexpr int clearance_parameter = 18;
constexpr int safety_parameter = 20;
constexpr int allowance_parameter = 56;
constexpr int sampling_parameter = 108;

constexpr int read_unit = 10;
constexpr float default_grid_step = 0.5f;
constexpr float clear_offset = 3.0f;
constexpr float stock_above_top = 2.0f;
constexpr float margin_below_part = 10.0f;
constexpr int point_table_capacity = 10000;
constexpr int point_table_index = 1000;
// Room of an expanded name in a message.
constexpr std::size_t name_room = 4096;
// Room of an argument read as a number.
constexpr std::size_t argument_room = 256;
// The first argument as compared with "dbug".
constexpr std::size_t probe_word_room = 10;

RunError fail(int number, std::string text) { return {number, std::move(text)}; }

bool finite_and_positive(float v) { return std::isfinite(v) && v > 0.0f; }

// The failure of an input that is there but cannot be read: its whole name
// and why.
RunError cannot_read(std::string_view name) {
  const platform::InputCheck check = sys::inquire_input(name);
  std::string path(name);
  sys::expand_path_string(path, name_room);
  return fail(run_error, "cannot read " + path + ": " + check.reason);
}

// Parameter 2 truncated; a value no tool number can have gives 0.
int tool_number_of(float value) { return std::fabs(value) < 1e9f ? static_cast<int>(value) : 0; }

RunError read_tool(RunSetup& s) {
  data::ToolParameters par;
  data::readpar(par);
  if (par.value(1) == 0.0f)
    return fail(parameter_error, "outil.par: the tool parameters cannot be read");
  if (std::string problem = data::zone_read_problem(); !problem.empty()) {
    return fail(run_error, problem);
  }
  const float unit_factor = data::unitscale();
  s.tool = tool_number_of(par.value(tool_number_parameter));
  int slot = sys::calcul_system, status = 0;
  const std::string view = data::tool_file(s.tool, ".mul");
  if (std::string problem = sys::calculation_axes_problem(view); !problem.empty()) {
    return fail(run_error, "cannot read " + problem);
  }
  repenv_select_scaled(slot, unit_factor, view, status);
  // A missing view leaves the calculation system as it is; a name the search
  // cannot hold would silently do the same with the tool's view in place.
  if (status == sys::expand_no_room || status == sys::expand_too_small) {
    return fail(run_error, "the name of the tool view " + view + " is too long");
  }
  s.radii = tool_radii(par.value(corner_parameter), par.value(radius_parameter));
  s.trim.radius = s.radii.radius;
  s.trim.corner = s.radii.rcoin;
  s.trim.safety = par.value(safety_parameter);
  s.trim.sampling = par.value(sampling_parameter);
  s.clearance = par.value(clearance_parameter);
  s.allowance = par.value(allowance_parameter);
  if (!finite_and_positive(s.trim.sampling)) {
    return fail(run_error, "the sampling step (tool parameter 108) must be above 0");
  }
  return {};
}

bool box_is_empty(const data::PartBox& b) {
  return !std::all_of(b.begin(), b.end(), [](float v) { return std::isfinite(v); }) ||
         !(b[0] <= b[1] && b[2] <= b[3] && b[4] <= b[5]);
}

RunError read_part_box(RunSetup& s) {
  if (std::string fault = data::part_database_fault(); !fault.empty()) {
    return fail(run_error, "damaged part database: " + fault);
  }
  s.part = {9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f};
  if (data::visubox(2, s.part) != 0 || box_is_empty(s.part)) {
    return fail(run_error, "no part box: the part database of the zone holds no active entity");
  }
  return {};
}

// $TMP/step.dat, else the default step; a step.dat that is there but
// cannot be read fails the run.
RunError read_grid_step(float& zstep) {
  int status = 0;
  sys::openseq(read_unit, "$TMP/step.dat", 1, status);
  if (status == sys::opensq_missing) {
    zstep = default_grid_step;
    return {};
  }
  if (status != sys::opensq_ok) return cannot_read("$TMP/step.dat");
  const rio::Io read = rio::read_free(read_unit, {&zstep});
  rio::close(read_unit);
  if (read != rio::Io::ok || !finite_and_positive(zstep)) {
    return fail(run_error, "step.dat must hold a grid step above 0");
  }
  return {};
}

void show_values(const RunSetup& s) {
  say(" STOCK  : ", s.allowance);
  if (!s.verbose) return;
  say("###");
  say("### rcoin= ", s.radii.rcoin);
  say("### rplat= ", s.radii.rplat);
  say("### echantil ", s.trim.sampling);
  say("### zstep= ", s.zstep);
  say("###");
}

RunError make_grid(const RunSetup& s) {
  say("xmin xmax: ", s.box.xmin, s.box.xmax);
  say("ymin ymax: ", s.box.ymin, s.box.ymax);
  say("offset   : ", s.margin);
  say("zmin zmax: ", s.part[4], s.part[5]);
  // A grid step or a toolpath box from a damaged file can ask for more cells
  // than the memory holds: the grid is sized before anything is allocated.
  const std::int64_t cells =
      geom::zbuf_cell_count(s.zstep, s.part[0], s.part[1], s.part[2], s.part[3], s.margin);
  int status = -1;
  if (cells > 0 && sys::permanent_fits(static_cast<std::size_t>(cells) * sizeof(float))) {
    geom::wf_create_grid(s.zstep, s.part[0], s.part[1], s.part[2], s.part[3], s.margin,
                         s.part[4] - margin_below_part, status);
  }
  if (status != 0) return fail(run_error, "memory pb: wf_create_grid  ");
  return {};
}

// The verbose mode's query of the stock at a point the operator gives (in
// the CAD system), before and after the stock is laid; the end of the
// input gives a point far outside the grid.
struct ConsoleQuery {
  sys::Point3 at{99999.0f, 99999.0f, 0.0f};
  float radius = 0.0f;

  void ask() {
    say("entrer x y");
    rio::read_free(rio::console, {&at[0], &at[1]});
    say("entrer un rayon");
    rio::read_free(rio::console, {&radius});
    sys::point_to_calcul(sys::cad_system, at);
  }
  void show(std::string_view text, const char* dump, float half_side) const {
    say(text, geom::zbuf_max_in_disc(at[0], at[1], radius));
    // The square about the origin: no step sets its centre.
    zbuf1_dump_res_window(dump, -half_side, half_side, -half_side, half_side, 3, data::move_cut);
  }
};

int add_profile(const ToolRadii& r, float offset, float& shift) {
  const OffsetTool tool = offset_radii(r.profile_corner, r.profile_radius, offset);
  shift = tool.shift;
  return zbuf_add_tool(tool.corner, tool.radius);
}

void add_profiles(RunSetup& s) {
  float discarded = 0.0f;
  s.trim.cut = add_profile(s.radii, -s.zstep, s.trim.cut_shift);
  s.trim.clear = add_profile(s.radii, clear_offset, discarded);
  s.trim.air = add_profile(s.radii, -s.allowance, s.trim.air_shift);
  s.trim.escape = add_profile(s.radii, 0.0f, discarded);
}

RunError make_stock(RunSetup& s) {
  if (sys::fexist("$ZMTZONE/brutx.bin")) {
    std::string fault;
    const int read = stock_from_sections(
        s.stock_top,
        [](const Point& p) { return data::move_fits(p.x, p.y, p.z, data::move_rapid); }, fault);
    if (read == value_unfit) return fail(run_error, "brutx.bin: " + fault);
    if (read != 0) {
      return fail(run_error,
                  "brutx.bin: the stock sections $TMP/brx.res and $TMP/bry.res cannot be read");
    }
    // No segment raised the highest point from its start.
    if (s.stock_top - stock_above_top <= no_stock) {
      return fail(run_error, "brutx.bin: $TMP/brx.res and $TMP/bry.res hold no stock section");
    }
    return {};
  }
  float height = 0.0f;
  if (RunError e = stock_height_argument(height)) return e;
  s.stock_top = height + stock_above_top;
  say("INIT ZBUFFER", height);
  geom::wf_fill_grid(height);
  return {};
}

}  // namespace

void dump_about_toolpath(const RunSetup& s, const char* path) {
  const float r = s.radii.radius;
  zbuf1_dump_res_window(path, s.box.xmin - r, s.box.xmax + r, s.box.ymin - r, s.box.ymax + r, 3,
                        data::move_cut);
}

ToolRadii tool_radii(float corner, float radius) {
  if (radius == 0.0f) return {corner, corner, 0.0f, 0.0f, corner, 0.0f};
  return {radius, corner, radius - corner, corner, corner, radius};
}

void PlanBox::take(float x, float y) {
  xmin = std::min(xmin, x);
  xmax = std::max(xmax, x);
  ymin = std::min(ymin, y);
  ymax = std::max(ymax, y);
}

float grid_margin(const data::PartBox& part, const ToolpathBox& box, const ToolRadii& r) {
  const PlanBox& c = box.cutting;
  const float overhang =
      std::max({part[0] - c.xmin, c.xmax - part[1], part[2] - c.ymin, c.ymax - part[3], 0.0f});
  const float largest = std::max({r.radius, r.rcoin, r.rplat, r.torus_corner});
  const float v = 3.0f * largest + overhang;
  return v > 0.0f ? 4.0f * r.radius + v : 4.0f * r.radius;
}

// A toolpath line that stops the run: its number, the file and what is wrong.
RunError line_fault(const ToolpathLines& in, const std::string& name, LineRead read) {
  return fail(run_error, "line " + std::to_string(in.line_number()) +
                             (read == LineRead::unfit ? " holds a value too wide for a toolpath in "
                                                      : " is not a move in ") +
                             name);
}

RunError toolpath_box(const std::string& name, ToolpathBox& box) {
  box = ToolpathBox{};
  int status = 0;
  sys::openseq(read_unit, name, 1, status);
  if (status == sys::opensq_missing) return fail(run_error, "cannot open the toolpath " + name);
  if (status != sys::opensq_ok) return cannot_read(name);
  ToolpathLines in(read_unit);
  float radius = 0.0f;
  std::int32_t integer = 0;
  const LineRead header = in.header(radius, integer);
  if (header != LineRead::move) {
    rio::close(read_unit);
    if (header == LineRead::unfit) return line_fault(in, name, header);
    return fail(run_error, "no toolpath header in " + name);
  }
  Move previous;
  bool in_level = false;  // a point of the level precedes
  std::int32_t last_code = 0;
  for (;;) {
    Move m;
    const LineRead read = in.move(m);
    if (read == LineRead::end) break;
    if (read != LineRead::move) {
      rio::close(read_unit);
      return line_fault(in, name, read);
    }
    last_code = m.code;
    if (!is_sentinel(m)) box.take(m.x, m.y);
    if (m.code == data::move_path_break) {
      in_level = false;
    } else if (!is_sentinel(m)) {
      if (in_level && m.code != data::move_rapid) {
        box.cutting.take(previous.x, previous.y);
        box.cutting.take(m.x, m.y);
      }
      previous = m;
      in_level = true;
    }
  }
  rio::close(read_unit);
  // Every writer ends a toolpath with a rapid move: one that ends otherwise
  // was cut short (a killed writer, a full disk).
  if (last_code != data::move_rapid) {
    return fail(run_error,
                "the toolpath " + name + " does not end with a rapid move: it is cut short");
  }
  say("xmin xmax : ", box.xmin, box.xmax);
  say("ymin ymax : ", box.ymin, box.ymax);
  return {};
}

RunError stock_height_argument(float& height) {
  height = 0.0f;
  if (argv_count() != 1 || probe_asked()) return {};
  platform::FixedText text(argument_room);
  rio::arg_text(1, text);
  if (rio::read_free(text, {&height}) != rio::Io::ok || !std::isfinite(height)) {
    return fail(run_error,
                "the argument " + text.trimmed() + " is neither a stock height nor dbug");
  }
  return {};
}

bool arguments_accepted() {
  if (argv_count() == 0) return true;
  float height = 0.0f;
  return argv_count() == 1 && (probe_asked() || !stock_height_argument(height));
}

bool probe_asked() {
  std::string word(probe_word_room, ' ');
  argv_text(1, word);
  return platform::equal_padded(word, "dbug");
}

RunError set_up_run(RunSetup& s) {
  if (std::string problem = sys::zone_folder_problem(); !problem.empty()) {
    return fail(run_error, problem);
  }
  if (RunError e = read_tool(s)) return e;
  if (RunError e = read_part_box(s)) return e;
  s.verbose = sys::fexist("$TMP/dbug.dat") == 1;
  if (RunError e = read_grid_step(s.zstep)) return e;
  std::int32_t status = 0;
  htable_create(point_table_capacity, point_table_index, status);
  show_values(s);
  s.toolpath_name = data::tool_file(s.tool, ".res");
  if (RunError e = toolpath_box(s.toolpath_name, s.box)) return e;
  s.margin = grid_margin(s.part, s.box, s.radii);
  if (RunError e = make_grid(s)) return e;
  ConsoleQuery query;
  if (s.verbose) {
    query.ask();
    query.show("Valeur de z=", "test1.res", s.radii.radius);
  }
  add_profiles(s);
  if (RunError e = make_stock(s)) return e;
  if (s.verbose) {
    say("SAVE SECTIONS avant.res");
    dump_about_toolpath(s, "avant.res");
  }
  s.trim.safe_height = s.stock_top + s.clearance;
  // Every link rises to the safe height: one that no toolpath line holds
  // would give a toolpath that no reader takes.
  if (!data::move_fits(0.0f, 0.0f, s.trim.safe_height, data::move_rapid)) {
    return fail(run_error, "the safe height (stock top plus tool parameter 18) cannot be written");
  }
  if (s.verbose) query.show("Nouvelle valeur de z=", "test2.res", s.radii.radius);
  return {};
}

}  // namespace zmt::air
