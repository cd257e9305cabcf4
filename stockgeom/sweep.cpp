#include "stockgeom/sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "stockgeom/zbuffer.h"

// The sweeps paint exactly the cells, with exactly the heights, of the plain
// scan: every placed triangle of the cutter is set up by the same single-
// precision operations in the same order, and every row and cell advances by
// the same running sums. What is faster is how the work is arranged: the
// carving part of each cutter is laid out in columns once; each vertex is
// placed and nudged once for all the triangles that share it, four at a
// time, and a motion that starts where the last one ended finds its start
// placed; the facing tests and the triangles of the general path are done
// four at a time; a polyline tests the facing flags again only when its
// motion changes, and finds its silhouette again only when a flag changes;
// and a triangle with no row centre between its vertices is left before it
// is set up. Rows are painted by the running sum alone. A
// level quadrilateral that an edge sweeps, and a level facet large enough,
// is left out when no cell it may cover lies higher, which a read of those
// cells tells (a level cutter mostly sweeps over stock carved already: by
// its own trailing part, or by the passes beside); for the few cells of a
// row the other triangles cover, a wider store, or such a test, costs more
// than it saves.

namespace zmt::geom {

namespace {

constexpr float kNudge = 0.001f;
constexpr float kMinNormalLength = 0.0001f;
constexpr float kVerticalNz = 0.001f;

constexpr std::int64_t kPastEveryGrid = std::numeric_limits<std::int64_t>::max();

// floor(q) + 1 for the single-precision quotient q = offset / step: the first
// cell index whose centre lies strictly beyond the offset (floor rather than
// truncation, so that centres left of the origin count too). NaN gives an
// index past every grid.
[[gnu::noinline]] std::int64_t index_beyond_exact(float offset, float step) {
  constexpr double kLimit = 9.2e18;
  const double f = std::floor(static_cast<double>(offset / step));
  if (std::isnan(f) || f >= kLimit) return kPastEveryGrid;
  if (f <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f) + 1;
}

// The same by a multiplication with the inverse step, which decides alike
// unless the quotient lies within two single-precision units of an integer;
// those few cases take the division.
[[gnu::noinline]] std::int64_t index_beyond_wide(float offset, float step, double inverse) {
  const double q = static_cast<double>(offset) * inverse;
  if (q > -1e15 && q < 1e15) {
    auto f = static_cast<std::int64_t>(q);
    if (static_cast<double>(f) > q) --f;
    const double margin = std::fabs(q) * 2.4e-7;
    if (q - static_cast<double>(f) > margin && static_cast<double>(f + 1) - q > margin)
      return f + 1;
  }
  return index_beyond_exact(offset, step);
}

// The same, at least 0, for the indices of a grid: floor(q) + 1 for the
// single-precision quotient q itself. From 0 on the floor is the truncation;
// above -1 and below 0 the index is 0 (but 1 for -0, whose floor is -0), and
// so it is from -1 down. NaN and quotients from 2^24 on take the exact path.
inline std::int64_t index_beyond(float offset, float step) {
  const float q = offset / step;
  if (q > -1.0f && q < 0x1p24f) return static_cast<std::int32_t>(q) + (q >= 0.0f ? 1 : 0);
  if (q <= -1.0f) return 0;
  return std::max<std::int64_t>(index_beyond_exact(offset, step), 0);
}

// Moves v to 0.001 past its nearest cell centre line when it lies within
// 0.001 of it. Coordinates clearly away from every line (the common case)
// are told by a multiplication; the rest take the cell mapping itself.
void nudge_coordinate(float& v, float origin, float step, double inverse, bool& moved) {
  const double q = static_cast<double>(v - origin) * inverse;
  if (q > -1e9 && q < 1e9) {
    const auto n = static_cast<double>(static_cast<std::int64_t>(q < 0 ? q - 0.5 : q + 0.5));
    const double distance = std::fabs(q - n) * static_cast<double>(step);
    if (distance > 4.0 * kNudge + 1e-6 * std::fabs(static_cast<double>(v))) return;
  }
  const float centre = origin + static_cast<float>(zbuf_round((v - origin) / step)) * step;
  if (std::fabs(v - centre) < kNudge) {
    v = centre + kNudge;
    moved = true;
  }
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const Vector3& a, const Vector3& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// ---- placed triangles ------------------------------------------------------

struct Plane {
  float a;  // z = a x + b y + c
  float b;
  float c;
  float a_step;
  float b_step;
};

// An edge: dx/dy, dx/dy times the step, x at y = 0.
struct EdgeLine {
  float slope;
  float slope_step;
  float x0;
};

// The rows strictly above ylo and at or below yhi between two edges.
struct Span {
  float ylo;
  float yhi;
  EdgeLine left;
  EdgeLine right;
};

// A triangle placed and ready to paint: one or two spans of rows, and the
// least and greatest y of its vertices; the general path also keeps the
// first row above the lowest vertex, which it found when it gathered the
// triangle.
struct Raster {
  Plane plane;
  std::array<Span, 2> spans;
  int count;
  float ymin;
  float ymax;
  std::int64_t first_row;
};

// The raster of a facet of the cutter placed at a point, from the data the
// cutter prepared for it (its vertices already in raster order).
Raster raster_of(const Facet& f, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  Raster r{};
  r.plane = {f.dzdx, f.dzdy, p1.z - f.dzdx * p1.x - f.dzdy * p1.y, f.dzdx_step, f.dzdy_step};
  const auto edge = [](float slope, float slope_step, const Vector3& start) {
    return EdgeLine{slope, slope_step, start.x - slope * start.y};
  };
  switch (f.raster_kind) {
    case 1:  // flat bottom: P1 P3 on the left, P2 P3 on the right
      r.spans[0] = {p2.y, p3.y, edge(f.left1, f.left1_step, p1), edge(f.right1, f.right1_step, p2)};
      r.count = 1;
      break;
    case 2:  // flat top: P1 P2 on the left, P1 P3 on the right
      r.spans[0] = {p1.y, p2.y, edge(f.left1, f.left1_step, p1), edge(f.right1, f.right1_step, p1)};
      r.count = 1;
      break;
    case 3: {  // P2 right of the long side P1 P3
      const EdgeLine left = edge(f.left1, f.left1_step, p1);
      r.spans[0] = {p1.y, p2.y, left, edge(f.right1, f.right1_step, p1)};
      r.spans[1] = {p2.y, p3.y, left, edge(f.right2, f.right2_step, p2)};
      r.count = 2;
      break;
    }
    case 4: {  // P2 left of the long side
      const EdgeLine right = edge(f.right1, f.right1_step, p1);
      r.spans[0] = {p1.y, p2.y, edge(f.left1, f.left1_step, p1), right};
      r.spans[1] = {p2.y, p3.y, edge(f.left2, f.left2_step, p2), right};
      r.count = 2;
      break;
    }
    default: break;
  }
  r.ymin = std::min({p1.y, p2.y, p3.y});
  r.ymax = std::max({p1.y, p2.y, p3.y});
  return r;
}

// The grid as the painter reads it, with the centre of every column and row
// as the scan starts its rows and spans: origin + index * step.
struct GridView {
  float* cells;
  std::int64_t nx;
  std::int64_t ny;
  float x0;
  float y0;
  float step;
  float inverse;
  double wide_inverse;
  const float* column_x;
  const float* row_y;

  // The first index whose centre lies strictly beyond the coordinate, at
  // least 0.
  std::int64_t first_beyond(float coordinate, float origin) const {
    return index_beyond(coordinate - origin, step);
  }
};

// ---- the general path, four triangles at a time ----------------------------
//
// A triangle that is not a facet with its prepared data (an extruded edge,
// or a facet with a nudged vertex) is sorted into raster order and gets its
// plane, raster kind and edges from its vertices, as rasterize_triangle does.
// Every one of these operations is done lane by lane on four triangles at
// once: the same single-precision operations on the same operands give the
// same results, whichever lane they fill, and each lane keeps what its
// triangle's tests select.

using Floats4 = float __attribute__((vector_size(16)));
using Lanes4 = std::int32_t __attribute__((vector_size(16)));

Floats4 splat(float v) { return Floats4{v, v, v, v}; }

// The four floats from `at` on.
Floats4 load4(const float* at) {
  Floats4 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The sign bits of lanes that hold comparisons (all ones where true, zeros
// elsewhere), lane l in bit l.
int truth_bits(Lanes4 lanes) {
#if defined(__SSE__)
  Floats4 v;
  std::memcpy(&v, &lanes, sizeof v);
  return __builtin_ia32_movmskps(v);
#else
  return (lanes[0] & 1) | (lanes[1] & 2) | (lanes[2] & 4) | (lanes[3] & 8);
#endif
}

bool any(Lanes4 lanes) { return truth_bits(lanes) != 0; }
bool all(Lanes4 lanes) { return truth_bits(lanes) == 0xf; }

Floats4 magnitude(Floats4 v) {
  Lanes4 bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= 0x7fffffff;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The correctly rounded square root of each lane, as std::sqrt gives it.
Floats4 root(Floats4 v) {
#if defined(__SSE__)
  return __builtin_ia32_sqrtps(v);
#else
  for (int l = 0; l < 4; ++l) v[l] = std::sqrt(v[l]);
  return v;
#endif
}

struct Points4 {
  Floats4 x, y, z;
};

// The vertices exchanged where out_of_raster_order(first, second) holds.
[[gnu::always_inline]] inline void order_pair(Points4& first, Points4& second) {
  const Floats4 dx = second.x - first.x;
  const Floats4 dy = second.y - first.y;
  const Lanes4 swap = (dy < -kSameRasterY) | ((magnitude(dy) <= kSameRasterY) & (dx < 0.0f));
  const Points4 a = first;
  first = {swap ? second.x : a.x, swap ? second.y : a.y, swap ? second.z : a.z};
  second = {swap ? a.x : second.x, swap ? a.y : second.y, swap ? a.z : second.z};
}

struct Edges4 {
  Floats4 slope, slope_step, x0;
};

Edges4 edges4(const Points4& from, const Points4& to, float step) {
  const Floats4 slope = (to.x - from.x) / (to.y - from.y);
  return {slope, slope * step, from.x - slope * from.y};
}

Edges4 choose(Lanes4 which, const Edges4& a, const Edges4& b) {
  return {which ? a.slope : b.slope, which ? a.slope_step : b.slope_step, which ? a.x0 : b.x0};
}

struct Spans4 {
  Floats4 ylo, yhi;
  Edges4 left, right;

  Span span(int l) const {
    return {ylo[l],
            yhi[l],
            {left.slope[l], left.slope_step[l], left.x0[l]},
            {right.slope[l], right.slope_step[l], right.x0[l]}};
  }
};

// True when the edges of all four triangles have no rise and finite x and
// y: then the normal is (0, 0, nz) up to the signs of its zeros.
bool all_level(const Points4& e12, const Points4& e13) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  const Lanes4 level = (e12.z == 0.0f) & (e13.z == 0.0f) & (magnitude(e12.x) <= kLargest) &
                       (magnitude(e12.y) <= kLargest) & (magnitude(e13.x) <= kLargest) &
                       (magnitude(e13.y) <= kLargest);
  return (level[0] & level[1] & level[2] & level[3]) != 0;
}

Lanes4 sign_bits(Floats4 v) {
  Lanes4 bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits & std::numeric_limits<std::int32_t>::min();
}

// The tests and slopes of the general path for a normal (±0, ±0, nz) whose
// squared length is nz squared: the length is its root, so the normal's z
// over the length is nz's sign times about 1 wherever the length is finite
// and the least length passed, and each slope, -(±0 / length) / (nz /
// length), is a zero whose sign is that of the negated zero times nz's. Only
// lengths near the least need the root to be compared.
void level_plane(Floats4 nx, Floats4 ny, Floats4 nz, Floats4 squared, Lanes4& paints, Floats4& dzdx,
                 Floats4& dzdy) {
  constexpr float kLeast = kMinNormalLength * kMinNormalLength;
  const Lanes4 unsure = (squared >= 0.25f * kLeast) & (squared <= 4.0f * kLeast);
  const Lanes4 finite = squared <= std::numeric_limits<float>::max();
  paints = squared > 4.0f * kLeast;
  if (unsure[0] | unsure[1] | unsure[2] | unsure[3])
    paints |= unsure & (root(squared) >= kMinNormalLength);
  paints &= finite;
  constexpr std::int32_t kSign = std::numeric_limits<std::int32_t>::min();
  const Lanes4 zsign = sign_bits(nz);
  const Lanes4 xbits = (sign_bits(nx) ^ kSign) ^ zsign;
  const Lanes4 ybits = (sign_bits(ny) ^ kSign) ^ zsign;
  std::memcpy(&dzdx, &xbits, sizeof dzdx);
  std::memcpy(&dzdy, &ybits, sizeof dzdy);
}

// Triangles of the general path gathered for one motion.
class GeneralBatch {
 public:
  void clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }

  // A triangle and the first row above its lowest vertex.
  [[gnu::always_inline]] void add(const Vector3& a, const Vector3& b, const Vector3& c,
                                  std::int64_t first_row) {
    if (coordinates_[0].size() < count_ + 4) {
      for (auto& v : coordinates_) v.resize(2 * count_ + 64);
      first_rows_.resize(2 * count_ + 64);
    }
    first_rows_[count_] = first_row;
    const std::array<float, 9> values = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      ((coordinates_[k][count_] = values[k]), ...);
    }
    (std::make_index_sequence<9>());
    ++count_;
  }

  // The rasters of the triangles gathered that paint, into the first of
  // `rasters` (which only grows); returns their number.
  std::size_t set_up(const GridView& g, std::vector<Raster>& rasters) {
    // Padding lanes hold degenerate triangles, which paint nothing.
    for (std::size_t k = count_; k % 4 != 0; ++k) {
      for (auto& v : coordinates_) v[k] = 0.0f;
    }
    if (rasters.size() < count_ + 4) rasters.resize(2 * count_ + 4);
    std::size_t made = 0;
    for (std::size_t first = 0; first < count_; first += 4)
      set_up_four(g, first, rasters.data(), made);
    return made;
  }

 private:
  Floats4 load(std::size_t coordinate, std::size_t first) const {
    return load4(coordinates_[coordinate].data() + first);
  }

  void set_up_four(const GridView& g, std::size_t first, Raster* rasters, std::size_t& made) const {
    const float step = g.step;
    Points4 p1{load(0, first), load(1, first), load(2, first)};
    Points4 p2{load(3, first), load(4, first), load(5, first)};
    Points4 p3{load(6, first), load(7, first), load(8, first)};
    const Floats4 ymin = p1.y < p2.y ? (p1.y < p3.y ? p1.y : p3.y) : (p2.y < p3.y ? p2.y : p3.y);
    const Floats4 ymax = p1.y > p2.y ? (p1.y > p3.y ? p1.y : p3.y) : (p2.y > p3.y ? p2.y : p3.y);
    order_pair(p1, p2);
    order_pair(p1, p3);
    order_pair(p2, p3);
    // The normal (P2 - P1) x (P3 - P1) and its length.
    const Points4 e12{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const Points4 e13{p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
    const Floats4 e23y = p3.y - p2.y;
    const Floats4 nx = e12.y * e13.z - e13.y * e12.z;
    const Floats4 ny = e12.z * e13.x - e13.z * e12.x;
    const Floats4 nz = e12.x * e13.y - e12.y * e13.x;
    const Floats4 squared = nx * nx + ny * ny + nz * nz;
    Lanes4 paints;
    Floats4 dzdx;
    Floats4 dzdy;
    if (all_level(e12, e13)) {
      level_plane(nx, ny, nz, squared, paints, dzdx, dzdy);
    } else {
      const Floats4 len = root(squared);
      const Floats4 unit_x = nx / len;
      const Floats4 unit_y = ny / len;
      const Floats4 unit_z = nz / len;
      paints = (len >= kMinNormalLength) & (magnitude(unit_z) >= kVerticalNz);
      dzdx = -unit_x / unit_z;
      dzdy = -unit_y / unit_z;
    }
    // Raster kind as classify_by_differences(y1 - y2, y2 - y3, nz).
    const Lanes4 flat_low = magnitude(e12.y) <= kSameRasterY;
    const Lanes4 flat_high = magnitude(e23y) <= kSameRasterY;
    const Lanes4 kind_if_flat_low = flat_high ? Lanes4{0, 0, 0, 0} : Lanes4{1, 1, 1, 1};
    // The normal's z over its length has nz's sign where the length is a
    // positive number, as it is wherever the triangle paints.
    const Lanes4 kind_else =
        flat_high ? Lanes4{2, 2, 2, 2} : (nz > 0.0f ? Lanes4{3, 3, 3, 3} : Lanes4{4, 4, 4, 4});
    const Lanes4 kind = paints ? (flat_low ? kind_if_flat_low : kind_else) : Lanes4{0, 0, 0, 0};
    const Edges4 e13_line = edges4(p1, p3, step);
    const Edges4 e12_line = edges4(p1, p2, step);
    const Edges4 e23_line = edges4(p2, p3, step);
    const Floats4 c = p1.z - dzdx * p1.x - dzdy * p1.y;
    const Floats4 dzdx_step = dzdx * step;
    const Floats4 dzdy_step = dzdy * step;
    // The spans of each kind: the lower (or only) one and the upper one.
    const Lanes4 kind1 = kind == 1;
    const Lanes4 kind3 = kind == 3;
    const Spans4 lower{kind1 ? p2.y : p1.y, kind1 ? p3.y : p2.y,
                       choose(kind1 | kind3, e13_line, e12_line),
                       choose(kind1, e23_line, choose(kind3, e12_line, e13_line))};
    const Spans4 upper{p2.y, p3.y, choose(kind3, e13_line, e23_line),
                       choose(kind3, e23_line, e13_line)};
    const Lanes4 keep_lower = kind != 0;
    const Lanes4 keep_upper = kind >= 3;
    // Every lane is written; the next raster goes past those that paint
    // (padding lanes, degenerate, do not).
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
      Raster& r = rasters[made];
      r.plane = {dzdx[l], dzdy[l], c[l], dzdx_step[l], dzdy_step[l]};
      r.spans = {lower.span(l), upper.span(l)};
      r.count = keep_upper[l] ? 2 : 1;
      r.ymin = ymin[l];
      r.ymax = ymax[l];
      r.first_row = first_rows_[first + l];
      made += keep_lower[l] != 0;
    }
  }

  std::array<std::vector<float>, 9> coordinates_;
  std::vector<std::int64_t> first_rows_;
  std::size_t count_ = 0;
};

// ---- painting --------------------------------------------------------------

// Paints one row as the scan does: from column i on, the cells whose
// centres, stepped from that of column i by a running sum, lie at or left of
// right_x, each lowered to the running height z, z + dz, ... where higher.
void paint_row(const GridView& g, float* row, std::int64_t i, float right_x, float z, float dz) {
  std::int64_t n = i;
  for (float x = g.column_x[i]; n < g.nx && x <= right_x; ++n, x += g.step) {
    row[n] = std::min(row[n], z);
    z += dz;
  }
}

// Paints the cells whose centres lie strictly above ylo and strictly right
// of the left edge, at or below yhi and at or left of the right edge; the
// edges, the rows' plane height and the centres advance by addition. Each
// row's first column is found before the row above it is painted, so that
// the next row does not wait for it once the paint's loop ends (the one
// past the span's last row is found for nothing).
void paint_span(const GridView& g, const Plane& p, const Span& s, std::int64_t first_row) {
  std::int64_t j = first_row;
  if (j >= g.ny) return;
  float y = g.row_y[j];
  float left_x = s.left.x0 + s.left.slope * y;
  float right_x = s.right.x0 + s.right.slope * y;
  float row_z = p.b * y + p.c;
  float* row = g.cells + j * g.nx;
  std::int64_t i = g.first_beyond(left_x, g.x0);
  for (; y <= s.yhi && j < g.ny; ++j, row += g.nx) {
    left_x += s.left.slope_step;
    const std::int64_t next = g.first_beyond(left_x, g.x0);
    if (i < g.nx) paint_row(g, row, i, right_x, p.a * g.column_x[i] + row_z, p.a_step);
    i = next;
    right_x += s.right.slope_step;
    row_z += p.b_step;
    y += g.step;
  }
}

// ---- level triangles over cells no higher ----------------------------------
//
// A level triangle (its three heights one value) paints exactly that height
// into every cell it covers, so it changes no cell when none of the cells
// it may cover lies higher; reading those cells costs less than setting the
// triangle up and painting it, where it covers enough of them.

constexpr float kCellsWorthTesting = 64.0f;

// The cells of a box, along one axis (first > last when none).
struct IndexRange {
  std::int64_t first;
  std::int64_t last;
};

// True when no cell of the box lies higher than z (a NaN cell, which no
// height lowers, counts as lower), four cells at a time.
[[gnu::always_inline]] inline bool none_above(const GridView& g, const IndexRange& columns,
                                              const IndexRange& rows, float z) {
  const std::int64_t n = columns.last - columns.first + 1;
  const Floats4 level = splat(z);
  const auto above = [&](const float* at) { return level < load4(at); };
  if (n < 4 && columns.first + 4 <= g.nx) {
    // The first four cells of each row, those past the box masked off.
    Lanes4 higher{};
    for (std::int64_t j = rows.first; j <= rows.last; ++j)
      higher |= above(g.cells + j * g.nx + columns.first);
    return !any(higher & (Lanes4{0, 1, 2, 3} < static_cast<std::int32_t>(n)));
  }
  for (std::int64_t j = rows.first; j <= rows.last; ++j) {
    const float* cells = g.cells + j * g.nx + columns.first;
    if (n < 4) {
      for (std::int64_t k = 0; k < n; ++k) {
        if (z < cells[k]) return false;
      }
      continue;
    }
    Lanes4 higher = above(cells + n - 4);
    for (std::int64_t k = 0; k + 4 < n; k += 4) higher |= above(cells + k);
    if (any(higher)) return false;
  }
  return true;
}

// Lane by lane as std::min(a, b) and std::max(a, b).
Floats4 least(Floats4 a, Floats4 b) { return b < a ? b : a; }
Floats4 most(Floats4 a, Floats4 b) { return a < b ? b : a; }

// What the reach of the painting of four level triangles or quadrilaterals
// depends on, lane by lane: the box of their corners and the least rise of
// their sides (a side with no rise counts as the box's height, being no
// side of a span); `finite` where every corner is.
struct Outlines4 {
  Floats4 xmin, xmax, ymin, ymax;
  Floats4 least_rise;
  Lanes4 finite;
};

// The rise of a side from y = a to y = b, or the height where it has none.
Floats4 rise_or(Floats4 a, Floats4 b, Floats4 height) {
  const Floats4 r = magnitude(b - a);
  return r > 0.0f ? r : height;
}

Lanes4 finite(Floats4 v) { return magnitude(v) <= std::numeric_limits<float>::max(); }

Outlines4 triangle_outlines(const Points4& v0, const Points4& v1, const Points4& v2) {
  Outlines4 o;
  o.finite = finite(v0.x + v1.x + v2.x + v0.y + v1.y + v2.y);
  o.xmin = least(least(v0.x, v1.x), v2.x);
  o.xmax = most(most(v0.x, v1.x), v2.x);
  o.ymin = least(least(v0.y, v1.y), v2.y);
  o.ymax = most(most(v0.y, v1.y), v2.y);
  const Floats4 height = o.ymax - o.ymin;
  o.least_rise = least(least(rise_or(v0.y, v1.y, height), rise_or(v1.y, v2.y, height)),
                       rise_or(v2.y, v0.y, height));
  return o;
}

// The outlines of the quadrilaterals a b c d cut along a c into the
// triangles a b c and a c d: the box holds both triangles' boxes, its
// height is at least theirs and the least rise, over all five sides, at
// most theirs, so that the reach found from it bounds both triangles'.
Outlines4 quad_outlines(const Points4& a, const Points4& b, const Points4& c, const Points4& d) {
  Outlines4 o;
  o.finite = finite(a.x + b.x + c.x + d.x + a.y + b.y + c.y + d.y);
  o.xmin = least(least(a.x, b.x), least(c.x, d.x));
  o.xmax = most(most(a.x, b.x), most(c.x, d.x));
  o.ymin = least(least(a.y, b.y), least(c.y, d.y));
  o.ymax = most(most(a.y, b.y), most(c.y, d.y));
  const Floats4 height = o.ymax - o.ymin;
  o.least_rise = least(least(least(rise_or(a.y, b.y, height), rise_or(b.y, c.y, height)),
                             least(rise_or(c.y, d.y, height), rise_or(d.y, a.y, height))),
                       rise_or(a.y, c.y, height));
  return o;
}

// Lane by lane, the least cell index at or above the quotient q (`up`), or
// the greatest at or below it: -1 where q is not above -1 (also for NaN),
// the count where q is not below it (a count below 2^24, so that it and
// every index are exact in single precision).
[[gnu::always_inline]] inline Lanes4 index_at(Floats4 q, float limit, std::int32_t count, bool up) {
  const Lanes4 above = q > -1.0f;
  const Lanes4 below = q < limit;
  const Floats4 inside = (above & below) ? q : splat(0.0f);
  Lanes4 t = __builtin_convertvector(inside, Lanes4);  // toward zero
  const Floats4 back = __builtin_convertvector(t, Floats4);
  t = up ? t - (back < inside) : t + (back > inside);  // true lanes are -1
  return above ? (below ? t : Lanes4{} + count) : Lanes4{-1, -1, -1, -1};
}

// The cells whose centres lie within [low, high] along one axis (origin,
// inverse step, count of cells below 2^24), clamped to the grid (first >
// last when none); the quotients widened by more than their rounding.
[[gnu::always_inline]] inline void centres_within(Floats4 low, Floats4 high, float origin,
                                                  float inverse, std::int32_t count, Lanes4& first,
                                                  Lanes4& last) {
  const float limit = static_cast<float>(count);
  const Floats4 from = (low - origin) * inverse;
  const Floats4 to = (high - origin) * inverse;
  first = index_at(from - (magnitude(from) + 1.0f) * 0x1p-21f, limit, count, true);
  last = index_at(to + (magnitude(to) + 1.0f) * 0x1p-21f, limit, count, false);
  first = first < 0 ? Lanes4{} : first;
  last = last > count - 1 ? Lanes4{} + (count - 1) : last;
}

// The boxes of cells four level figures may paint.
struct Boxes4 {
  Lanes4 reached;  // where the box below is found
  Lanes4 first_column, last_column, first_row, last_row;
};

// The boxes of cells level triangles of the outlines may paint: those whose
// centres lie within the box of their corners widened by what the rounding
// of their set-up (from these corners, or from slopes within rounding of
// theirs) and of the scan's running sums can move an edge or a centre
// (eight times the rounding unit on every term of a first-order bound,
// which grows with the box and falls with the least rise). Not reached
// where that reach is more than a quarter of a cell, a corner is not
// finite, or the grid has 2^24 columns or rows or more.
Boxes4 cells_reached(const GridView& g, const Outlines4& o) {
  constexpr std::int64_t kMostCells = std::int64_t{1} << 24;
  Boxes4 b{};
  if (g.nx >= kMostCells || g.ny >= kMostCells) return b;
  const Floats4 run = o.xmax - o.xmin;
  const Floats4 height = o.ymax - o.ymin;
  const Floats4 slope = height > 0.0f ? run / o.least_rise : splat(0.0f);
  const float step = g.step;
  const Floats4 row_count = height * g.inverse + 2.0f;
  const Floats4 column_count = run * g.inverse + 2.0f;
  const Floats4 mx = most(magnitude(o.xmin), magnitude(o.xmax)) + std::fabs(g.x0) + step;
  const Floats4 my = most(magnitude(o.ymin), magnitude(o.ymax)) + std::fabs(g.y0) + step;
  constexpr float kUnit = 0x1p-21f;  // eight times the single-precision rounding unit
  const Floats4 reach_y = kUnit * (8.0f + 2.0f * row_count) * my;
  const Floats4 reach_x =
      kUnit * ((16.0f + 2.0f * row_count + 2.0f * column_count + 8.0f * slope) * mx +
               slope * (8.0f * my + 4.0f * height + 2.0f * row_count * step)) +
      slope * reach_y;
  b.reached = o.finite & (reach_x < 0.25f * step) & (reach_y < 0.25f * step);
  const auto count = [](std::int64_t n) { return static_cast<std::int32_t>(n); };
  centres_within(o.xmin - reach_x, o.xmax + reach_x, g.x0, g.inverse, count(g.nx), b.first_column,
                 b.last_column);
  centres_within(o.ymin - reach_y, o.ymax + reach_y, g.y0, g.inverse, count(g.ny), b.first_row,
                 b.last_row);
  return b;
}

// ---- the sweeps' state ----------------------------------------------------

// The lanes of v whose coordinate may lie within the reach of
// nudge_coordinate's own test of a cell centre line, which then decides. The
// common case, a coordinate clearly away from every line, is told in single
// precision: its distance to the nearest line is known within a few units of
// the last place of its offset from the origin.
inline Lanes4 near_centre_lines(Floats4 v, float origin, float step, float inverse) {
  const Floats4 offset = v - origin;
  const Floats4 q = offset * inverse;
  const Lanes4 small = magnitude(q) < 0x1p22f;
  const Floats4 halfway = q < 0.0f ? q - 0.5f : q + 0.5f;
  const Floats4 nearest = __builtin_convertvector(
      __builtin_convertvector(small ? halfway : splat(0.0f), Lanes4), Floats4);
  const Floats4 distance = magnitude(q - nearest) * step;
  const Floats4 reach =
      4.0f * kNudge + 1e-6f * magnitude(v) + 0x1p-20f * (magnitude(offset) + step);
  return ~(small & (distance > reach));
}

// The lanes of v that `near` selects moved as nudge_coordinate moves them,
// and set in `moved` where one moved: four at a time where the quotient by
// the step lies below 2^22 in magnitude (the nearest centre line found by
// the same single-precision operations, its rounding half away from zero
// exact in single precision there), one by one elsewhere.
Floats4 nudge_lanes(Floats4 v, float origin, float step, double inverse, Lanes4 near,
                    Lanes4& moved) {
  const Floats4 q = (v - origin) / step;
  const Lanes4 small = magnitude(q) < 0x1p22f;
  const Floats4 halfway = q < 0.0f ? q - 0.5f : q + 0.5f;
  const Floats4 nearest = __builtin_convertvector(
      __builtin_convertvector(small ? halfway : splat(0.0f), Lanes4), Floats4);
  const Floats4 centre = origin + nearest * step;
  const Lanes4 close = near & small & (magnitude(v - centre) < kNudge);
  moved |= close;
  v = close ? centre + kNudge : v;
  const Lanes4 rest = near & ~small;
  if (any(rest)) {
    for (int l = 0; l < 4; ++l) {
      if (rest[l] == 0) continue;
      bool lane_moved = false;
      float lane = v[l];
      nudge_coordinate(lane, origin, step, inverse, lane_moved);
      v[l] = lane;
      if (lane_moved) moved[l] = -1;
    }
  }
  return v;
}

// For each lane, the first row whose centre lies strictly above y, at
// least row 0, as Painter finds it (at most the largest int, which lies
// beyond every grid, so that it does not depend on the number of rows): the
// single-precision test of index_beyond four at a time, the lanes it cannot
// decide taken one by one. It does not decrease as y grows.
Lanes4 first_rows(const GridView& g, Floats4 y) {
  const Floats4 offset = y - g.y0;
  const Floats4 q = offset * g.inverse;
  const Lanes4 small = magnitude(q) < 0x1p20f;
  const Lanes4 t = __builtin_convertvector(small ? q : splat(0.0f), Lanes4);
  const Lanes4 f = __builtin_convertvector(t, Floats4) > q ? t - 1 : t;
  const Floats4 fraction = q - __builtin_convertvector(f, Floats4);
  const Floats4 margin = magnitude(q) * 0x1p-21f + 0x1p-22f;
  const Lanes4 sure = small & (fraction > margin) & (fraction < 1.0f - margin);
  Lanes4 row = f + 1;
  row = row < 0 ? Lanes4{0, 0, 0, 0} : row;
  if (all(sure)) return row;
  for (int l = 0; l < 4; ++l) {
    if (sure[l] == 0) {
      const std::int64_t j = index_beyond_wide(offset[l], g.step, g.wide_inverse);
      row[l] = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(j, 0, std::numeric_limits<std::int32_t>::max()));
    }
  }
  return row;
}

// The cutter's carving vertices placed at one point of a motion and nudged
// off the cell centre lines, each once for all the triangles that share it,
// four at a time; kept with what they were placed for, so that a motion
// starting where the last one ended finds its start placed.
class Placement {
 public:
  bool holds(const GridView& g, const Cutter& cutter, const Vector3& point) const {
    return serial_ == cutter.carving.serial && same_bits(point_, point) && same_bits(x0_, g.x0) &&
           same_bits(y0_, g.y0) && same_bits(step_, g.step);
  }

  // Makes this the placement of the cutter at the point, with none of its
  // vertices placed yet unless it was so already; ensure() places them.
  void aim(const GridView& g, const Cutter& cutter, const Vector3& point) {
    if (holds(g, cutter, point)) return;
    columns_ = &cutter.carving;
    first_ = cutter.first_carving_vertex;
    const std::size_t count = columns_->x.size();
    x_.resize(count);
    y_.resize(count);
    z_.resize(count);
    moved_.resize(count);
    rows_.resize(count);
    placed_.assign(count / 4, 0);
    serial_ = columns_->serial;
    point_ = point;
    x0_ = g.x0;
    y0_ = g.y0;
    step_ = g.step;
  }

  // Every vertex placed.
  void place(const GridView& g, const Cutter& cutter, const Vector3& point) {
    aim(g, cutter, point);
    for (std::size_t group = 0; group < placed_.size(); ++group) ensure_group(g, group);
  }

  // Vertex v placed (with the three others of its group of four).
  void ensure(const GridView& g, int v) {
    ensure_group(g, static_cast<std::size_t>(v - first_) / 4);
  }

  Vector3 operator[](int v) const {
    const auto k = static_cast<std::size_t>(v - first_);
    return {x_[k], y_[k], z_[k]};
  }
  // Vertices v[0] to v[3], lane by lane.
  Points4 gather(const std::array<int, 4>& v) const {
    const auto column = [&](const std::vector<float>& c) {
      const auto at = [&](int l) { return c[static_cast<std::size_t>(v[l] - first_)]; };
      return Floats4{at(0), at(1), at(2), at(3)};
    };
    return {column(x_), column(y_), column(z_)};
  }
  bool moved(int v) const { return moved_[static_cast<std::size_t>(v - first_)] != 0; }
  // The first row strictly above the vertex, as Painter finds it (at most
  // the largest int).
  std::int64_t row(int v) const { return rows_[static_cast<std::size_t>(v - first_)]; }

 private:
  void ensure_group(const GridView& g, std::size_t group) {
    if (placed_[group] != 0) return;
    placed_[group] = 1;
    const std::size_t k = 4 * group;
    const Floats4 x = load4(columns_->x.data() + k) + point_.x;
    const Floats4 y = load4(columns_->y.data() + k) + point_.y;
    const Floats4 z = load4(columns_->z.data() + k) + point_.z;
    std::memcpy(x_.data() + k, &x, sizeof x);
    std::memcpy(y_.data() + k, &y, sizeof y);
    std::memcpy(z_.data() + k, &z, sizeof z);
    const Lanes4 near_x = near_centre_lines(x, g.x0, g.step, g.inverse);
    const Lanes4 near_y = near_centre_lines(y, g.y0, g.step, g.inverse);
    std::memset(moved_.data() + k, 0, 4 * sizeof moved_[0]);
    Floats4 placed_y = y;
    if (any(near_x | near_y)) {
      Lanes4 moved{};
      const Floats4 placed_x = nudge_lanes(x, g.x0, g.step, g.wide_inverse, near_x, moved);
      placed_y = nudge_lanes(y, g.y0, g.step, g.wide_inverse, near_y, moved);
      std::memcpy(x_.data() + k, &placed_x, sizeof placed_x);
      std::memcpy(y_.data() + k, &placed_y, sizeof placed_y);
      for (std::size_t l = 0; l < 4; ++l) moved_[k + l] = moved[l] != 0;
    }
    const Lanes4 rows = first_rows(g, placed_y);
    std::memcpy(rows_.data() + k, &rows, sizeof rows);
  }

  const CarvingColumns* columns_ = nullptr;  // of the cutter aimed at, while it is
  int first_ = 0;
  std::vector<float> x_, y_, z_;
  std::vector<std::uint8_t> moved_;
  std::vector<std::int32_t> rows_;
  std::vector<std::uint8_t> placed_;  // per group of four vertices
  std::uint64_t serial_ = 0;          // no preparation has 0
  Vector3 point_;
  float x0_ = 0.0f;
  float y0_ = 0.0f;
  float step_ = 0.0f;
};

// What the sweeps keep between calls: the cell centres of the grid with the
// geometry they were made for, the cutter's vertices placed at the two ends
// of the current motion, the facing tests, the silhouette, and the general
// triangles gathered and their rasters.
struct SweepState {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float step = 0.0f;
  std::vector<float> column_x;
  std::vector<float> row_y;
  Placement at_start;
  Placement at_end;
  std::vector<std::int32_t> faces;
  std::vector<Edge> silhouette;
  // What the silhouette was found for by a segment sweep (no preparation has
  // serial 0, which a polyline's silhouette leaves): the cutter, the motion
  // and the flags of the facets that do not carve but share a carving edge,
  // as `boundary` lists them for the cutter of `boundary_serial`.
  std::uint64_t segment_silhouette_serial = 0;
  Vector3 segment_silhouette_motion;
  std::vector<std::int32_t> boundary_flags;
  std::uint64_t boundary_serial = 0;
  std::vector<int> boundary;
  std::vector<int> silhouette_groups;  // of a polyline: a vertex of each group it uses
  std::vector<std::uint8_t> groups_seen;
  GeneralBatch general;
  std::vector<Raster> rasters;
  // Which carving facets are level and worth testing, for the preparation
  // and the step they were found for.
  std::uint64_t worth_serial = 0;
  float worth_step = 0.0f;
  std::vector<std::uint8_t> worth;
  float edge_extent = 0.0f;  // the largest |x| or |y| extent of a carving edge
  Vector3 last_motion;       // of the last segment swept
};

SweepState& state() {
  static SweepState s;
  return s;
}

void fill_centres(std::vector<float>& centres, float origin, float step, std::int32_t count) {
  centres.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t k = 0; k < centres.size(); ++k)
    centres[k] = origin + static_cast<float>(k) * step;
}

GridView grid_view() {
  ZBuffer& g = zbuf_grid();
  SweepState& s = state();
  if (!same_bits(s.x0, g.x0) || !same_bits(s.y0, g.y0) || !same_bits(s.step, g.step) ||
      s.column_x.size() != static_cast<std::size_t>(std::max(g.nx, 0)) ||
      s.row_y.size() != static_cast<std::size_t>(std::max(g.ny, 0))) {
    fill_centres(s.column_x, g.x0, g.step, g.nx);
    fill_centres(s.row_y, g.y0, g.step, g.ny);
    s.x0 = g.x0;
    s.y0 = g.y0;
    s.step = g.step;
  }
  return {g.cells.data(),
          g.nx,
          g.ny,
          g.x0,
          g.y0,
          g.step,
          1.0f / g.step,
          1.0 / static_cast<double>(g.step),
          s.column_x.data(),
          s.row_y.data()};
}

// What one sweep call paints with: the grid and the sweeps' state.
class Painter {
 public:
  Painter() : g_(grid_view()), s_(state()) {
    zbuf_cells_changed();
    s_.general.clear();
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  const GridView& grid() const { return g_; }

  // Paints a raster.
  void paint(const Raster& r) {
    if (r.count == 0 || g_.nx <= 0 || g_.ny <= 0) return;
    // The first row above the lowest vertex: no span starts before it.
    const std::int64_t j = first_row(r.ymin);
    if (!has_row(j, r.ymax)) return;  // no row centre between the vertices
    paint_rows(r, j);
  }

  // Paints the raster of a facet from its placed vertices a, b and c (its
  // own order), given the first row above each (as first_row finds it):
  // the least of them is that of the lowest vertex, first_row not
  // decreasing with y, and the spans start at a (the lower or only span of
  // kinds 2 to 4) and at b (the only span of kind 1, the upper of kinds 3
  // and 4).
  void paint_facet(const Raster& r, int kind, std::int64_t row_a, std::int64_t row_b,
                   std::int64_t row_c) {
    if (r.count == 0 || g_.nx <= 0 || g_.ny <= 0) return;
    if (!has_row(std::min({row_a, row_b, row_c}), r.ymax)) return;
    const std::array<std::int64_t, 2> rows = {kind == 1 ? row_b : row_a, row_b};
    for (int k = 0; k < r.count; ++k) paint_span(g_, r.plane, r.spans[k], rows[k]);
  }

  // True when the triangle is level and no cell it may paint lies higher,
  // so that painting it would change nothing.
  bool changes_nothing(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    const float z = v0.z;
    if (!(v1.z == z && v2.z == z)) return false;
    const auto splat3 = [](const Vector3& v) {
      return Points4{splat(v.x), splat(v.y), splat(v.z)};
    };
    return none_above_box(cells_reached(g_, triangle_outlines(splat3(v0), splat3(v1), splat3(v2))),
                          0, z);
  }

  // The same for both triangles a b c and a c d of the quadrilaterals of the
  // first `count` lanes, four at a time: bit l set where that of lane l is
  // level (its four corners at one height) and would change nothing.
  unsigned level_quads_change_nothing(const Points4& a, const Points4& b, const Points4& c,
                                      const Points4& d, int count) const {
    const Lanes4 level = (a.z == b.z) & (a.z == c.z) & (a.z == d.z);
    if (!any(level)) return 0;
    const Boxes4 box = cells_reached(g_, quad_outlines(a, b, c, d));
    unsigned unchanged = 0;
    for (int l = 0; l < count; ++l) {
      if (level[l] != 0 && none_above_box(box, l, a.z[l])) unchanged |= 1u << l;
    }
    return unchanged;
  }

  // True when a box of that width and height holds enough cells for the
  // painting of a triangle in it to cost more than the test of its cells (a
  // guess, which decides nothing but the time).
  bool covers_enough(float width, float height) const {
    return width * height * g_.inverse * g_.inverse >= kCellsWorthTesting;
  }

  // Paints a raster whose first row j above the lowest vertex lies in the
  // grid with its centre at or below the highest.
  void paint_rows(const Raster& r, std::int64_t j) {
    for (int k = 0; k < r.count; ++k) {
      const Span& span = r.spans[k];
      paint_span(g_, r.plane, span, same_bits(span.ylo, r.ymin) ? j : first_row(span.ylo));
    }
  }

  // Gathers a triangle of the general path, painted at the next flush; j is
  // the first row above its lowest vertex (the least of those above each
  // vertex). A triangle worth testing is first tested for changing nothing.
  // One with no row centre between its lowest and highest vertex paints
  // nothing (as paint finds from the same two heights) and is left out.
  void add_general(const Vector3& v0, const Vector3& v1, const Vector3& v2, bool worth_testing,
                   std::int64_t j) {
    if (g_.nx <= 0 || g_.ny <= 0) return;  // no cell to paint
    if (worth_testing && changes_nothing(v0, v1, v2)) return;
    const float ymax = v0.y > v1.y ? (v0.y > v2.y ? v0.y : v2.y) : (v1.y > v2.y ? v1.y : v2.y);
    if (!has_row(j, ymax)) return;
    s_.general.add(v0, v1, v2, j);
  }

  // Sets up and paints the triangles gathered (the rasters made have a
  // kind, and their first rows were found above).
  void flush() {
    if (s_.general.empty()) return;
    const std::size_t count = s_.general.set_up(g_, s_.rasters);
    s_.general.clear();
    for (std::size_t k = 0; k < count; ++k) paint_rows(s_.rasters[k], s_.rasters[k].first_row);
  }

 private:
  // The first row whose centre lies strictly above y (at least row 0):
  // where a span from y starts.
  std::int64_t first_row(float y) const { return g_.first_beyond(y, g_.y0); }

  // True when the box of lane l is reached and none of its cells lies
  // higher than z.
  bool none_above_box(const Boxes4& b, int l, float z) const {
    if (b.reached[l] == 0) return false;
    const IndexRange columns{b.first_column[l], b.last_column[l]};
    const IndexRange rows{b.first_row[l], b.last_row[l]};
    if (columns.first > columns.last || rows.first > rows.last) return true;
    return none_above(g_, columns, rows, z);
  }

  // True when row j lies in the grid with its centre at or below ymax.
  bool has_row(std::int64_t j, float ymax) const { return j < g_.ny && g_.row_y[j] <= ymax; }

  GridView g_;
  SweepState& s_;
};

// Paints facet f of the cutter from its vertices placed at a point: with
// its prepared data, or by the general path when a vertex was nudged.
// A level facet worth testing is first tested for changing nothing.
void paint_placed_facet(Painter& painter, const Facet& f, const Placement& placed,
                        bool worth_testing) {
  const Vector3 a = placed[f.a];
  const Vector3 b = placed[f.b];
  const Vector3 c = placed[f.c];
  const std::int64_t row_a = placed.row(f.a);
  const std::int64_t row_b = placed.row(f.b);
  const std::int64_t row_c = placed.row(f.c);
  if (placed.moved(f.a) || placed.moved(f.b) || placed.moved(f.c)) {
    painter.add_general(a, b, c, worth_testing, std::min({row_a, row_b, row_c}));
  } else if (!(worth_testing && f.dzdx == 0.0f && f.dzdy == 0.0f &&
               painter.changes_nothing(a, b, c))) {
    painter.paint_facet(raster_of(f, a, b, c), f.raster_kind, row_a, row_b, row_c);
  }
}

// For each carving facet of the cutter, whether it is level and worth
// testing for changing nothing (the size of its box does not depend on
// where it is placed but for rounding, which does not matter to a guess);
// also the largest extent of a carving edge, kept in the state.
const std::vector<std::uint8_t>& facets_worth_testing(const Painter& painter, const Cutter& cutter,
                                                      SweepState& s) {
  if (s.worth_serial == cutter.carving.serial && same_bits(s.worth_step, painter.grid().step))
    return s.worth;
  s.worth.clear();
  for (int j = cutter.first_swept; j < cutter.nFacets(); ++j) {
    const Facet& f = cutter.facets[j];
    const Vector3& a = cutter.vertices[f.a];
    const Vector3& b = cutter.vertices[f.b];
    const Vector3& c = cutter.vertices[f.c];
    const bool level = a.z == b.z && a.z == c.z;
    s.worth.push_back(level &&
                      painter.covers_enough(std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x}),
                                            std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y})));
  }
  s.edge_extent = 0.0f;
  for (const Edge& e : cutter.carving.edges) {
    const Vector3& a = cutter.vertices[e.a];
    const Vector3& b = cutter.vertices[e.b];
    s.edge_extent = std::max({s.edge_extent, std::fabs(a.x - b.x), std::fabs(a.y - b.y)});
  }
  s.worth_serial = cutter.carving.serial;
  s.worth_step = painter.grid().step;
  return s.worth;
}

