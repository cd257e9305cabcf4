/*
 * Prepares the projection of the tool onto the part by filling the single object that kernel()
 * returns. Tool sizes and configuration come first, then the window, and then the part geometry
 * near that window, carried into CALCUL. Surface grids become patch entities, section polylines
 * become bundles, and curves become pieces stored after the patches. Each entity or bundle keeps a
 * box and the head of a chain of points, and the chain follows the order in which its nodes are
 * created. The steps of the set-up depend on each other: the tool sizes decide which part entities
 * are near enough, and the offsets found among those feed the directions and the curve search.
 */
#include "drillpath/projinit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "drillpath/cpoint.h"
#include "drillpath/inibase.h"
#include "partdata/partbase.h"
#include "partdata/toolpath.h"
#include "partdata/transfrm.h"
#include "partdata/unitview.h"
#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/files.h"
#include "system/recfile.h"
#include "system/reperes.h"
#include "system/runmark.h"
#include "system/separator.h"
#include "system/units.h"

namespace zmt::drill {

namespace rio = platform::rio;

namespace {

constexpr const char* kernel_identification = " @(#)proj61b\t2.2 4/15/99";
constexpr int config_unit = 9;
constexpr int input_error = 100;  // the numbered error of an input that cannot be read
constexpr int patch_lines = 11;   // points of a patch side; patches share their borders
// Tested only before a polyline joins, so a bundle can outgrow it: with 990 nodes, a polyline of
// 300 points still joins and makes 1291, and the next polyline then opens a new bundle.
constexpr int bundle_node_limit = 1000;
// Tested only at a separator, so a longer run of points without one stays in one piece.
constexpr int piece_node_limit = 200;
constexpr int grid_kind = 1;
constexpr int end_kind = 99998;
constexpr float class_left_out = 3.0f;  // the class word of entities that are not the part
constexpr float window_margin = 100.0f;
constexpr int highest_unit = 201;
// The set-up mode of the stand-alone entry: the part geometry only.
constexpr int standalone_mode = 1;
// Room for a searched name: far beyond any path, so that none is cut.
constexpr std::size_t name_room = 4096;

std::string found_name(std::string_view name) {
  std::string text(name);
  sys::find_file(text, name_room);
  return text;
}

// The program's stop on a tool it cannot project: the message, status -1,
// the run marker kept.
[[noreturn]] void invalid_tool(const data::ToolParameters& p) {
  std::printf(
      " *** Invalid tool for the projection: radius %.3f, corner radius %.3f, "
      "allowance %.3f\n",
      static_cast<double>(p.value(4)), static_cast<double>(p.value(3)),
      static_cast<double>(p.value(10)));
  std::fflush(stdout);
  std::exit(-1);
}

// Splits the tool into a corner part c and a flat part f. Radius 10, corner radius 2 and allowance
// 0.5 give c = 2.5, f = 8 and an effective radius of 10.5, the radius plus the allowance. A radius
// of 0 leaves f at 0, so the effective radius is c alone.
void read_tool(ProjectionKernel& k) {
  data::readpar(k.parameters);
  const data::ToolParameters& p = k.parameters;
  k.tool_number = data::word_trunc(p.value(2));
  k.c = p.value(3) + p.value(10);
  k.f = p.value(4) != 0.0f ? p.value(4) - p.value(3) : 0.0f;
  k.effective_radius = k.f + k.c;
  k.depth_reference = p.value(17) + p.value(3);
  // Clamped only after the effective radius is taken, which therefore still carries the whole of a
  // negative allowance.
  if (k.c < 0.0f) k.c = 0.0f;
  // A tool without reach, with a corner radius beyond its radius or with a
  // size that is no number gives no contact height worth the name.
  if (!std::isfinite(k.c) || !std::isfinite(k.f) || !std::isfinite(k.effective_radius) ||
      !(k.effective_radius > chord_tolerance_of(k.effective_radius)) || k.f < 0.0f)
    invalid_tool(p);
  // A depth given by the tool overrides the configuration value, so this must run after
  // read_config_value has filled it.
  if (p.value(17) >= -9000.0f) {
    k.depth_flag = 1;
    k.config_value = 0.0f;
  }
}

// Two free-format reals of ?CFG/config.zmt, the second one kept; a missing
// or short file gives 0, one that is there but cannot be read fails the run.
float read_config_value() {
  int status = 0;
  const std::string name = found_name("?CFG/config.zmt");
  sys::opensq(config_unit, name, 1, status);
  if (status == sys::opensq_missing) return 0.0f;
  if (status != sys::opensq_ok) {
    sys::errfatal(input_error, "cannot read " + name + ": " + sys::inquire_input(name).reason);
  }
  float first = 0.0f, second = 0.0f;
  // The second read is tried only when the first succeeded, and either failure gives 0; the unit
  // is closed in both cases.
  const bool read = rio::read_free(config_unit, {&first}) == rio::Io::ok &&
                    rio::read_free(config_unit, {&second}) == rio::Io::ok;
  rio::close(config_unit);
  return read ? second : 0.0f;
}

void open_scratch_files() {
  const struct {
    int unit;
    const char* name;
    int record_length;
  } files[] = {{bundle_unit, "$TMP/ftp3.tmp", bundle_record_length},
               {entity_unit, "$TMP/tec.tmp", entity_record_length},
               {candidate_unit, "$TMP/cer.tmp", candidate_record_length}};
  for (const auto& file : files)
    rio::open_direct(file.unit, found_name(file.name), file.record_length);
}

// The step of the half-ring directions: the chord of the tool's circle of
// radius f + c + zmax offset within the chord tolerance.
void build_directions(ProjectionKernel& k) {
  const float radius = k.f + k.c + k.zmax_offset;
  // Cosine of half the step: a chord that strays from the circle of this radius by the tolerance
  // spans twice acos((radius - tolerance) / radius). Radius 10 with tolerance 0.01 gives
  // acos(0.999), about 2.56 degrees, so a step of about 5.13.
  float x = (k.f - k.chord_tolerance + k.c + k.zmax_offset) / radius;
  // Written as a negation so that a quotient that is not a number also becomes -1, which gives a
  // half step of 180 degrees; acos never sees a value outside its range.
  if (!(x >= -1.0f)) x = -1.0f;
  if (x > 1.0f) x = 1.0f;
  k.half_angle_step = std::acos(x) * 180.0f / k.pi;
  k.angle_step = 2.0f * k.half_angle_step;
  k.directions = angle_table(k.angle_step, k.f);
}

}  // namespace

// The mode chooses the work: up to 2 the part surfaces and curves are read, above 1 inibase runs,
// so mode 2 does both. Everything else is set up in every mode.
void proj_init(int mode) {
  ProjectionKernel& k = kernel();
  k.mode = mode;
  k.usibrut = sys::fexist("$TMP/usibrut.tmp") == 1;
  k.debug = rio::exists("dbug.tmp");
  if (k.debug) debug_line({std::string_view(kernel_identification)});
  // Must precede read_tool, which resets this value to 0 when the tool has a depth of its own.
  k.config_value = read_config_value();
  k.pi = 2.0f * std::asin(1.0f);
  read_tool(k);
  k.unit = data::unitscale();
  sys::define_axis_system_scaled(sys::calcul_system, k.unit,
                                 data::tool_file(k.tool_number, ".mul"));
  data::readmul(k.tool_number, k.window);
  open_scratch_files();
  // The window is held as xmin, xmax, ymin, ymax, so the margin is subtracted from the even places
  // and added to the odd ones. It has to be widened before the part is read, since the entities
  // are chosen against it.
  k.window = {k.window[0] - window_margin, k.window[1] + window_margin, k.window[2] - window_margin,
              k.window[3] + window_margin};
  // Entities are appended at size() + 1, so without this a second set-up would add to the first.
  // Bundles and the plan are cleared by read_part_window instead.
  k.entities.clear();
  if (k.debug) dump_open_units();
  if (mode <= 2) {
    // The last two arguments are results: the range of offsets among the entities near the window.
    // The tool sizes, the directions and the curve search below depend on them.
    read_part_window(k.window[0], k.window[1], k.window[2], k.window[3], k.c, k.f, k.zmin_offset,
                     k.zmax_offset);
    if (k.zmin_offset > 0.0f) k.zmin_offset = 0.0f;
  }
  // The height profile is built for a zero offset, whereas the sizes on the next line take the
  // lowest offset found on the part.
  k.profile = profile_heights(tool_sizes(k.c, k.f, 0.0f).reach_radius, k.f, 0.0f);
  k.sizes = tool_sizes(k.c, k.f, k.zmin_offset);
  k.contact_tolerance = k.f != 0.0f ? k.f + 0.012f : 0.0f;
  k.chord_tolerance = chord_tolerance_of(k.effective_radius);
  // Needs pi, the chord tolerance and the highest offset, all set above.
  build_directions(k);
  // Entity numbers start at 1 and all patches are stored by now, so everything from this number on
  // is a curve piece. No patch may be stored after this point.
  k.first_curve_piece = k.entities.size() + 1;
  if (mode <= 2) read_curve_pieces();
  if (mode > 1) inibase(k.c, k.f, k.window[0], k.window[1], k.window[2], k.window[3]);
  int status = 0;
  data::dimclose(status);
  data::visuclose(status);
  data::usibclose(status);
  if (k.debug) {
    debug_line({std::string_view("nb de el    "), std::int32_t{k.entities.size()},
                std::int32_t{entities_in_memory + 1}});
    debug_line({std::string_view("nb de cy    "), std::int32_t{k.curve_pieces}});
    debug_line({std::string_view("       ")});
  }
}

void proj_init_standalone() { proj_init(standalone_mode); }

// Widens the box by 1 on each side in a copy; the caller's entity is unchanged. load_entity
// returns the widened box, so storing a loaded entity again would widen it once more.
void store_entity(int i, const KernelEntity& entity) {
  KernelEntity stored = entity;
  stored.xmin -= 1.0f;
  stored.xmax += 1.0f;
  stored.ymin -= 1.0f;
  stored.ymax += 1.0f;
  kernel().entities.put(i, stored);
}

KernelEntity load_entity(int i) { return kernel().entities.get(i); }

// Unlike store_entity, keeps the box as given: close_bundle has already widened it.
void store_bundle(int i, const KernelBundle& bundle) { kernel().bundles.put(i, bundle); }

void dump_open_units() {
  int open = 0;
  for (int unit = 1; unit <= highest_unit; ++unit) {
    const auto name = rio::opened(unit);
    if (!name) continue;
    ++open;
    debug_line({std::string_view("unit ouvert"), std::int32_t{unit},
                std::string_view(platform::FixedText(40, *name).view())});
  }
  debug_line(
      {std::string_view("nunit  num "), std::int32_t{open}, std::int32_t{sys::fb_free_number()}});
}

namespace {

struct Point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A separator in X or in Z marks a missing point; Y is not looked at.
bool is_position(const Point& p) {
  return p.x < sys::separator_threshold && p.z < sys::separator_threshold;
}

// The part point carried into CALCUL as it is, before its offset, for the
// plan of the part: X and Y, a missing point with X at the separator.
std::array<float, 2> plan_point(Point p) {
  if (!is_position(p)) return {sys::separator_value, sys::separator_value};
  // p is a copy, so the caller's point stays in the part's own axes, as offset_point needs it
  // afterwards.
  data::axispt(p.x, p.y, p.z, p.x, p.y, p.z, sys::cad_system);
  return {p.x, p.y};
}

// The points of a grid or polyline in plan.
struct PlanPoints {
  std::vector<float> x, y;
  void add(const std::array<float, 2>& p) {
    x.push_back(p[0]);
    y.push_back(p[1]);
  }
};

// An XY box that starts empty.
struct XYBox {
  // The limits start crossed over, so the first point added sets all four. A box that got no point
  // stays crossed and meets no ordinary window, even after a small widening.
  float xmin = 999999.0f, xmax = -999999.0f, ymin = 999999.0f, ymax = -999999.0f;
  void add(float x, float y) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  }
  void widen(float d) {
    xmin -= d;
    xmax += d;
    ymin -= d;
    ymax += d;
  }
  bool meets(float x0, float x1, float y0, float y1) const {
    return xmin <= x1 && xmax >= x0 && ymin <= y1 && ymax >= y0;
  }
};

// Reads the record of a point file; false at its end or on a failed read.
bool read_point(int type, int record, Point& p) {
  int status = 0;
  data::satread(type, record, p.x, p.y, p.z, status);
  return status == 0;
}

// The entity's box, carried into CALCUL, meets the window widened by the
// margin (touching counts).
bool box_meets_window(int record, const std::array<float, 4>& w, float margin) {
  // An entity whose box cannot be read counts as outside, so its geometry is skipped.
  data::PartBox box{};
  int status = 0;
  data::dimread(record, box, status);
  if (status != 0) return false;
  sys::Box frame{};
  data::framebox(box, frame, sys::cad_system);
  const XYBox b{frame[0], frame[1], frame[2], frame[3]};
  return b.meets(w[0] - margin, w[1] + margin, w[2] - margin, w[3] + margin);
}

// Chains the points in the order given and stores them as a patch entity.
void store_patch(const std::vector<Point>& grid, const std::vector<std::size_t>& order,
                 int line_length, int line_count) {
  KernelEntity entity;
  entity.line_length = line_length;
  entity.line_count = line_count;
  XYBox box;
  for (std::size_t i : order) {
    const Point& p = grid[i];
    // No link is handed from one point to the next and only the first reference is kept, so no
    // other node may be created while this loop runs.
    CPointRef node = cpoint_none;
    cpoint_new(p.x, p.y, p.z, node);
    if (entity.head == cpoint_none) entity.head = node;
    // A missing point still takes its place in the chain, because the patch is addressed by line
    // length and line count; it is only kept out of the box.
    if (is_position(p)) box.add(p.x, p.y);
  }
  entity.xmin = box.xmin;
  entity.xmax = box.xmax;
  entity.ymin = box.ymin;
  entity.ymax = box.ymax;
  store_entity(kernel().entities.size() + 1, entity);
}

// Indices of lines l0 .. l1 - 1 and points p0 .. p1 - 1 of a grid of P points
// a line, line by line, or point column by point column.
std::vector<std::size_t> grid_order(int points, int l0, int l1, int p0, int p1, bool by_column) {
  std::vector<std::size_t> order;
  const auto index = [&](int l, int p) {
    return static_cast<std::size_t>(l) * static_cast<std::size_t>(points) +
           static_cast<std::size_t>(p);
  };
  if (by_column) {
    for (int p = p0; p < p1; ++p)
      for (int l = l0; l < l1; ++l) order.push_back(index(l, p));
  } else {
    for (int l = l0; l < l1; ++l)
      for (int p = p0; p < p1; ++p) order.push_back(index(l, p));
  }
  return order;
}

// Full patches are 11 by 11 points and start every 10, so neighbours share a border and no gap
// opens between them. A grid of 25 points by 32 lines has 3 line blocks and 2 point blocks, hence
// 6 full patches, and the rest goes into two strips.
void cut_into_patches(const std::vector<Point>& grid, int points, int lines) {
  const int step = patch_lines - 1;
  const int line_blocks = (lines - 1) / step, point_blocks = (points - 1) / step;
  for (int i = 0; i < line_blocks; ++i)
    for (int j = 0; j < point_blocks; ++j)
      store_patch(grid,
                  grid_order(points, step * i, step * i + patch_lines, step * j,
                             step * j + patch_lines, false),
                  patch_lines, patch_lines);
  if (lines != step * line_blocks + 1)
    store_patch(grid, grid_order(points, step * line_blocks, lines, 0, points, false), points,
                lines - step * line_blocks);
  // The points left over, stored column by column so that a column becomes a line of the patch: in
  // the example points 20 to 24 of all 32 lines. Without a full line block the strip above already
  // holds them, hence the first condition.
  if (line_blocks >= 1 && points != step * point_blocks + 1)
    store_patch(grid, grid_order(points, 0, lines, step * point_blocks, points, true), lines,
                points - step * point_blocks);
}

}  // namespace

