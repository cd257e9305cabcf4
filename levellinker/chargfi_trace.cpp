// Trace writers of the level writer, for looking at a level or at the stock
// grid outside a run; the program itself does not call them.
#include <array>
#include <cstdio>

#include "levellinker/chargfi.h"
#include "levellinker/param.h"
#include "levellinker/ranger.h"
#include "levellinker/runvalues.h"
#include "partdata/toolpath.h"
#include "stockgeom/sweep.h"
#include "stockgeom/zbuffer.h"
#include "system/separator.h"

namespace zmt::ll {

namespace {

constexpr float kTraceTolerance = 0.01f;
// Pens of the curve trace, taken in turn by the contours.
constexpr std::array<int, 5> kPens = {-1010, -1011, -1012, -1013, -1003};

// The flattened points of the contour, each curve without its last point,
// then the very last point.
std::vector<Point2> contour_points(const Contour& contour, float tolerance) {
  // The result is empty only when no curve yields a point, so callers test for that before they
  // take points[0].
  std::vector<Point2> all;
  for (const Courbe& curve : contour.items()) {
    std::vector<Point2> points = flatten_curve(curve, tolerance);
    if (points.empty()) continue;
    // Drops the end of the curve before, since the next curve is expected to start there: curves
    // of 3 and 4 points give 6 points, not 7.
    if (!all.empty()) all.pop_back();
    all.insert(all.end(), points.begin(), points.end());
  }
  return all;
}

// Opening with "w" empties a file left by an earlier trace. The caller closes the handle, and a
// null one has already been reported.
std::FILE* open_trace(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) std::printf("\a*** Cannot open file %s\n", name.c_str());
  return file;
}

}  // namespace

void trace_level_curves(const Niveau& level) {
  std::printf("\n STOCKAGE DU NIVEAU DANS LE FICHIER o1.res : \n");
  std::FILE* file = open_trace("o1.res");
  if (file == nullptr) return;
  ToolpathOut out(file);
  out.header(5.0f);
  std::size_t pen = 0;
  for (const Contour& contour : level.items()) {
    // Each curve is flattened whole, so a joint between two curves is written twice. No separator
    // parts the contours; the pen code alone tells them apart, and the sixth contour takes the
    // first pen again.
    for (const Courbe& curve : contour.items()) {
      for (const Point2& p : flatten_curve(curve, kTraceTolerance)) {
        out.move(p.x, p.y, level.z(), kPens[pen % kPens.size()]);
      }
    }
    ++pen;
  }
  std::fclose(file);
}

void trace_level_toolpath(const Niveau& level, const std::string& name) {
  std::FILE* file = open_trace(name);
  if (file == nullptr) return;
  ToolpathOut out(file);
  out.header(5.0f);
  const float z = level.z();
  for (const Contour& contour : level.items()) {
    const std::vector<Point2> points = contour_points(contour, kTraceTolerance);
    if (points.empty()) continue;
    // For a level at z = 5 the tool comes in at 25, then 15, and plunges to 5.
    out.move(points[0].x, points[0].y, z + 20.0f, data::move_rapid);
    out.move(points[0].x, points[0].y, z + 10.0f, data::move_rapid);
    out.move(points[0].x, points[0].y, z, data::move_plunge);
    // Starts again at points[0], so the first cut has no length and the polyline holds the whole
    // contour.
    for (const Point2& p : points) out.move(p.x, p.y, z, data::move_cut);
    const float s = sys::separator_value;
    out.move(s, s, s, data::move_polyline_end);
  }
  std::fclose(file);
}

void trace_level_and_grid(const Niveau& level) {
  trace_level_toolpath(level, "o2.res");
  geom::zbuf_dump_res("piece.res", 3, data::move_stock_grid);
}

// Sweeps the path read from the file through the current stock grid, changing it; returns -1 when
// the file does not open or its header does not parse, otherwise 0.
int replay_toolpath(const std::string& name, int dump, float margin) {
  std::printf("\n ZBUFFER <=> piece.res : \n");
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) {
    std::printf("\a*** Cannot open file %s\n", name.c_str());
    return -1;
  }
  float radius = 0.0f;
  int a = 0, b = 0, c = 0;
  if (std::fscanf(file, "%f %d %d %d", &radius, &a, &b, &c) != 4) {
    std::fclose(file);
    return -1;
  }
  // The cutter comes from the run values; the radius in the header is read only to get past it.
  const int cutter = run_values().cutter_index;
  float x0 = 0.0f, y0 = 0.0f, z0 = 0.0f;
  bool have_previous = false;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  int code = 0;
  while (std::fscanf(file, "%f %f %f %d", &x, &y, &z, &code) == 4) {
    // Separators stand between runs: the tool does not travel through them.
    const bool point = x < 99990.0f;
    // The first point after a separator only sets a start: A, B, separator, C, D sweeps AB and CD,
    // never BC. The move code is not looked at, so rapids are swept as well.
    if (point && have_previous) geom::zbuf_sweep_cutter(x0, y0, z0, x, y, z, cutter);
    have_previous = point;
    x0 = x;
    y0 = y;
    z0 = z;
  }
  // Closed before the dump, which writes piece.res, a name the caller may also have passed in.
  std::fclose(file);
  if (dump != 0) {
    const MachiningBox& box = machining_box();
    geom::zbuf_dump_res_window("piece.res", box.xmin - margin, box.xmax + margin, box.ymin - margin,
                               box.ymax + margin, 3, data::move_stock_grid);
  }
  return 0;
}

// Enters from straight above, without link or lead. An empty contour writes nothing and leaves the
// state as it was.
void write_contour_plain(ToolpathOut& out, WriterState& state, const Contour& contour, float height,
                         float tolerance) {
  const std::vector<Point2> points = contour_points(contour, tolerance);
  if (points.empty()) return;
  out.move(points[0].x, points[0].y, height + 10.0f, data::move_rapid);
  out.move(points[0].x, points[0].y, height, data::move_plunge);
  std::vector<float> xs, ys, zs;
  for (const Point2& p : points) {
    out.move(p.x, p.y, height, data::move_cut);
    xs.push_back(p.x);
    ys.push_back(p.y);
    zs.push_back(height);
  }
  // The grid is swept once along the whole polyline at the cutting height; the plunge is not swept
  // separately.
  geom::zbuf_sweep_polyline(static_cast<int>(xs.size()), xs, ys, zs, run_values().cutter_index);
  // Only the position is updated, as the place the next link starts from; the direction in dx and
  // dy keeps its earlier value.
  state.x = points.back().x;
  state.y = points.back().y;
  state.z = height;
}

}  // namespace zmt::ll