// Whether a quadrilateral that an edge of the cutter sweeps along d may be
// worth testing (see facets_worth_testing, which must have run for the
// cutter): its box is no larger than the largest extent of an edge
// widened by the motion, either way.
bool quads_may_be_worth_testing(const Painter& painter, const SweepState& s, const Vector3& d) {
  return painter.covers_enough(s.edge_extent + std::fabs(d.x), s.edge_extent + std::fabs(d.y));
}

// The edges between a facing and a non-facing facet, one of them carving.
void find_silhouette(const Cutter& cutter, std::vector<Edge>& silhouette) {
  silhouette.clear();
  for (const Edge& e : cutter.carving.edges) {
    if (cutter.facets[e.facet1].facing != cutter.facets[e.facet2].facing) silhouette.push_back(e);
  }
}

// The silhouette of a segment's motion d, the carving facets' flags set for
// it: found again unless it was found last for the same cutter and motion
// and no flag of a facet that does not carve, on a carving edge, changed
// since.
void find_segment_silhouette(const Cutter& cutter, const Vector3& d, SweepState& s) {
  if (s.boundary_serial != cutter.carving.serial) {
    s.boundary.clear();
    for (const Edge& e : cutter.carving.edges) {
      for (const int f : {e.facet1, e.facet2}) {
        if (f < cutter.first_swept) s.boundary.push_back(f);
      }
    }
    s.boundary_serial = cutter.carving.serial;
  }
  const auto flags_held = [&] {
    for (std::size_t k = 0; k < s.boundary.size(); ++k) {
      if (cutter.facets[static_cast<std::size_t>(s.boundary[k])].facing != s.boundary_flags[k])
        return false;
    }
    return true;
  };
  if (s.segment_silhouette_serial == cutter.carving.serial &&
      same_bits(d, s.segment_silhouette_motion) && flags_held())
    return;
  find_silhouette(cutter, s.silhouette);
  s.boundary_flags.clear();
  for (const int f : s.boundary)
    s.boundary_flags.push_back(cutter.facets[static_cast<std::size_t>(f)].facing);
  s.segment_silhouette_serial = cutter.carving.serial;
  s.segment_silhouette_motion = d;
}