// Reads one record with the points per line and the number of lines, then two records per grid
// point: the position and the vector used to offset it. record is left after the last one read.
// False stops the reading of the entity; as patches are cut only once the grid is complete, a
// broken grid stores nothing.
bool read_grid_surface(int& record, float unit, float c, float f, float offset) {
  Point size;
  if (!read_point(data::sat_usis, record++, size)) return false;
  const int points = data::word_round(size.x), lines = data::word_round(size.y);
  // An empty grid has only its size record, so the caller can go on with the next one.
  if (points < 1 || lines < 1) return true;
  std::vector<Point> grid;
  PlanPoints plan;
  // Multiplied in 64 bits: 50000 points by 50000 lines would already overflow an int.
  const std::int64_t total = std::int64_t{points} * lines;
  for (std::int64_t i = 0; i < total; ++i) {
    Point p, n;
    if (!read_point(data::sat_usis, record++, p) || !read_point(data::sat_usis, record++, n))
      return false;
    // Taken before offset_point moves p, since the plan shows the part itself.
    plan.add(plan_point(p));
    offset_point(unit, p.x, p.y, p.z, n.x, n.y, n.z, c, f, offset);
    grid.push_back(p);
  }
  cut_into_patches(grid, points, lines);
  kernel().plan.add_grid(plan.x, plan.y, points, lines, offset);
  return true;
}

