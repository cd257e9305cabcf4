#include "airtrim/toolprofile.h"

#include <cmath>
#include <cstdio>

#include "airtrim/profile_grid.h"
#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "stockgeom/c_file.h"
#include "stockgeom/zbuffer.h"
#include "system/separator.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

// The registry of the process.
struct ToolRegistry {
  ProfileSlots profiles;
  // The sweep takes the grid step once, at its first call of the run.
  bool sweep_step_taken = false;
  float sweep_step = 0.0f;
};

ToolRegistry& registry() {
  static ToolRegistry state;
  return state;
}

// Writes entries first..last that lie in the table.
template <typename Entry>
void fill(std::vector<float>& table, std::int64_t first, std::int64_t last, Entry entry) {
  last = std::min<std::int64_t>(last, static_cast<std::int64_t>(table.size()) - 1);
  for (std::int64_t i = std::max<std::int64_t>(first, 0); i <= last; ++i) {
    table[static_cast<std::size_t>(i)] = entry(static_cast<double>(i) / 1000.0);
  }
}

// The depth of the tool surface below its reference point: 0 on a flat
// end; on the corner arc of centre distance `flat` from the axis and radius
// c, sqrt(c^2 - (rho - flat)^2).
void fill_tool(std::vector<float>& table, float corner, float radius) {
  if (corner == 0.0f) {
    fill(table, 0, squared_index(radius), [](double) { return 0.0f; });
    return;
  }
  const double c = corner;
  if (radius == 0.0f) {
    fill(table, 0, squared_index(corner),
         [c](double rho2) { return static_cast<float>(std::sqrt(std::fabs(c * c - rho2))); });
    return;
  }
  const double flat = static_cast<double>(radius) - c;
  fill(table, 0, squared_index(radius - corner), [corner](double) { return corner; });
  fill(table, squared_index(radius - corner), squared_index(radius), [c, flat](double rho2) {
    const double across = std::sqrt(rho2) - flat;
    return static_cast<float>(std::sqrt(std::fabs(c * c - across * across)));
  });
}

CellSquare tool_square(const geom::ZBuffer& g, float x, float y, float radius) {
  return cell_square(g, x - radius, x + radius, y - radius, y + radius);
}

// A segment of more steps than any grid spans is garbage: only its ends are
// cut rather than looping for ages.
constexpr float max_sweep_steps = 1 << 26;

void write_move(std::FILE* f, float x, float y, float z, int code) {
  std::fprintf(f, "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
}

void write_polyline_end(std::FILE* f) {
  const float s = sys::separator_value;
  write_move(f, s, s, s, data::move_polyline_end);
}

// Columns (or rows, when `by_rows`) of the cells from first to last.
void write_lines(std::FILE* f, const geom::ZBuffer& g, const CellSquare& w, bool by_rows,
                 int pen_code) {
  const GridSpan& outer = by_rows ? w.rows : w.columns;
  const GridSpan& inner = by_rows ? w.columns : w.rows;
  float a = outer.first_centre;
  for (std::int64_t o = outer.first; o <= outer.last; ++o, a += g.step) {
    float b = inner.first_centre;
    for (std::int64_t k = inner.first; k <= inner.last; ++k, b += g.step) {
      if (by_rows) {
        write_move(f, b, a, g.at(k, o), pen_code);
      } else {
        write_move(f, a, b, g.at(o, k), pen_code);
      }
    }
    write_polyline_end(f);
  }
}

void write_dump(const std::string& path, const CellSquare& w, int kind, int pen_code) {
  const geom::CFile f = geom::open_c_file(path, "w");
  if (!f) return;
  std::fprintf(f.get(), "%10.3f%10d%10d%6d\n", 10.0, 0, 0, 0);
  if (w.empty()) return;
  const geom::ZBuffer& g = geom::zbuf_grid();
  if (kind == 1 || kind == 3) write_lines(f.get(), g, w, false, pen_code);
  if (kind == 2 || kind == 3) write_lines(f.get(), g, w, true, pen_code);
}

// The window's cells, the running centres starting at its first cell.
CellSquare window_cells(const geom::ZBuffer& g, float xmin, float xmax, float ymin, float ymax) {
  const auto span = [&g](std::int64_t first, std::int64_t last, std::int32_t count, float origin) {
    return grid_span(std::max<std::int64_t>(first, 0), last, count, origin, g.step);
  };
  return {span(g.column_of(xmin), g.column_of(xmax), g.nx, g.x0),
          span(g.row_of(ymin), g.row_of(ymax), g.ny, g.y0)};
}

}  // namespace

OffsetTool offset_radii(float corner, float radius, float offset) {
  if (radius == 0.0f) return {std::max(0.0f, corner + offset), 0.0f, 0.0f};
  const float c = corner + offset;
  if (c > 0.0f) return {c, radius + offset, 0.0f};
  const float r = radius + corner + offset;
  if (r > 0.0f) return {0.0f, r, corner + offset};
  rio::write_free(rio::console, {"offset impossible"});
  return {0.0f, 0.0f, 0.0f};
}