// The silhouette of a polyline, and one vertex of each group of four (as
// Placement places them) that holds a vertex of its edges.
void find_polyline_silhouette(const Cutter& cutter, SweepState& s) {
  find_silhouette(cutter, s.silhouette);
  s.segment_silhouette_serial = 0;
  s.silhouette_groups.clear();
  s.groups_seen.assign(cutter.carving.x.size() / 4, 0);
  for (const Edge& e : s.silhouette) {
    for (const int v : {e.a, e.b}) {
      const auto group = static_cast<std::size_t>(v - cutter.first_carving_vertex) / 4;
      if (s.groups_seen[group] != 0) continue;
      s.groups_seen[group] = 1;
      s.silhouette_groups.push_back(v);
    }
  }
}

// Extrudes an edge of the silhouette into the quadrilateral it sweeps from
// start to end: its two triangles, each tested alone where worth it.
void extrude_edge(Painter& painter, const Edge& e, const Placement& start, const Placement& end,
                  bool may_test) {
  const Vector3 a_start = start[e.a];
  const Vector3 b_start = start[e.b];
  const Vector3 a_end = end[e.a];
  const Vector3 b_end = end[e.b];
  const bool level = a_start.z == b_start.z && a_start.z == a_end.z && a_start.z == b_end.z;
  const bool worth_testing =
      may_test && level &&
      painter.covers_enough(std::max({a_start.x, b_start.x, a_end.x, b_end.x}) -
                                std::min({a_start.x, b_start.x, a_end.x, b_end.x}),
                            std::max({a_start.y, b_start.y, a_end.y, b_end.y}) -
                                std::min({a_start.y, b_start.y, a_end.y, b_end.y}));
  const std::int64_t row_a_start = start.row(e.a);
  const std::int64_t row_b_end = end.row(e.b);
  painter.add_general(a_start, b_start, b_end, worth_testing,
                      std::min({row_a_start, start.row(e.b), row_b_end}));
  painter.add_general(a_start, b_end, a_end, worth_testing,
                      std::min({row_a_start, row_b_end, end.row(e.a)}));
}