namespace {

// The bundle being gathered: its chain head, node count and 3-D box.
struct OpenBundle {
  CPointRef head = cpoint_none;
  int nodes = 0;
  XYBox box;
};

// Ends the chain with a count of 0 where the next polyline's count would stand, and stores the
// bundle only if its box meets the window. The bundle is emptied afterwards and an empty one is
// ignored, so every exit of read_section_bundles can call this.
void close_bundle(OpenBundle& bundle, const std::array<float, 4>& window) {
  if (bundle.nodes == 0) return;
  CPointRef node = cpoint_none;
  cpoint_new_value(std::int32_t{0}, node);
  bundle.box.widen(0.2f);
  if (bundle.box.meets(window[0], window[1], window[2], window[3])) {
    ProjectionKernel& k = kernel();
    store_bundle(k.bundles.size() + 1,
                 {bundle.box.xmin, bundle.box.xmax, bundle.box.ymin, bundle.box.ymax, bundle.head});
  }
  bundle = OpenBundle{};
}

}  // namespace

// Reads polylines, each a count followed by two records per point, until a count of 0 ends the
// section and gives true. A failed read or a negative count gives false, but the complete
// polylines gathered so far are still stored.
bool read_section_bundles(int& record, float unit, float c, float f, float offset,
                          const std::array<float, 4>& window) {
  OpenBundle bundle;
  while (true) {
    Point count;
    if (!read_point(data::sat_usis, record++, count)) break;
    const int k = data::word_trunc(count.x);
    if (k == 0) {
      close_bundle(bundle, window);
      return true;
    }
    if (k < 0) break;
    // The polyline is read whole before it joins the chain, so that a chain
    // never holds fewer points than its count says.
    std::vector<Point> line;
    PlanPoints plan;
    for (int i = 0; i < k; ++i) {
      Point p, n;
      if (!read_point(data::sat_usis, record++, p) || !read_point(data::sat_usis, record++, n)) {
        close_bundle(bundle, window);
        return false;
      }
      plan.add(plan_point(p));
      if (is_position(p)) {
        offset_point(unit, p.x, p.y, p.z, n.x, n.y, n.z, c, f, offset);
      } else {
        // All three coordinates are set, so the point is still recognised as missing when the box
        // is built below.
        p = {sys::separator_value, sys::separator_value, sys::separator_value};
      }
      line.push_back(p);
    }
    kernel().plan.add_outline(plan.x, plan.y, offset);
    // Has to come before the count node is created, so that a new bundle's head is the count of
    // its first polyline.
    if (bundle.nodes > bundle_node_limit) close_bundle(bundle, window);
    CPointRef node = cpoint_none;
    cpoint_new_value(std::int32_t{k}, node);
    if (bundle.head == cpoint_none) bundle.head = node;
    for (const Point& p : line) {
      cpoint_new(p.x, p.y, p.z, node);
      if (is_position(p)) bundle.box.add(p.x, p.y);
    }
    // The points plus their count node; the closing 0 is not counted.
    bundle.nodes += k + 1;
  }
  close_bundle(bundle, window);
  return false;
}