std::int32_t profile_table_size(float radius, float step) {
  const float reach = radius * 1.4142135f + step;
  return geom::zbuf_round(reach * reach * profile_index_scale);
}

int zbuf_add_tool(float corner, float radius) {
  ProfileSlots& slots = registry().profiles;
  if (!grid_exists() || slots.full()) return -1;
  const float reach = radius == 0.0f && corner != 0.0f ? corner : radius;
  RadialProfile profile;
  if (!allocate_table(profile.table, profile_table_size(reach, geom::zbuf_step()), beyond_tool)) {
    return -1;
  }
  fill_tool(profile.table, corner, radius);
  profile.radius = reach;
  return slots.add(std::move(profile));
}

void zbuf_cut(float x, float y, float z, int slot) {
  const RadialProfile* p = registry().profiles.live(slot);
  if (p == nullptr) return;
  geom::ZBuffer& g = geom::zbuf_grid();
  for_each_cell(g, tool_square(g, x, y, p->radius), x, y, [&](float& cell, float rho2) {
    const float v = z - table_entry(p->table, rho2 * profile_index_scale, beyond_tool);
    if (v < cell) cell = v;
  });
}

float zbuf_stock_under_tool(float x, float y, int slot) {
  const RadialProfile* p = registry().profiles.live(slot);
  if (p == nullptr) return no_stock;
  geom::ZBuffer& g = geom::zbuf_grid();
  float best = no_stock;
  for_each_cell(g, tool_square(g, x, y, p->radius), x, y, [&](float& cell, float rho2) {
    const float v = cell + table_entry(p->table, rho2 * profile_index_scale, beyond_tool);
    if (v > best) best = v;
  });
  return best;
}

void zbuf_sweep(float x1, float y1, float z1, float x2, float y2, float z2, int slot) {
  ToolRegistry& r = registry();
  if (!r.sweep_step_taken) {
    r.sweep_step = geom::zbuf_step();
    r.sweep_step_taken = true;
  }
  float dx = x2 - x1;
  float dy = y2 - y1;
  float dz = z2 - z1;
  const float steps = std::sqrt(dx * dx + dy * dy + dz * dz) / r.sweep_step;
  const std::int64_t k = steps < max_sweep_steps ? static_cast<std::int64_t>(steps) : 1;
  if (k > 1) {
    const float fk = static_cast<float>(k);
    dx /= fk;
    dy /= fk;
    dz /= fk;
  }
  float x = x1;
  float y = y1;
  float z = z1;
  zbuf_cut(x, y, z, slot);
  for (std::int64_t n = std::max<std::int64_t>(k, 1); n > 0; --n) {
    x += dx;
    y += dy;
    z += dz;
    zbuf_cut(x, y, z, slot);
  }
}

void zbuf_free_tool(int slot) { registry().profiles.release(slot); }

int profile_count() { return registry().profiles.count; }
const std::vector<float>& profile_table(int slot) { return registry().profiles.at(slot).table; }
float profile_radius(int slot) { return registry().profiles.at(slot).radius; }
void reset_profiles() { registry() = ToolRegistry{}; }

void zbuf1_dump_res_window(const std::string& path, float xmin, float xmax, float ymin, float ymax,
                           int kind, int pen_code) {
  write_dump(path, window_cells(geom::zbuf_grid(), xmin, xmax, ymin, ymax), kind, pen_code);
}

void zbuf1_dump_res(const std::string& path, int kind, int pen_code) {
  const geom::ZBuffer& g = geom::zbuf_grid();
  write_dump(
      path,
      {grid_span(0, g.nx - 1, g.nx, g.x0, g.step), grid_span(0, g.ny - 1, g.ny, g.y0, g.step)},
      kind, pen_code);
}

void wf_add_tool(const float& corner, const float& radius, int& slot) {
  slot = zbuf_add_tool(corner, radius);
}

void wf_cut(const float& x, const float& y, const float& z, const int& slot) {
  zbuf_cut(x, y, z, slot);
}

void wf_stock_under_tool(const float& x, const float& y, const int& slot, float& height) {
  height = zbuf_stock_under_tool(x, y, slot);
}

void wf_sweep(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
              const float& z2, const int& slot) {
  zbuf_sweep(x1, y1, z1, x2, y2, z2, slot);
}

void wf_free_tool(const int& slot) { zbuf_free_tool(slot); }

void wf_dump_res_window(const char* path, const int& length, const float& xmin, const float& xmax,
                        const float& ymin, const float& ymax, const int& kind,
                        const int& pen_code) {
  zbuf1_dump_res_window(geom::trimmed_path(path, length), xmin, xmax, ymin, ymax, kind, pen_code);
}

void wf_dump_res(const char* path, const int& length, const int& kind, const int& pen_code) {
  zbuf1_dump_res(geom::trimmed_path(path, length), kind, pen_code);
}

}  // namespace zmt::air