// Extrudes every edge of the silhouette into the quadrilateral it sweeps
// from start to end, four edges at a time. A level quadrilateral is left
// out when no cell that either of its triangles may paint lies higher,
// which one read of its box tells (most do, where a motion passes over
// stock carved before, and their set-up and painting cost more than the
// read). They are looked for only along a level motion: along another, the
// placed corners of a quadrilateral all but never share a height.
void extrude_silhouette(Painter& painter, const std::vector<Edge>& silhouette,
                        const Placement& start, const Placement& end, bool level_motion,
                        bool may_test) {
  if (!level_motion) {
    for (const Edge& e : silhouette) extrude_edge(painter, e, start, end, may_test);
    return;
  }
  for (std::size_t first = 0; first < silhouette.size(); first += 4) {
    const int count = static_cast<int>(std::min<std::size_t>(4, silhouette.size() - first));
    // Lanes past the last edge repeat it.
    std::array<int, 4> a{}, b{};
    for (int l = 0; l < 4; ++l) {
      const Edge& e = silhouette[first + static_cast<std::size_t>(std::min(l, count - 1))];
      a[l] = e.a;
      b[l] = e.b;
    }
    const unsigned unchanged = painter.level_quads_change_nothing(
        start.gather(a), start.gather(b), end.gather(b), end.gather(a), count);
    for (int l = 0; l < count; ++l) {
      if ((unchanged >> l & 1u) == 0)
        extrude_edge(painter, silhouette[first + static_cast<std::size_t>(l)], start, end,
                     may_test);
    }
  }
}