// Goes through the part's entities, loads the surfaces and sections near the window, and returns
// the lowest and highest offset among them. The lowest is never above 0 and the highest never
// below the lowest.
void read_part_window(float xmin, float xmax, float ymin, float ymax, float c, float f,
                      float& zmin_offset, float& zmax_offset) {
  ProjectionKernel& k = kernel();
  zmin_offset = 99999.0f;
  zmax_offset = -99999.0f;
  k.bundles.clear();
  k.plan.clear();
  const float reach = f + c;
  const float unit = data::unitscale();
  const std::array<float, 4> window{xmin, xmax, ymin, ymax};
  data::PartWords head{};
  int status = 0;
  data::basread(1, head, status);
  // The number of entities stated in record 1 is limited to the records the file holds; if that
  // record cannot be read, last is 0 and the loop does not run.
  const int last = status == 0 ? std::min(data::word_trunc(head[0]), data::basfilerecords()) : 0;
  const int total = last - (data::part_first_entity - 1);
  show_progress(total, 0);
  data::usisopen(status);
  for (int r = data::part_first_entity; r <= last; ++r) {
    show_progress(total, r - (data::part_first_entity - 1));
    data::PartWords w{};
    data::basread(r, w, status);
    if (status != 0 || w[0] != 1.0f || w[2] != 1.0f || w[5] == class_left_out) continue;
    const float offset = w[6] * unit;
    // Judged with the entity's own offset, because the tool can touch its surface from as far away
    // as its reach plus that offset.
    if (!box_meets_window(r, window, reach + offset + 2.0f)) continue;
    // Done before the point records are looked up, so an entity near the window counts in the
    // range even when it has no points.
    zmin_offset = std::min(zmin_offset, offset);
    zmax_offset = std::max(zmax_offset, offset);
    int record = 0;
    data::intjoin(w[9], w[11], record);
    if (record == 0) continue;
    Point p;
    bool more = true;
    // Each round reads a kind record, and the reader it selects moves record on to the next one.
    // The end mark, a failed read or a false from the reader ends this entity only; the outer loop
    // goes on.
    while (more && read_point(data::sat_usis, record, p) && data::word_trunc(p.x) != end_kind) {
      ++record;
      more = data::word_trunc(p.x) == grid_kind
                 ? read_grid_surface(record, unit, c, f, offset)
                 : read_section_bundles(record, unit, c, f, offset, window);
    }
  }
  // Offsets of 0.5 and 0.8 give the range 0 to 0.8, and a single offset of -0.3 gives -0.3 for
  // both. With no entity near the window the starting values fall to 0 and 0.
  if (zmin_offset > 0.0f) zmin_offset = 0.0f;
  if (zmax_offset < zmin_offset) zmax_offset = zmin_offset;
  if (k.debug) {
    debug_line({std::string_view(kernel_identification)});
    debug_line({std::string_view("fin lecture des c p "), std::int32_t{k.bundles.size()}});
  }
}

