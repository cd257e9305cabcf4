/*
 * Turns a holder file into a table of heights indexed by squared radius, then compares that table
 * with the stock cells around a position. Registration reads the outline, widens it, allocates the
 * table and fills it, in that order, and keeps the result in a slot of one process-wide registry.
 * Both queries look the slot up there and walk the same cells of the shared stock grid, one
 * keeping a height, the other a depth. The grid must exist before a holder is registered, because
 * its step enters both the widening and the table size.
 */
#include "airtrim/holder.h"

#include <cmath>

#include "airtrim/gethold.h"
#include "airtrim/profile_grid.h"
#include "stockgeom/zbuffer.h"

namespace zmt::air {
namespace {

ProfileSlots& registry() {
  static ProfileSlots state;
  return state;
}

// A direction of the (r, z) plane.
struct Direction {
  float r = 0.0f;
  float z = 0.0f;
};

Direction unit(float dr, float dz) {
  const float length = std::sqrt(dr * dr + dz * dz);
  return {dr / length, dz / length};
}

// Segment k joins points k and k + 1, so k may be at most the number of points less two.
Direction segment_direction(const Outline& o, std::size_t k) {
  return unit(o.r[k + 1] - o.r[k], o.z[k + 1] - o.z[k]);
}

// The normal (dz, -dr) of a unit direction: to its right.
Direction normal(const Direction& u) { return {u.z, -u.r}; }

// Visits the holder's cells: its square about (x, y) clipped to the box of
// the grid; false when the square lies outside the box.
template <typename Visit>
bool visit_holder_cells(const RadialProfile& p, float x, float y, Visit&& visit) {
  geom::ZBuffer& g = geom::zbuf_grid();
  const float xlo = std::max(x - p.radius, g.xmin);
  const float xhi = std::min(x + p.radius, g.xmax);
  const float ylo = std::max(y - p.radius, g.ymin);
  const float yhi = std::min(y + p.radius, g.ymax);
  // The negated comparisons also reject a position that is not a number, while a square that only
  // touches the box edge still counts.
  if (!(xlo <= xhi) || !(ylo <= yhi)) return false;
  for_each_cell(g, cell_square(g, xlo, xhi, ylo, yhi), x, y, [&](float& cell, float rho2) {
    visit(cell, table_entry(p.table, rho2 * profile_index_scale, no_holder));
  });
  return true;
}

// Entry i stands for the radius sqrt(i / 1000). On a segment from (1, 10) to (3, 14) with no shift
// the slope is 2, so entry 4000, radius 2, gets 10 + 2 * (2 - 1) = 12. Where two segments share an
// entry the later one wins.
void tabulate(const Outline& o, float shift, std::vector<float>& table) {
  const std::int64_t size = static_cast<std::int64_t>(table.size());
  for (std::size_t k = 0; k + 1 < o.r.size(); ++k) {
    const float r0 = o.r[k], z0 = o.z[k], r1 = o.r[k + 1], z1 = o.z[k + 1];
    // Upright and inward segments are skipped: they span no new radii, and the slope would divide
    // by zero or nearly so.
    if (!(r1 - r0 > 0.001f)) continue;
    const float slope = (z1 - z0) / (r1 - r0);
    const std::int64_t last = std::min(squared_index(r1), size - 1);
    for (std::int64_t i = std::max<std::int64_t>(squared_index(r0), 0); i <= last; ++i) {
      const float rho = static_cast<float>(std::sqrt(static_cast<double>(i) / 1000.0));
      table[static_cast<std::size_t>(i)] = z0 + shift + slope * (rho - r0);
    }
  }
}

}  // namespace

bool holder_outline(const std::string& path, Outline& outline) {
  int kind = 0;
  if (hld_has_profile(path, kind) != 1) return false;
  if (kind == 2) {
    float radius = 0.0f, height = 0.0f;
    if (hld_read_section2(path, radius, height, 1.0f) != 1) return false;
    // A cylinder of radius 20 and height 50 becomes (0, 0), (20, 0), (20, 50): out along the
    // bottom, then up the side.
    outline = {{0.0f, radius, radius}, {0.0f, 0.0f, height}};
    return true;
  }
  int count = 0;
  if (kind != 1 || hld_read_profile(path, outline.r, outline.z, count, 1.0f) != 1) return false;
  std::size_t widest = 0;
  for (std::size_t k = 0; k < outline.r.size(); ++k) {
    // With >= the last of equal radii wins: radii 0, 20, 20, 15 give index 2, and only the fourth
    // point is cut off.
    if (outline.r[k] >= outline.r[widest]) widest = k;
  }
  outline.r.resize(widest + 1);
  outline.z.resize(widest + 1);
  return true;
}

// For that cylinder and d = 1 the bottom moves down and the side outward. At the corner the cosine
// is 0 and t is 1, so (20, 0) goes to (21, -1). Directions are taken from the unmoved outline, so
// points already moved do not disturb their neighbours.
Outline offset_outline(const Outline& o, float d) {
  const std::size_t n = o.r.size();
  Outline moved = o;
  if (n < 2) return moved;
  const Direction first = normal(segment_direction(o, 0));
  moved.r[0] += d * first.r;
  moved.z[0] += d * first.z;
  const Direction last = normal(segment_direction(o, n - 2));
  moved.r[n - 1] += d * last.r;
  moved.z[n - 1] += d * last.z;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const Direction in = segment_direction(o, k - 1);
    const Direction out = segment_direction(o, k);
    const Direction n_in = normal(in);
    // Tangent of half the turning angle, negative for a clockwise turn; a
    // straight point whose cosine rounds above 1 does not turn.
    const float cosine = in.r * out.r + in.z * out.z;
    float t = std::sqrt(std::max(0.0f, 1.0f - cosine) / (1.0f + cosine));
    if (in.r * out.z - in.z * out.r < 0.0f) t = -t;
    moved.r[k] += d * (n_in.r + t * in.r);
    moved.z[k] += d * (n_in.z + t * in.z);
  }
  return moved;
}