// Whether each carving facet faces the motion d (normal . d > 0, the dot
// product taken as dot() takes it), four facets at a time: 1 or 0 in
// `faces`, from the first carving facet on.
void face_motion(const Cutter& cutter, const Vector3& d, std::vector<std::int32_t>& faces) {
  const CarvingColumns& c = cutter.carving;
  faces.resize(c.normal_x.size());
  for (std::size_t k = 0; k < c.normal_x.size(); k += 4) {
    const Floats4 nx = load4(c.normal_x.data() + k);
    const Floats4 ny = load4(c.normal_y.data() + k);
    const Floats4 nz = load4(c.normal_z.data() + k);
    const Lanes4 facing = (nx * d.x + ny * d.y + nz * d.z) > 0.0f;
    const Lanes4 one = facing & 1;
    std::memcpy(faces.data() + k, &one, sizeof one);
  }
}

// One segment of a polyline from the placements at its ends, which place
// only the vertices painted (those of the silhouette, and of a facet that
// stops facing the motion; the start holds those of the silhouette as it
// stands); the silhouette is found again only when a facing flag changed.
// A segment whose motion has the bits of the last one's (`same_motion`)
// finds the same facing flags, so it does not test them.
void polyline_segment(Painter& painter, Cutter& cutter, const Vector3& d, bool same_motion,
                      Placement& start, Placement& end, SweepState& s) {
  const GridView& g = painter.grid();
  if (!same_motion) face_motion(cutter, d, s.faces);
  bool changed = false;
  for (int j = same_motion ? cutter.nFacets() : cutter.first_swept; j < cutter.nFacets(); ++j) {
    Facet& f = cutter.facets[j];
    const auto k = static_cast<std::size_t>(j - cutter.first_swept);
    const int facing = s.faces[k];
    if (facing == f.facing) continue;
    changed = true;
    if (facing == 0) {  // its imprint
      for (const int v : {f.a, f.b, f.c}) start.ensure(g, v);
      paint_placed_facet(painter, f, start, s.worth[k] != 0);
    }
    f.facing = facing;
  }
  if (changed) {
    find_polyline_silhouette(cutter, s);
    for (const int v : s.silhouette_groups) start.ensure(g, v);
  }
  for (const int v : s.silhouette_groups) end.ensure(g, v);
  extrude_silhouette(painter, s.silhouette, start, end, d.z == 0.0f,
                     quads_may_be_worth_testing(painter, s, d));
  painter.flush();
}