namespace {

// The curve piece being gathered.
struct OpenPiece {
  KernelEntity entity;
  XYBox box;
  bool has_point = false;
};

// Stores the piece if it holds a real point, then starts an empty one with the same radius and
// mode. Curve points are not offset as surface points are, so the box is widened by the curve's
// radius plus f: 3 and 8 give 11, and store_entity adds 1 more.
void close_piece(OpenPiece& piece, float widening) {
  if (piece.has_point) {
    ProjectionKernel& k = kernel();
    piece.box.widen(widening);
    piece.entity.xmin = piece.box.xmin;
    piece.entity.xmax = piece.box.xmax;
    piece.entity.ymin = piece.box.ymin;
    piece.entity.ymax = piece.box.ymax;
    store_entity(k.entities.size() + 1, piece.entity);
    ++k.curve_pieces;
  }
  const KernelEntity start{0, 0, 0, 0, piece.entity.radius, 0, 0, cpoint_none, piece.entity.mode};
  piece = OpenPiece{start, XYBox{}, false};
}

void read_curve(int first, float radius, std::int32_t mode, float f) {
  OpenPiece piece{KernelEntity{0, 0, 0, 0, radius, 0, 0, cpoint_none, mode}, XYBox{}, false};
  Point p;
  for (int record = first; read_point(data::sat_usib, record, p); ++record) {
    if (data::word_round(p.x) == end_kind) break;
    const bool separator = p.x >= sys::separator_threshold;
    // Separators at the start of a piece are dropped, so a piece begins with a real point.
    if (separator && !piece.has_point) continue;
    if (!separator) {
      data::axispt(p.x, p.y, p.z, p.x, p.y, p.z, sys::cad_system);
      piece.box.add(p.x, p.y);
      piece.has_point = true;
    }
    CPointRef node = cpoint_none;
    cpoint_new(p.x, p.y, p.z, node);
    if (piece.entity.head == cpoint_none) piece.entity.head = node;
    ++piece.entity.line_length;
    // A piece is cut only at a separator, so no segment between two points is lost at the cut. A
    // separator that is the 200th point does not cut; one that is the 201st does.
    if (separator && piece.entity.line_length > piece_node_limit) close_piece(piece, radius + f);
  }
  close_piece(piece, radius + f);
}

}  // namespace

