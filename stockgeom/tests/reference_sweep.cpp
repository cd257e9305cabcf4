// The sweep as it stood before the fast path: kept unchanged, as the
// reference that the fast sweep is proven against. The nudge and the sort of
// a triangle's vertices are the library's own routines, which the fast sweep
// does not use.
#include "stockgeom/tests/reference_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stockgeom/cutter.h"
#include "stockgeom/sweep.h"
#include "stockgeom/vector3.h"
#include "stockgeom/zbuffer.h"

namespace zmt::geom::reference {

namespace {

// The cross product's length is twice the triangle's area, so triangles smaller than 0.00005 are
// dropped before the division by it.
constexpr float kMinNormalLength = 0.0001f;
constexpr float kVerticalNz = 0.001f;

// The one counter behind scan_rows, cell_visits and reset_cell_visits; it adds up over all calls
// until it is reset.
std::int64_t& visit_count() {
  static std::int64_t count = 0;
  return count;
}

constexpr std::int64_t kPastEveryGrid = std::numeric_limits<std::int64_t>::max();

// Index of the first centre strictly beyond offset: floor(offset / step) + 1, so offset 1 with
// step 0.5 gives 3, not 2. NaN and huge quotients give an index past every grid, which ends the
// caller's scan; hugely negative ones give the minimum, which the caller clamps to 0.
[[gnu::noinline]] std::int64_t index_beyond_exact(float offset, float step) {
  constexpr double kLimit = 9.2e18;
  const double f = std::floor(static_cast<double>(offset / step));
  if (std::isnan(f) || f >= kLimit) return kPastEveryGrid;
  if (f <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f) + 1;
}

// Gives the result of index_beyond_exact without the division where rounding cannot matter. The
// cast truncates toward zero, hence the correction for negatives: offset -0.3 with step 0.5 gives
// q = -0.6, f goes from 0 to -1, and the result is 0. Quotients within the margin of a whole
// number, and NaN, go to the exact routine, because there the rounding of the float division may
// decide the index.
inline std::int64_t index_beyond(float offset, float step, double inverse) {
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

// What one span of rows of a triangle is painted from.
struct ScanState {
  float a = 0.0f;  // plane z = a x + b y + c
  float b = 0.0f;
  float c = 0.0f;
  float a_step = 0.0f;
  float b_step = 0.0f;
  float ylo = 0.0f;
  float yhi = 0.0f;
  float left_slope = 0.0f;  // dx/dy, x at y = 0, dx/dy times the step
  float left_x0 = 0.0f;
  float left_slope_step = 0.0f;
  float right_slope = 0.0f;
  float right_x0 = 0.0f;
  float right_slope_step = 0.0f;
};

// Paints the cells whose centres lie strictly above ylo and strictly right
// of the left edge, at or below yhi and at or left of the right edge; cells
// outside the grid are skipped.
void scan_rows(const ScanState& s) {
  ZBuffer& g = zbuf_grid();
  const float step = g.step;
  const float x0 = g.x0;
  const std::int64_t nx = g.nx;
  const std::int64_t ny = g.ny;
  const double inverse = 1.0 / static_cast<double>(step);
  std::int64_t j = std::max<std::int64_t>(index_beyond(s.ylo - g.y0, step, inverse), 0);
  // Must come before the row pointer is formed, since j may be the past-every-grid value.
  if (j >= ny) return;
  float y = g.y0 + static_cast<float>(j) * step;
  float left_x = s.left_x0 + s.left_slope * y;
  float right_x = s.right_x0 + s.right_slope * y;
  float row_z = s.b * y + s.c;
  float* row = g.cells.data() + j * nx;
  std::int64_t visits = 0;
  for (; y <= s.yhi && j < ny; ++j, row += nx) {
    // With x0 = 0, step 1, left_x = 2 and right_x = 4 this starts at column 3, and the loop paints
    // columns 3 and 4.
    std::int64_t i = std::max<std::int64_t>(index_beyond(left_x - x0, step, inverse), 0);
    float x = x0 + static_cast<float>(i) * step;
    float z = s.a * x + row_z;
    const std::int64_t first = i;
    for (; x <= right_x && i < nx; ++i) {
      // The order of the arguments matters: the cell is kept unless z is strictly lower, so a NaN
      // height changes nothing and a zero keeps its sign.
      row[i] = std::min(row[i], z);
      // Heights and edges advance by repeated float addition. Computing them afresh from the
      // slopes would round differently and change the bits the tests compare.
      z += s.a_step;
      x += step;
    }
    visits += std::max<std::int64_t>(i - first, 0);
    left_x += s.left_slope_step;
    right_x += s.right_slope_step;
    row_z += s.b_step;
    y += step;
  }
  visit_count() += visits;
}

// A line through start with slope dx/dy. The vertex is borrowed, so it must outlive the scan_span
// call.
struct Edge2 {
  float slope;
  float slope_step;
  const Vector3* start;
};

void scan_span(const ScanState& plane, float ylo, float yhi, const Edge2& left,
               const Edge2& right) {
  ScanState s = plane;
  s.ylo = ylo;
  s.yhi = yhi;
  s.left_slope = left.slope;
  s.left_slope_step = left.slope_step;
  s.left_x0 = left.start->x - left.slope * left.start->y;
  s.right_slope = right.slope;
  s.right_slope_step = right.slope_step;
  s.right_x0 = right.start->x - right.slope * right.start->y;
  scan_rows(s);
}

// Needs the vertices in the order the facet's slopes were prepared for. Moving a facet leaves its
// slopes alone, so only the plane's constant is found anew: slopes 0.5 and 0 with p1 = (2, 0, 3)
// give c = 2.
void paint_prepared(const Facet& f, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  ScanState plane;
  plane.a = f.dzdx;
  plane.b = f.dzdy;
  plane.c = p1.z - f.dzdx * p1.x - f.dzdy * p1.y;
  plane.a_step = f.dzdx_step;
  plane.b_step = f.dzdy_step;
  const Edge2 left1{f.left1, f.left1_step, &p1};
  const Edge2 right1{f.right1, f.right1_step, &p1};
  switch (f.raster_kind) {
    // Both lower vertices are level here, so the right edge starts at p2 instead of p1.
    case 1: scan_span(plane, p2.y, p3.y, left1, {f.right1, f.right1_step, &p2}); break;
    case 2: scan_span(plane, p1.y, p2.y, left1, right1); break;
    // The edge from p1 to p3 bounds both spans on the left and the right side bends at p2; case 4
    // is the mirror image. A row at p2.y falls to the first span, as the lower bound is exclusive.
    case 3:
      scan_span(plane, p1.y, p2.y, left1, right1);
      scan_span(plane, p2.y, p3.y, left1, {f.right2, f.right2_step, &p2});
      break;
    case 4:
      scan_span(plane, p1.y, p2.y, left1, right1);
      scan_span(plane, p2.y, p3.y, {f.left2, f.left2_step, &p2}, right1);
      break;
    default: break;
  }
}

void paint_triangle(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  Vector3 n = cross(p2 - p1, p3 - p1);
  const float len = n.length();
  // Written as a negated comparison so that a NaN length is rejected too; the same holds for the
  // test of n.z, which drops nearly vertical triangles.
  if (!(len >= kMinNormalLength)) return;
  n /= len;
  if (!(std::fabs(n.z) >= kVerticalNz)) return;
  Facet raster;
  set_raster_data(raster, p1, p2, p3, n, zbuf_grid().step);
  paint_prepared(raster, p1, p2, p3);
}

void paint_placed_facet(const Cutter& cutter, const Facet& f, const Vector3& point) {
  Vector3 p1 = cutter.vertices[f.a] + point;
  Vector3 p2 = cutter.vertices[f.b] + point;
  Vector3 p3 = cutter.vertices[f.c] + point;
  // A nudge may change the slopes and the vertex order, so the triangle is then sorted and set up
  // again. Otherwise the prepared data still fits, which relies on f.a, f.b and f.c being stored
  // in sorted order.
  if (nudge_triangle(p1, p2, p3)) {
    sort_triangle_vertices(p1, p2, p3);
    paint_triangle(p1, p2, p3);
  } else {
    paint_prepared(f, p1, p2, p3);
  }
}

void paint_general(Vector3 p1, Vector3 p2, Vector3 p3) {
  nudge_triangle(p1, p2, p3);
  sort_triangle_vertices(p1, p2, p3);
  paint_triangle(p1, p2, p3);
}

bool is_carving(const Cutter& cutter, int facet) { return facet >= cutter.first_swept; }

// Sweeps each edge between a facing and a non-facing facet from start to end, as two triangles
// sharing the diagonal from a + start to b + end. The facing flags must already be set for this
// motion.
void extrude_silhouette(const Cutter& cutter, const Vector3& start, const Vector3& end) {
  for (const Edge& e : cutter.edges) {
    if (!is_carving(cutter, e.facet1) && !is_carving(cutter, e.facet2)) continue;
    // A negative index means no facet on that side, and must be skipped before facets is indexed.
    if (e.facet1 < 0 || e.facet2 < 0) continue;
    if (cutter.facets[e.facet1].facing == cutter.facets[e.facet2].facing) continue;
    const Vector3& a = cutter.vertices[e.a];
    const Vector3& b = cutter.vertices[e.b];
    paint_general(a + start, b + start, b + end);
    paint_general(a + start, b + end, a + end);
  }
}

// Strict, so facets parallel to the motion, and all facets when there is no motion, count as not
// facing.
bool faces(const Facet& f, const Vector3& d) { return dot(f.normal, d) > 0.0f; }

// Paints a facet only when its flag falls from 1 to 0, at the point where it stops facing the
// motion. With flags 1, 1, 0 over three segments it is painted once, at the start of the third.
void polyline_segment(Cutter& cutter, const Vector3& start, const Vector3& end) {
  const Vector3 d = end - start;
  for (int j = cutter.first_swept; j < cutter.nFacets(); ++j) {
    Facet& f = cutter.facets[j];
    if (faces(f, d)) {
      f.facing = 1;
    } else if (f.facing == 1) {
      f.facing = 0;
      paint_placed_facet(cutter, f, start);
    }
  }
  extrude_silhouette(cutter, start, end);
}

void stamp_facing(const Cutter& cutter, const Vector3& point) {
  for (int j = cutter.first_swept; j < cutter.nFacets(); ++j) {
    const Facet& f = cutter.facets[j];
    if (f.facing == 1) paint_placed_facet(cutter, f, point);
  }
}

}  // namespace

void sweep_cutter(float x1, float y1, float z1, float x2, float y2, float z2, int cutter_index) {
  Cutter* cutter = zbuf_cutter(cutter_index);
  if (cutter == nullptr) return;
  const Vector3 start(x1, y1, z1);
  const Vector3 end(x2, y2, z2);
  const Vector3 d = end - start;
  for (int j = cutter->first_swept; j < cutter->nFacets(); ++j) {
    Facet& f = cutter->facets[j];
    // Leading facets are painted at the end and the others at the start; the edges swept
    // afterwards cover the way between.
    f.facing = faces(f, d) ? 1 : 0;
    paint_placed_facet(*cutter, f, f.facing ? end : start);
  }
  extrude_silhouette(*cutter, start, end);
}

void sweep_polyline(int count, std::span<const float> x, std::span<const float> y,
                    std::span<const float> z, int cutter_index) {
  Cutter* cutter = zbuf_cutter(cutter_index);
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  if (cutter == nullptr || count < 1 || n > x.size() || n > y.size() || n > z.size()) return;
  // Flags of 1 make the first segment paint, at the first point, the facets that do not face it;
  // from 0 they would be left out.
  reset_facing_flags(*cutter, 1);
  for (std::size_t i = 1; i < n; ++i) {
    polyline_segment(*cutter, {x[i - 1], y[i - 1], z[i - 1]}, {x[i], y[i], z[i]});
  }
  // Facets still facing after the last segment have not been painted since they began to face, so
  // they are painted here. With a single point no segment runs and this call does all the
  // painting.
  stamp_facing(*cutter, {x[n - 1], y[n - 1], z[n - 1]});
}

// Paints the carving facets whatever their flags, and leaves the flags as they were.
void stamp_cutter(float x, float y, float z, int cutter_index) {
  const Cutter* cutter = zbuf_cutter(cutter_index);
  if (cutter == nullptr) return;
  const Vector3 point(x, y, z);
  for (int j = cutter->first_swept; j < cutter->nFacets(); ++j) {
    paint_placed_facet(*cutter, cutter->facets[j], point);
  }
}

std::int64_t cell_visits() { return visit_count(); }
void reset_cell_visits() { visit_count() = 0; }

}  // namespace zmt::geom::reference