// Paints the carving facets whose facing flag is 1 (all when `every`).
void stamp_facing(Painter& painter, const Cutter& cutter, const Placement& placed, bool every) {
  const std::vector<std::uint8_t>& worth = facets_worth_testing(painter, cutter, state());
  for (int j = cutter.first_swept; j < cutter.nFacets(); ++j) {
    const Facet& f = cutter.facets[j];
    const auto k = static_cast<std::size_t>(j - cutter.first_swept);
    if (every || f.facing == 1) paint_placed_facet(painter, f, placed, worth[k] != 0);
  }
  painter.flush();
}

// ---- facets over the stock carved before ------------------------------------
//
// Every point a facet paints lies in the convex hull of the cutter's
// vertices, but for what nudging them off the centre lines, placing them and
// the painter's sums move it: so no facet paints a cell lower than the plane
// of a facet that has every vertex on or above it, less those shifts times
// the plane's slope. Where a motion follows one of the same bits from where
// it ended, the facets behind it lie over the stock that motion carved, and
// many of those ahead over the stock of the passes beside; a cell no higher
// than such a bound is left as it is by every facet.
//
// A map of those bounds, and of the facets of one side (behind or ahead)
// that may reach each cell, is made for a motion and a position of the
// point they are placed at within a cell, relative to that point's cell,
// once that motion and position have come back (a raster of passes keeps
// meeting them); one read of the cells against it then tells which of those
// facets need painting: those that may reach a cell above its bound.

constexpr int kCellFractions = 256;  // positions within a cell told apart
constexpr std::size_t kMapsKept = 16;
constexpr std::size_t kPositionsRemembered = 32;
constexpr std::int64_t kMostCells = std::int64_t{1} << 16;  // of a map, for its memory
constexpr int kMostFacetsMapped = 128;
constexpr double kRoundingUnit = 0x1p-24;  // the single-precision rounding unit

using FacetSet = std::array<std::uint64_t, 2>;

// What a map is made for, as bits (those that tell maps apart most often
// first, as they are compared in order).
struct MapKey {
  std::int32_t fraction_x = 0;
  std::int32_t fraction_y = 0;
  std::int32_t facing = 0;  // the side: the facets whose facing flag this is
  std::array<std::uint32_t, 8> bits{};
  std::uint64_t serial = 0;
  bool operator==(const MapKey&) const = default;
};

std::uint32_t bits_of(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct FacetMap {
  MapKey key;
  bool usable = false;
  std::int64_t first_column = 0;  // of the map, relative to the point's cell
  std::int64_t first_row = 0;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  // Per cell, row by row: the height above the point that no facet of the
  // side paints it below (+inf where none reaches it), and those that may,
  // as bits in the order of the cutter's facets.
  std::vector<float> bound;
  std::vector<float> level;  // the least height of a level facet that may reach it
  std::vector<FacetSet> reach;
  // Per row, the first and one past the last column that a facet reaches.
  std::vector<std::int32_t> row_first, row_end;
  double z_factor = 0.0;  // of the rounding of heights, times their magnitude
  double z_extent = 0.0;  // the largest |z| of a facet's vertex or of a bound
  std::uint64_t last_use = 0;
};

// The largest |x| or |y| of a cell centre of the grid, with a step more.
double grid_reach(const GridView& g) {
  const double x1 = g.x0 + static_cast<double>(g.nx) * g.step;
  const double y1 = g.y0 + static_cast<double>(g.ny) * g.step;
  return std::max({std::fabs(static_cast<double>(g.x0)), std::fabs(x1),
                   std::fabs(static_cast<double>(g.y0)), std::fabs(y1)}) +
         g.step;
}

struct PlaneFit {
  double a = 0, b = 0, c = 0;  // z = a x + b y + c
  bool level_enough = false;   // not vertical
};

PlaneFit plane_through(const Vector3& p, const Vector3& q, const Vector3& r) {
  const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
  const double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  PlaneFit f;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0.0) || std::fabs(nz) < 1e-3 * length) return f;
  f.a = -nx / nz;
  f.b = -ny / nz;
  f.c = p.z - f.a * p.x - f.b * p.y;
  f.level_enough = true;
  return f;
}

// True when (x, y) lies within `pad` of the triangle p q r, in the xy plane.
bool near_triangle(double x, double y, const Vector3& p, const Vector3& q, const Vector3& r,
                   double pad) {
  const auto side = [&](const Vector3& a, const Vector3& b) {
    return (double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x);
  };
  const double s1 = side(p, q), s2 = side(q, r), s3 = side(r, p);
  if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
  const auto near_segment = [&](const Vector3& a, const Vector3& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0.0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    const double ex = x - (a.x + t * dx), ey = y - (a.y + t * dy);
    return ex * ex + ey * ey <= pad * pad;
  };
  return near_segment(p, q) || near_segment(q, r) || near_segment(r, p);
}