// Needs the window, the tool sizes and the highest offset, so it follows read_part_window. It
// loads the curves as pieces into the same entity store as the patches.
void read_curve_pieces() {
  ProjectionKernel& k = kernel();
  data::PartWords head{};
  int status = 0;
  data::basread(1, head, status);
  if (status != 0) return;
  const int last = std::min(data::word_trunc(head[0]), data::basfilerecords());
  data::usibopen(status);
  for (int r = data::part_first_entity; r <= last; ++r) {
    data::PartWords w{};
    data::basread(r, w, status);
    if (status != 0 || w[2] != 1.0f) continue;
    // The presence of usibrut.tmp reverses the choice: then only the class otherwise left out is
    // loaded.
    if (k.usibrut ? w[5] != class_left_out : w[5] == class_left_out) continue;
    // Curves of type 1 only: entities of type 2 (display points with the
    // configuration value as offset) are not loaded.
    if (data::word_trunc(w[0]) != 1 || w[8] == 0.0f) continue;
    // Uses the highest offset found by read_part_window, not the curve's own.
    if (!box_meets_window(r, k.window, k.f + k.c + k.zmax_offset + 2.0f)) continue;
    // The curve's offset goes into its radius, here c plus the offset, and a mode of 10 instead of
    // 0 marks that it has one.
    const float offset = w[6] * k.unit;
    read_curve(data::word_trunc(w[8]), k.c + offset, offset != 0.0f ? 10 : 0, k.f);
  }
}

}  // namespace zmt::drill