int zbuf_add_holder(const std::string& path, float a, float b) {
  ProfileSlots& slots = registry();
  if (!grid_exists() || slots.full()) return -1;
  Outline outline;
  if (!holder_outline(path, outline) || outline.r.size() < 2) return -1;
  const float d = b + geom::zbuf_step();
  const Outline widened = offset_outline(outline, d);
  RadialProfile holder;
  // The outline was cut at its widest point, so its last point gives the reach of the holder.
  holder.radius = widened.r.back();
  if (!allocate_table(holder.table, profile_table_size(holder.radius, geom::zbuf_step()),
                      no_holder)) {
    return -1;
  }
  // The shift comes on top of the widening: with a = 5 and d = 1 a flat bottom at 0 moves to -1
  // and is tabulated at 3.
  tabulate(widened, a - d, holder.table);
  return slots.add(std::move(holder));
}

// Over a cell of height 30 where the table holds 5, the reference height must be at least 25; the
// largest such value over the cells is the answer. Entries without a holder give values near
// -99999, which lose to covered cells at ordinary heights.
float zbuf_stock_under_holder(float x, float y, int slot) {
  const RadialProfile* p = registry().live(slot);
  float best = no_stock;
  if (p != nullptr)
    visit_holder_cells(*p, x, y, [&](float cell, float t) { best = std::max(best, cell - t); });
  return best;
}

// With the same cell and table entry, a reference height of 22 puts the holder at 27, which is 3
// deep. Starting from 0 keeps cells that are cleared from giving a negative depth.
float zbuf_holder_interference(float x, float y, float z, int slot) {
  const RadialProfile* p = registry().live(slot);
  float deepest = 0.0f;
  if (p != nullptr) {
    visit_holder_cells(*p, x, y,
                       [&](float cell, float t) { deepest = std::max(deepest, cell - (t + z)); });
  }
  return deepest;
}

void zbuf_free_holder(int slot) { registry().release(slot); }

const std::vector<float>& holder_table(int slot) { return registry().at(slot).table; }
float holder_radius(int slot) { return registry().at(slot).radius; }
// Replaces the whole registry, so slot numbers and table references obtained earlier must not be
// used afterwards.
void reset_holders() { registry() = ProfileSlots{}; }

void wf_add_holder(const char* path, const int& length, const float& a, const float& b, int& slot) {
  slot = zbuf_add_holder(geom::trimmed_path(path, length), a, b);
}

void wf_stock_under_holder(const float& x, const float& y, const int& slot, float& height) {
  height = zbuf_stock_under_holder(x, y, slot);
}

void wf_holder_interference(const float& x, const float& y, const float& z, const int& slot,
                            float& depth) {
  depth = zbuf_holder_interference(x, y, z, slot);
}

void wf_free_holder(const int& slot) { zbuf_free_holder(slot); }

}  // namespace zmt::air