void build_map(FacetMap& map, const Cutter& cutter, const std::vector<std::int32_t>& faces,
               const GridView& g, double fx, double fy) {
  map.usable = false;
  std::vector<int> facets;  // of the side
  for (int j = cutter.first_swept; j < cutter.nFacets(); ++j) {
    if (faces[static_cast<std::size_t>(j - cutter.first_swept)] == map.key.facing)
      facets.push_back(j);
  }
  if (facets.empty() || facets.size() > kMostFacetsMapped) return;
  double extent = 0.0, z_extent = 0.0;
  for (const Vector3& v : cutter.vertices)
    extent = std::max({extent, std::fabs(double(v.x)), std::fabs(double(v.y))});
  const double step = g.step;
  // The largest coordinate the painter meets, the point lying within the
  // grid's reach.
  const double reach = grid_reach(g) + extent;
  // How far nudging, placing, the centres' rounding and the position within
  // the cell move a vertex or a cell along an axis.
  const double shift = 0.002 + step / (2.0 * kCellFractions) + 4.0 * kRoundingUnit * reach;
  struct Mapped {
    PlaneFit plane;
    bool level = false;           // paints its vertices' height exactly
    double slope = 0.0;           // |a| + |b| of the plane
    double loss = 0.0;            // how far below its plane its painting may put a cell
    double violation = 0.0;       // how far a vertex lies below the plane
    bool bounds = false;          // its plane bounds the hull from below
    std::int64_t i0, i1, j0, j1;  // the box of cells it may reach, relative
  };
  std::vector<Mapped> mapped;
  double most_rows = 0.0;
  for (const int j : facets) {
    const Facet& f = cutter.facets[j];
    const Vector3& p = cutter.vertices[f.a];
    const Vector3& q = cutter.vertices[f.b];
    const Vector3& r = cutter.vertices[f.c];
    most_rows = std::max(most_rows,
                         (std::max({p.y, q.y, r.y}) - std::min({p.y, q.y, r.y})) / step +
                             (std::max({p.x, q.x, r.x}) - std::min({p.x, q.x, r.x})) / step + 8.0);
    for (const Vector3* v : {&p, &q, &r}) z_extent = std::max(z_extent, std::fabs(double(v->z)));
  }
  // How far across an edge of its nudged outline the painter's running
  // sums may put a cell.
  const double across = 3.0 * kRoundingUnit * (8.0 * reach + most_rows * (reach + step));
  const double pad = across + 2.0 * shift;
  if (pad > 0.25 * step) return;
  for (const int j : facets) {
    const Facet& f = cutter.facets[j];
    const Vector3& p = cutter.vertices[f.a];
    const Vector3& q = cutter.vertices[f.b];
    const Vector3& r = cutter.vertices[f.c];
    Mapped b;
    b.level = p.z == q.z && p.z == r.z && f.dzdx == 0.0f && f.dzdy == 0.0f;
    b.plane = plane_through(p, q, r);
    if (!b.level) {
      // The least altitude of its outline bounds how much nudging can
      // steepen it.
      const double area2 = std::fabs((double(q.x) - p.x) * (double(r.y) - p.y) -
                                     (double(q.y) - p.y) * (double(r.x) - p.x));
      const double longest =
          std::max({std::hypot(q.x - p.x, q.y - p.y), std::hypot(r.x - p.x, r.y - p.y),
                    std::hypot(r.x - q.x, r.y - q.y)});
      const double altitude = longest > 0.0 ? area2 / longest : 0.0;
      if (!(altitude > 16.0 * shift) || !b.plane.level_enough) return;  // a sliver, or upright
      b.slope = std::fabs(b.plane.a) + std::fabs(b.plane.b);
      const double nudged_slope = 1.5 * b.slope * (1.0 + 8.0 * shift / (altitude - 8.0 * shift));
      const double rows_and_columns = (std::max({p.x, q.x, r.x}) - std::min({p.x, q.x, r.x}) +
                                       std::max({p.y, q.y, r.y}) - std::min({p.y, q.y, r.y})) /
                                          step +
                                      8.0;
      b.loss = nudged_slope * across +
               3.0 * kRoundingUnit * nudged_slope * reach * (8.0 + rows_and_columns);
    }
    if (b.plane.level_enough) {
      for (const Vector3& v : cutter.vertices)
        b.violation = std::max(b.violation, b.plane.a * v.x + b.plane.b * v.y + b.plane.c - v.z);
      b.bounds = b.violation <= 1e-6 * (1.0 + z_extent);
    }
    const auto lowest_index = [&](double v, double fraction) {
      return static_cast<std::int64_t>(std::floor((v - pad) / step + fraction));
    };
    const auto highest_index = [&](double v, double fraction) {
      return static_cast<std::int64_t>(std::ceil((v + pad) / step + fraction));
    };
    b.i0 = lowest_index(std::min({p.x, q.x, r.x}), fx);
    b.i1 = highest_index(std::max({p.x, q.x, r.x}), fx);
    b.j0 = lowest_index(std::min({p.y, q.y, r.y}), fy);
    b.j1 = highest_index(std::max({p.y, q.y, r.y}), fy);
    mapped.push_back(b);
  }
  std::int64_t i0 = mapped[0].i0, i1 = mapped[0].i1, j0 = mapped[0].j0, j1 = mapped[0].j1;
  for (const Mapped& b : mapped) {
    i0 = std::min(i0, b.i0);
    i1 = std::max(i1, b.i1);
    j0 = std::min(j0, b.j0);
    j1 = std::max(j1, b.j1);
  }
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMostCells) return;
  map.first_column = i0;
  map.first_row = j0;
  map.columns = i1 - i0 + 1;
  map.rows = j1 - j0 + 1;
  const auto cells = static_cast<std::size_t>(map.columns * map.rows);
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  map.bound.assign(cells, std::numeric_limits<float>::infinity());
  map.level.assign(cells, std::numeric_limits<float>::infinity());
  map.reach.assign(cells, FacetSet{});
  std::vector<double> loss(cells, -kInfinity);
  std::vector<double> best(cells, -kInfinity);
  for (std::size_t k = 0; k < mapped.size(); ++k) {
    const Mapped& b = mapped[k];
    const Facet& f = cutter.facets[facets[k]];
    const Vector3& p = cutter.vertices[f.a];
    const Vector3& q = cutter.vertices[f.b];
    const Vector3& r = cutter.vertices[f.c];
    for (std::int64_t dj = b.j0; dj <= b.j1; ++dj) {
      for (std::int64_t di = b.i0; di <= b.i1; ++di) {
        const auto cell = static_cast<std::size_t>((dj - j0) * map.columns + (di - i0));
        const double x = (static_cast<double>(di) - fx) * step;
        const double y = (static_cast<double>(dj) - fy) * step;
        if (b.bounds)
          best[cell] = std::max(best[cell], b.plane.a * x + b.plane.b * y + b.plane.c -
                                                b.slope * (shift + pad) - b.violation);
        if (!near_triangle(x, y, p, q, r, pad)) continue;
        map.reach[cell][k / 64] |= std::uint64_t{1} << (k % 64);
        if (b.level) {
          map.level[cell] = std::min(map.level[cell], p.z);
        } else {
          loss[cell] = std::max(loss[cell], b.loss);
        }
      }
    }
  }
  map.row_first.assign(static_cast<std::size_t>(map.rows), 0);
  map.row_end.assign(static_cast<std::size_t>(map.rows), 0);
  for (std::int64_t r = 0; r < map.rows; ++r) {
    std::int64_t first = map.columns, end = 0;
    for (std::int64_t c = 0; c < map.columns; ++c) {
      const FacetSet& set = map.reach[static_cast<std::size_t>(r * map.columns + c)];
      if ((set[0] | set[1]) == 0) continue;
      first = std::min(first, c);
      end = c + 1;
    }
    map.row_first[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(std::min(first, end));
    map.row_end[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(end);
  }
  double largest = 0.0;
  for (std::size_t cell = 0; cell < cells; ++cell) {
    if (loss[cell] == -kInfinity) continue;  // no sloped facet reaches it
    const double h = best[cell] - loss[cell];
    // Rounded down, so that the bound lies at or below the one found.
    float v = static_cast<float>(h);
    if (static_cast<double>(v) > h) v = std::nextafter(v, -std::numeric_limits<float>::infinity());
    map.bound[cell] = v;
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(double(v)));
  }
  map.z_extent = z_extent + largest;
  map.z_factor = 3.0 * kRoundingUnit * (8.0 + 2.0 * most_rows);
  map.usable = true;
}

// The facets of the map that must be painted: those that may reach a cell
// above its bound, which is read four cells at a time.
FacetSet facets_to_paint(const FacetMap& map, const GridView& g, const Vector3& point,
                         std::int64_t cell_x, std::int64_t cell_y) {
  FacetSet paint{};
  const double z = point.z;
  const double magnitude = std::fabs(z) + map.z_extent;
  // Less the rounding of the painted heights and of the sums below.
  const double base = z - map.z_factor * magnitude - 8.0 * kRoundingUnit * magnitude;
  float low = static_cast<float>(base);
  if (static_cast<double>(low) > base)
    low = std::nextafter(low, -std::numeric_limits<float>::infinity());
  const Floats4 low4 = splat(low);
  const Floats4 z4 = splat(point.z);
  // A level facet paints the height its vertices are placed at.
  const auto above = [&](Floats4 cells, Floats4 bound, Floats4 level) {
    return ~((cells <= low4 + bound) & (cells <= level + z4));
  };
  const auto mark = [&](std::size_t cell) {
    paint[0] |= map.reach[cell][0];
    paint[1] |= map.reach[cell][1];
  };
  for (std::int64_t r = 0; r < map.rows; ++r) {
    const std::int64_t j = cell_y + map.first_row + r;
    if (j < 0 || j >= g.ny) continue;
    const std::int64_t left = cell_x + map.first_column;
    const std::int64_t first =
        std::max<std::int64_t>(left + map.row_first[static_cast<std::size_t>(r)], 0);
    const std::int64_t last =
        std::min<std::int64_t>(left + map.row_end[static_cast<std::size_t>(r)], g.nx);
    const float* row = g.cells + j * g.nx;
    // The map's cell of column `first`.
    const auto at = static_cast<std::size_t>(r * map.columns + first - cell_x - map.first_column);
    const float* cells = row + first;
    const float* bound = map.bound.data() + at;
    const float* level = map.level.data() + at;
    const std::int64_t n = last - first;
    std::int64_t k = 0;
    for (; k + 4 <= n; k += 4) {
      const Lanes4 high = above(load4(cells + k), load4(bound + k), load4(level + k));
      if (!any(high)) continue;
      const FacetSet* reach = map.reach.data() + at + static_cast<std::size_t>(k);
      for (int l = 0; l < 4; ++l) {
        // All ones where lane l lies above its bound, without a branch.
        const auto lane = static_cast<std::uint64_t>(static_cast<std::int64_t>(high[l]));
        paint[0] |= reach[l][0] & lane;
        paint[1] |= reach[l][1] & lane;
      }
    }
    for (; k < n; ++k) {
      if (!(cells[k] <= low + bound[k]) || !(cells[k] <= level[k] + point.z))
        mark(at + static_cast<std::size_t>(k));
    }
  }
  return paint;
}

