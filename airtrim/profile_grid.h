// What the profile layers (tools and holders) share over the stock grid:
// their tables by squared radius and the cells of a square about a point,
// clipped to the grid, with running cell centres: the centre of the square's
// first column (row) is origin + first x step and each next one adds the
// step, also across the columns (rows) that lie beyond the grid and are
// skipped, so that every cell inside the grid sees the centre it would see
// in an unclipped scan.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "airtrim/toolprofile.h"
#include "stockgeom/zbuffer.h"
#include "system/memory.h"

namespace zmt::air {

// Whether the grid has been created: the profile layers refuse to register
// a profile before.
inline bool grid_exists() {
  const geom::ZBuffer& g = geom::zbuf_grid();
  return !g.cells.empty() && g.step > 0.0f;
}

// Inclusive range of columns (or rows) inside the grid and the running
// centre of the first of them.
struct GridSpan {
  std::int64_t first = 0;
  std::int64_t last = -1;
  float first_centre = 0.0f;
  bool empty() const { return first > last; }
};

inline GridSpan grid_span(std::int64_t first, std::int64_t last, std::int32_t count, float origin,
                          float step) {
  GridSpan span{std::max<std::int64_t>(first, 0), std::min<std::int64_t>(last, count - 1), 0.0f};
  if (span.empty()) return span;
  float centre = origin + static_cast<float>(first) * step;
  for (std::int64_t k = first; k < span.first; ++k) centre += step;
  span.first_centre = centre;
  return span;
}

// Cell columns and rows of the square [xmin, xmax] x [ymin, ymax].
struct CellSquare {
  GridSpan columns;
  GridSpan rows;
  bool empty() const { return columns.empty() || rows.empty(); }
};

inline CellSquare cell_square(const geom::ZBuffer& g, float xmin, float xmax, float ymin,
                              float ymax) {
  return {grid_span(g.column_of(xmin), g.column_of(xmax), g.nx, g.x0, g.step),
          grid_span(g.row_of(ymin), g.row_of(ymax), g.ny, g.y0, g.step)};
}

// A radial table by squared distance and the half-side of its square.
struct RadialProfile {
  std::vector<float> table;
  float radius = 0.0f;
};

// Profiles registered in order into ten slots; a released slot keeps its
// place and is never reused.
struct ProfileSlots {
  std::array<RadialProfile, profile_slots> slots;
  int count = 0;

  bool full() const { return count >= profile_slots; }
  int add(RadialProfile&& profile) {
    slots[static_cast<std::size_t>(count)] = std::move(profile);
    return count++;
  }
  // The profile of a registered slot that still has its table, or null.
  const RadialProfile* live(int slot) const {
    if (slot < 0 || slot >= count) return nullptr;
    const RadialProfile& p = slots[static_cast<std::size_t>(slot)];
    return p.table.empty() ? nullptr : &p;
  }
  void release(int slot) {
    if (slot >= 0 && slot < count)
      std::vector<float>().swap(slots[static_cast<std::size_t>(slot)].table);
  }
  const RadialProfile& at(int slot) const { return slots.at(static_cast<std::size_t>(slot)); }
};

// round(v^2 x 1000) in single precision: the table index of radius v.
inline std::int64_t squared_index(float v) { return geom::zbuf_round(v * v * profile_index_scale); }

// A table of `size` entries all at `value`; false when it cannot be had. A
// radius from a damaged file can ask for billions of entries: a table beyond
// the memory limit of the system library is refused before it is allocated.
inline bool allocate_table(std::vector<float>& table, std::int32_t size, float value) {
  if (size < 1 || !sys::permanent_fits(static_cast<std::size_t>(size) * sizeof(float)))
    return false;
  try {
    table.assign(static_cast<std::size_t>(size), value);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Entry round(q) of a profile table for q = rho^2 x 1000 >= 0 (the rounding
// of zbuf_round, halves up), or `beyond` past the table's end.
inline float table_entry(const std::vector<float>& table, float q, float beyond) {
  const double index = static_cast<double>(q) + 0.5;
  return index < static_cast<double>(table.size()) ? table[static_cast<std::size_t>(index)]
                                                   : beyond;
}

// Calls visit(cell, rho2) for every cell of the square, rho2 being the
// squared distance of the cell's running centre from (x, y). Every row runs
// through the same column centres, so their squared offsets are taken once.
template <typename Visit>
void for_each_cell(geom::ZBuffer& g, const CellSquare& square, float x, float y, Visit&& visit) {
  if (square.empty()) return;
  std::vector<float> dx2(static_cast<std::size_t>(square.columns.last - square.columns.first + 1));
  float xc = square.columns.first_centre;
  for (float& d : dx2) {
    const float dx = xc - x;
    d = dx * dx;
    xc += g.step;
  }
  float yc = square.rows.first_centre;
  for (std::int64_t j = square.rows.first; j <= square.rows.last; ++j, yc += g.step) {
    const float dy = yc - y;
    const float dy2 = dy * dy;
    float* row = g.cells.data() + j * g.nx + square.columns.first;
    for (std::size_t i = 0; i < dx2.size(); ++i) visit(row[i], dx2[i] + dy2);
  }
}

}  // namespace zmt::air