// A map is made only while there have been this many uses of maps found for
// each made, so that motions that rarely come back cost little.
constexpr std::uint64_t kUsesPerMap = 64;

class FacetMaps {
 public:
  // The map for the facets of a side (facing or not the motion d) placed at
  // a point, or none (yet); cell_x and cell_y are the point's cell, to which
  // the map is relative.
  const FacetMap* find(const Cutter& cutter, const std::vector<std::int32_t>& faces,
                       const GridView& g, const Vector3& point, const Vector3& d, int facing,
                       std::int64_t& cell_x, std::int64_t& cell_y) {
    // The bounds hold for coordinates within the grid's reach.
    const double reach = grid_reach(g);
    if (!(std::fabs(point.x) <= reach && std::fabs(point.y) <= reach && std::isfinite(point.z)))
      return nullptr;
    MapKey key;
    if (!place_in_cell(static_cast<double>(point.x) - g.x0, g.step, cell_x, key.fraction_x) ||
        !place_in_cell(static_cast<double>(point.y) - g.y0, g.step, cell_y, key.fraction_y))
      return nullptr;
    key.facing = facing;
    key.bits = {bits_of(g.step),
                bits_of(g.x0),
                bits_of(g.y0),
                static_cast<std::uint32_t>(g.nx),
                static_cast<std::uint32_t>(g.ny),
                bits_of(d.x),
                bits_of(d.y),
                bits_of(d.z)};
    key.serial = cutter.carving.serial;
    ++lookups_;
    for (FacetMap& m : maps_) {
      if (m.key == key) {
        m.last_use = lookups_;
        if (m.usable) ++uses_;
        return m.usable ? &m : nullptr;
      }
    }
    const auto seen = std::find(seen_.begin(), seen_.end(), key);
    if (seen == seen_.end()) {
      if (seen_.size() == kPositionsRemembered) seen_.erase(seen_.begin());
      seen_.push_back(key);
      return nullptr;
    }
    if (made_ * kUsesPerMap > uses_ + kUsesPerMap) return nullptr;
    seen_.erase(seen);
    ++made_;
    // A new map, or in place of the one used longest ago.
    FacetMap& m = maps_.size() < kMapsKept
                      ? maps_.emplace_back()
                      : *std::min_element(maps_.begin(), maps_.end(),
                                          [](const FacetMap& a, const FacetMap& b) {
                                            return a.last_use < b.last_use;
                                          });
    m.key = key;
    m.last_use = lookups_;
    build_map(m, cutter, faces, g, static_cast<double>(key.fraction_x) / kCellFractions,
              static_cast<double>(key.fraction_y) / kCellFractions);
    return m.usable ? &m : nullptr;
  }

 private:
  // The cell and the nearest of the positions told apart within it of an
  // offset from the grid's origin along an axis: the offset lies within
  // half a position's width of (cell + fraction / kCellFractions) steps.
  static bool place_in_cell(double offset, double step, std::int64_t& cell,
                            std::int32_t& fraction) {
    const double q = std::round(offset / step * kCellFractions);
    if (!(std::fabs(q) < 1e15)) return false;
    const auto n = static_cast<std::int64_t>(q);
    cell = n >= 0 ? n / kCellFractions : -((-n + kCellFractions - 1) / kCellFractions);
    fraction = static_cast<std::int32_t>(n - cell * kCellFractions);
    return true;
  }

  std::vector<FacetMap> maps_;
  std::vector<MapKey> seen_;
  std::uint64_t lookups_ = 0;
  std::uint64_t uses_ = 0;  // of usable maps found
  std::uint64_t made_ = 0;
};

// The maps kept, with the sweeps' other state.
FacetMaps& facet_maps() {
  static FacetMaps maps;
  return maps;
}

// The facets of one side of a motion (not facing it, placed at its start,
// or facing it, placed at its end) that a map leaves to be painted, in the
// order of the cutter's facets: all of them where no map is found.
class SideToPaint {
 public:
  SideToPaint(const Cutter& cutter, const std::vector<std::int32_t>& faces, const GridView& g,
              bool look, const Vector3& point, const Vector3& d, int facing) {
    std::int64_t cell_x = 0, cell_y = 0;
    const FacetMap* map =
        look ? facet_maps().find(cutter, faces, g, point, d, facing, cell_x, cell_y) : nullptr;
    mapped_ = map != nullptr;
    if (mapped_) to_paint_ = facets_to_paint(*map, g, point, cell_x, cell_y);
  }

  // Whether the next facet of the side is to be painted.
  bool next() {
    if (!mapped_) return true;
    const std::size_t k = next_++;
    return (to_paint_[k / 64] >> (k % 64) & 1u) != 0;
  }

 private:
  bool mapped_ = false;
  FacetSet to_paint_{};
  std::size_t next_ = 0;
};

}  // namespace

bool nudge_triangle(Vector3& p1, Vector3& p2, Vector3& p3) {
  const ZBuffer& g = zbuf_grid();
  const double inverse = 1.0 / static_cast<double>(g.step);
  bool moved = false;
  for (Vector3* p : {&p1, &p2, &p3}) {
    nudge_coordinate(p->x, g.x0, g.step, inverse, moved);
    nudge_coordinate(p->y, g.y0, g.step, inverse, moved);
  }
  return moved;
}

void sort_triangle_vertices(Vector3& p1, Vector3& p2, Vector3& p3) {
  if (out_of_raster_order(p1, p2)) std::swap(p1, p2);
  if (out_of_raster_order(p1, p3)) std::swap(p1, p3);
  if (out_of_raster_order(p2, p3)) std::swap(p2, p3);
}

void rasterize_triangle(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  Vector3 n = cross(p2 - p1, p3 - p1);
  const float len = n.length();
  if (!(len >= kMinNormalLength)) return;
  n /= len;
  if (!(std::fabs(n.z) >= kVerticalNz)) return;
  Facet raster;
  set_raster_data(raster, p1, p2, p3, n, zbuf_grid().step);
  rasterize_facet(raster, p1, p2, p3);
}

void rasterize_facet(const Facet& facet, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  Painter painter;
  painter.paint(raster_of(facet, p1, p2, p3));
}

void zbuf_sweep_cutter(float x1, float y1, float z1, float x2, float y2, float z2,
                       int cutter_index) {
  Cutter* cutter = zbuf_cutter(cutter_index);
  if (cutter == nullptr) return;
  Painter painter;
  SweepState& s = state();
  const Vector3 start(x1, y1, z1);
  const Vector3 end(x2, y2, z2);
  const Vector3 d = end - start;
  const bool start_carved = s.at_end.holds(painter.grid(), *cutter, start);
  if (start_carved) std::swap(s.at_start, s.at_end);
  const GridView& g = painter.grid();
  s.at_start.place(g, *cutter, start);
  s.at_end.place(g, *cutter, end);
  face_motion(*cutter, d, s.faces);
  const std::vector<std::uint8_t>& worth = facets_worth_testing(painter, *cutter, s);
  // Where the motion repeats the last one's from where it ended, the facets
  // that can change no cell are left out.
  const bool repeats = start_carved && same_bits(d, s.last_motion);
  s.last_motion = d;
  std::array<SideToPaint, 2> sides = {SideToPaint(*cutter, s.faces, g, repeats, start, d, 0),
                                      SideToPaint(*cutter, s.faces, g, repeats, end, d, 1)};
  for (int j = cutter->first_swept; j < cutter->nFacets(); ++j) {
    Facet& f = cutter->facets[j];
    const auto k = static_cast<std::size_t>(j - cutter->first_swept);
    f.facing = s.faces[k];
    if (!sides[static_cast<std::size_t>(f.facing)].next()) continue;
    paint_placed_facet(painter, f, f.facing ? s.at_end : s.at_start, worth[k] != 0);
  }
  find_segment_silhouette(*cutter, d, s);
  extrude_silhouette(painter, s.silhouette, s.at_start, s.at_end, z1 == z2,
                     quads_may_be_worth_testing(painter, s, d));
  painter.flush();
}

void zbuf_sweep_polyline(int count, std::span<const float> x, std::span<const float> y,
                         std::span<const float> z, int cutter_index) {
  Cutter* cutter = zbuf_cutter(cutter_index);
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  if (cutter == nullptr || count < 1 || n > x.size() || n > y.size() || n > z.size()) return;
  Painter painter;
  SweepState& s = state();
  reset_facing_flags(*cutter, 1);
  find_polyline_silhouette(*cutter, s);
  facets_worth_testing(painter, *cutter, s);
  Vector3 start(x[0], y[0], z[0]);
  if (s.at_end.holds(painter.grid(), *cutter, start)) std::swap(s.at_start, s.at_end);
  s.at_start.aim(painter.grid(), *cutter, start);
  for (const int v : s.silhouette_groups) s.at_start.ensure(painter.grid(), v);
  Vector3 last_motion;
  for (std::size_t i = 1; i < n; ++i) {
    const Vector3 end(x[i], y[i], z[i]);
    const Vector3 d = end - start;
    const bool same_motion = i > 1 && same_bits(d, last_motion);
    s.at_end.aim(painter.grid(), *cutter, end);
    polyline_segment(painter, *cutter, d, same_motion, s.at_start, s.at_end, s);
    std::swap(s.at_start, s.at_end);
    start = end;
    last_motion = d;
  }
  s.at_start.place(painter.grid(), *cutter, start);
  stamp_facing(painter, *cutter, s.at_start, false);
  std::swap(s.at_start, s.at_end);  // the last point is where the next motion may start
}

void zbuf_stamp_cutter(float x, float y, float z, int cutter_index) {
  const Cutter* cutter = zbuf_cutter(cutter_index);
  if (cutter == nullptr) return;
  Painter painter;
  SweepState& s = state();
  s.at_end.place(painter.grid(), *cutter, {x, y, z});
  stamp_facing(painter, *cutter, s.at_end, true);
}

}  // namespace zmt::geom
