#include "stockgeom/cutter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "stockgeom/c_file.h"
#include "stockgeom/zbuffer.h"

namespace zmt::geom {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Beyond this many facets a tolerance is absurdly fine for its radius; the
// mesh is refused as memory that cannot be had.
constexpr double kMaxFacets = 1 << 24;
constexpr float kVerticalNz = 0.001f;

[[noreturn]] void assertion_failed(const char* expression) {
  std::fprintf(stderr, "Assertion failed: %s, file cutter\n", expression);
  std::abort();
}

void check(bool ok, const char* expression) {
  if (!ok) assertion_failed(expression);
}

// Half-angle at which a chord of a circle of radius rho departs from its arc
// by tol; 0 when the tolerance is outside (0, 2 rho) and so gives none.
double half_angle(float tolerance, float rho) {
  const double tol = tolerance;
  const double r = rho;
  if (!std::isfinite(tol) || !std::isfinite(r) || !(tol > 0.0) || !(tol < 2.0 * r)) return 0.0;
  return std::acos(1.0 - tol / r);
}

// Sectors of a quarter circle for the ball and the bull nose, 0 when none.
int quarter_sectors(double e) {
  if (!(e > 0.0)) return 0;
  const double m = std::ceil((kPi / 2.0) / (2.0 * e));
  return 8.0 * m * (m + 2.0) > kMaxFacets ? 0 : static_cast<int>(m);
}

enum class NormalRule { up, down, horizontal_centroid, plane };

// A ring of vertices: ring(k) for k taken around the ring.
struct Ring {
  int first = 0;
  int count = 0;
  int operator()(int k) const { return first + k % count; }
};

// Lays out the vertices and facets of a mesh of revolution in the fixed
// orders that select the carving facets by index.
class MeshBuilder {
 public:
  MeshBuilder(Cutter& cutter, int sectors, double dtheta) : cutter_(cutter), sectors_(sectors) {
    for (int k = 0; k < sectors; ++k) {
      cos_.push_back(std::cos(k * dtheta));
      sin_.push_back(std::sin(k * dtheta));
    }
  }

  int vertex(double x, double y, double z) {
    cutter_.vertices.emplace_back(static_cast<float>(x), static_cast<float>(y),
                                  static_cast<float>(z));
    return cutter_.nPts() - 1;
  }

  Ring ring(double rho, double z) {
    const Ring r{cutter_.nPts(), sectors_};
    for (int k = 0; k < sectors_; ++k) vertex(rho * cos_[k], rho * sin_[k], z);
    return r;
  }

  void top_fan(const Ring& t, int centre) {
    for (int k = 0; k < sectors_; ++k) facet(t(k), t(k + 1), centre, NormalRule::up);
  }

  void band(const Ring& u, const Ring& l, NormalRule rule) {
    for (int k = 0; k < sectors_; ++k) {
      facet(u(k), l(k), l(k + 1), rule);
      facet(u(k), l(k + 1), u(k + 1), rule);
    }
  }

  void bottom_fan(const Ring& b, int centre) {
    for (int k = 0; k < sectors_; ++k) facet(b(k), centre, b(k + 1), NormalRule::down);
  }

 private:
  void facet(int a, int b, int c, NormalRule rule) {
    Facet f;
    f.a = a;
    f.b = b;
    f.c = c;
    f.normal = normal_of(a, b, c, rule);
    cutter_.facets.push_back(f);
  }

  Vector3 normal_of(int a, int b, int c, NormalRule rule) const {
    const Vector3& va = cutter_.vertices[a];
    const Vector3& vb = cutter_.vertices[b];
    const Vector3& vc = cutter_.vertices[c];
    switch (rule) {
      case NormalRule::up: return {0.0f, 0.0f, 1.0f};
      case NormalRule::down: return {0.0f, 0.0f, -1.0f};
      case NormalRule::horizontal_centroid: {
        Vector3 centroid = (va + vb + vc) / 3.0f;
        centroid.z = 0.0f;
        return centroid.normalized();
      }
      case NormalRule::plane: return cross(vb - va, vc - va).normalized();
    }
    return {};
  }

  Cutter& cutter_;
  int sectors_;
  std::vector<double> cos_;
  std::vector<double> sin_;
};

// Counts a builder must produce, checked after the layout.
struct MeshCounts {
  int points;
  int facets;
  int first_swept;
};

template <typename Layout>
std::unique_ptr<Cutter> build_mesh(const MeshCounts& counts, int sectors, double dtheta,
                                   Layout layout) {
  try {
    auto cutter = std::make_unique<Cutter>();
    cutter->vertices.reserve(static_cast<std::size_t>(counts.points));
    cutter->facets.reserve(static_cast<std::size_t>(counts.facets));
    MeshBuilder builder(*cutter, sectors, dtheta);
    layout(builder);
    check(cutter->nPts() == counts.points, "k == nPts");
    check(cutter->nFacets() == counts.facets, "k == nFacets");
    cutter->first_swept = counts.first_swept;
    build_cutter_edges(*cutter);
    return cutter;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The vertical band below the top ring, then the bands from ring i - 1 to
// ring i of the lower part of a ball or bull nose, rings at radius
// inner + rc cos(i dtheta) and height -rc sin(i dtheta). Their facets take the
// normals of their own planes: the sweeps decide from the normals which
// facets face a motion, and a normal off the facet's plane (such as the
// direction of its centroid from the sphere's centre) misjudges the facets
// along the silhouette, leaving uncut stock beside the swept path.
void quarter_rings(MeshBuilder& builder, int count, double rc, double inner, double dtheta,
                   Ring top, Ring& last) {
  Ring previous = builder.ring(rc + inner, 0.0);
  builder.band(top, previous, NormalRule::horizontal_centroid);
  for (int i = 1; i < count; ++i) {
    const Ring r = builder.ring(rc * std::cos(i * dtheta) + inner, -rc * std::sin(i * dtheta));
    builder.band(previous, r, NormalRule::plane);
    previous = r;
  }
  last = previous;
}

}  // namespace

std::unique_ptr<Cutter> make_flat_cutter(float radius, float height, float tolerance) {
  const double e = half_angle(tolerance, radius);
  if (!(e > 0.0) || !std::isfinite(height)) return nullptr;
  // A tolerance above the radius asks for fewer than three sides, which is
  // no closed mesh; three sides already keep within such a tolerance.
  const double sectors = std::max(3.0, std::ceil(2.0 * kPi / (2.0 * e)));
  if (4.0 * sectors > kMaxFacets) return nullptr;
  const int n = static_cast<int>(sectors);
  const double dtheta = 2.0 * kPi / n;
  return build_mesh({2 * n + 2, 4 * n, 3 * n}, n, dtheta, [&](MeshBuilder& b) {
    const int top = b.vertex(0.0, 0.0, height);
    const Ring t = b.ring(radius, height);
    const Ring bottom = b.ring(radius, 0.0);
    const int centre = b.vertex(0.0, 0.0, 0.0);
    b.top_fan(t, top);
    b.band(t, bottom, NormalRule::horizontal_centroid);
    b.bottom_fan(bottom, centre);
  });
}

std::unique_ptr<Cutter> make_ball_cutter(float corner_radius, float height, float tolerance) {
  const int m = quarter_sectors(half_angle(tolerance, corner_radius));
  if (m == 0 || !std::isfinite(height)) return nullptr;
  const double r = corner_radius;
  const double dtheta = (kPi / 2.0) / m;
  return build_mesh({4 * m * (m + 1) + 2, 8 * m * (m + 1), 12 * m}, 4 * m, dtheta,
                    [&](MeshBuilder& b) {
                      const int top = b.vertex(0.0, 0.0, height);
                      const Ring t = b.ring(r, height);
                      b.top_fan(t, top);
                      Ring last;
                      quarter_rings(b, m, r, 0.0, dtheta, t, last);
                      // The bottom is a flat fan at the height of the last
                      // ring, not at the sphere's pole.
                      const int centre = b.vertex(0.0, 0.0, -r * std::sin((m - 1) * dtheta));
                      b.bottom_fan(last, centre);
                    });
}

std::unique_ptr<Cutter> make_bull_cutter(float corner_radius, float radius, float height,
                                         float tolerance) {
  const int m = quarter_sectors(half_angle(tolerance, radius - corner_radius));
  if (m == 0 || !std::isfinite(height) || !(corner_radius > 0.0f)) return nullptr;
  const double rc = corner_radius;
  const double inner = static_cast<double>(radius) - rc;
  const double dtheta = (kPi / 2.0) / m;
  return build_mesh({4 * m * (m + 2) + 2, 8 * m * (m + 2), 12 * m}, 4 * m, dtheta,
                    [&](MeshBuilder& b) {
                      const int top = b.vertex(0.0, 0.0, height);
                      const Ring t = b.ring(radius, height);
                      b.top_fan(t, top);
                      Ring last;
                      quarter_rings(b, m + 1, rc, inner, dtheta, t, last);
                      const int centre = b.vertex(0.0, 0.0, -rc);
                      b.bottom_fan(last, centre);
                    });
}

bool out_of_raster_order(float dx, float dy) {
  return dy < -kSameRasterY || (std::fabs(dy) <= kSameRasterY && dx < 0.0f);
}

// second.x < first.x exactly when their difference is negative.
bool out_of_raster_order(const Vector3& first, const Vector3& second) {
  return out_of_raster_order(second.x - first.x, second.y - first.y);
}

int classify_by_differences(float y1_minus_y2, float y2_minus_y3, float nz) {
  if (std::fabs(y1_minus_y2) <= kSameRasterY) return std::fabs(y2_minus_y3) <= kSameRasterY ? 0 : 1;
  if (std::fabs(y2_minus_y3) <= kSameRasterY) return 2;
  return nz > 0.0f ? 3 : 4;
}

int classify_triangle(float y1, float y2, float y3, float nz) {
  return classify_by_differences(y1 - y2, y2 - y3, nz);
}

namespace {

void build_edge_table(Cutter& cutter) {
  cutter.edges.clear();
  // Finds an edge by its ordered vertex pair; gives the same table as a
  // linear search over the edges made so far, in linear time.
  std::unordered_map<std::uint64_t, int> index;
  for (int j = 0; j < cutter.nFacets(); ++j) {
    const Facet& f = cutter.facets[j];
    const std::array<std::array<int, 2>, 3> sides = {{{f.a, f.b}, {f.b, f.c}, {f.c, f.a}}};
    for (auto [a, b] : sides) {
      if (a > b) std::swap(a, b);
      const std::uint64_t key =
          (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
      const auto [it, added] = index.try_emplace(key, cutter.nEdges());
      if (added) {
        cutter.edges.push_back({a, b, j, -1});
      } else {
        cutter.edges[it->second].facet2 = j;
      }
    }
  }
  check(2 * cutter.nEdges() == 3 * cutter.nFacets(), "ne == nEdges");
}

void prepare_facet(const Cutter& cutter, Facet& f, float step) {
  f.raster_kind = 0;
  if (std::fabs(f.normal.z) < kVerticalNz) return;
  int* order[3] = {&f.a, &f.b, &f.c};
  constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& pair : kPairs) {
    int& first = *order[pair[0]];
    int& second = *order[pair[1]];
    if (out_of_raster_order(cutter.vertices[first], cutter.vertices[second]))
      std::swap(first, second);
  }
  const Vector3& p1 = cutter.vertices[f.a];
  const Vector3& p2 = cutter.vertices[f.b];
  const Vector3& p3 = cutter.vertices[f.c];
  Vector3 n = cross(p2 - p1, p3 - p1);
  const float len = n.length();
  if (!(len > 0.0f)) return;
  set_raster_data(f, p1, p2, p3, n / len, step);
}

}  // namespace

void set_raster_data(Facet& f, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                     const Vector3& n, float step) {
  f.dzdx = -n.x / n.z;
  f.dzdy = -n.y / n.z;
  f.dzdx_step = f.dzdx * step;
  f.dzdy_step = f.dzdy * step;
  f.raster_kind = classify_triangle(p1.y, p2.y, p3.y, n.z);
  const auto slope = [](const Vector3& from, const Vector3& to) {
    return (to.x - from.x) / (to.y - from.y);
  };
  switch (f.raster_kind) {
    case 1:
      f.left1 = slope(p1, p3);
      f.right1 = slope(p2, p3);
      break;
    case 2:
      f.left1 = slope(p1, p2);
      f.right1 = slope(p1, p3);
      break;
    case 3:
      f.left1 = slope(p1, p3);
      f.right1 = slope(p1, p2);
      f.right2 = slope(p2, p3);
      break;
    case 4:
      f.left1 = slope(p1, p2);
      f.right1 = slope(p1, p3);
      f.left2 = slope(p2, p3);
      break;
    default: return;
  }
  f.left1_step = f.left1 * step;
  f.left2_step = f.left2 * step;
  f.right1_step = f.right1 * step;
  f.right2_step = f.right2 * step;
}

namespace {

// Serial numbers of the carving columns: one more at each preparation.
struct PreparationCount {
  std::uint64_t last = 0;
};

PreparationCount& preparations() {
  static PreparationCount state;
  return state;
}

// The values of `items` from `first` on, padded with zeros to a multiple of
// four.
template <typename Item, typename Value>
std::vector<float> padded_column(const std::vector<Item>& items, int first, Value value) {
  std::vector<float> column;
  for (std::size_t k = static_cast<std::size_t>(std::max(first, 0)); k < items.size(); ++k)
    column.push_back(value(items[k]));
  column.resize((column.size() + 3) / 4 * 4, 0.0f);
  return column;
}

void lay_out_carving(Cutter& cutter) {
  CarvingColumns& c = cutter.carving;
  const int v = cutter.first_carving_vertex;
  c.x = padded_column(cutter.vertices, v, [](const Vector3& p) { return p.x; });
  c.y = padded_column(cutter.vertices, v, [](const Vector3& p) { return p.y; });
  c.z = padded_column(cutter.vertices, v, [](const Vector3& p) { return p.z; });
  const int f = cutter.first_swept;
  c.normal_x = padded_column(cutter.facets, f, [](const Facet& t) { return t.normal.x; });
  c.normal_y = padded_column(cutter.facets, f, [](const Facet& t) { return t.normal.y; });
  c.normal_z = padded_column(cutter.facets, f, [](const Facet& t) { return t.normal.z; });
  c.edges.clear();
  for (const Edge& e : cutter.edges) {
    if (e.facet1 >= 0 && e.facet2 >= 0 &&
        (e.facet1 >= cutter.first_swept || e.facet2 >= cutter.first_swept)) {
      c.edges.push_back(e);
    }
  }
  c.serial = ++preparations().last;
}

}  // namespace

void build_cutter_edges(Cutter& cutter) {
  build_edge_table(cutter);
  const float step = zbuf_step();
  for (Facet& f : cutter.facets) prepare_facet(cutter, f, step);
  cutter.first_carving_vertex = cutter.nPts();
  for (int j = std::max(cutter.first_swept, 0); j < cutter.nFacets(); ++j) {
    const Facet& f = cutter.facets[j];
    cutter.first_carving_vertex = std::min({cutter.first_carving_vertex, f.a, f.b, f.c});
  }
  lay_out_carving(cutter);
}

void reset_facing_flags(Cutter& cutter, int value) {
  for (Facet& f : cutter.facets) f.facing = value;
}

// ---- registry ------------------------------------------------------------

namespace {

// The process's cutters; slots are handed out in order and never reused.
struct CutterRegistry {
  std::array<std::unique_ptr<Cutter>, kCutterSlots> slots;
  int count = 0;
};

CutterRegistry& registry() {
  static CutterRegistry state;
  return state;
}

}  // namespace

int zbuf_add_cutter(float corner_radius, float radius, float height, float tolerance) {
  CutterRegistry& r = registry();
  if (zbuf_step() < 0.0f || r.count >= kCutterSlots) return -1;
  std::unique_ptr<Cutter> cutter;
  if (corner_radius == 0.0f) {
    cutter = make_flat_cutter(radius, height, tolerance);
  } else if (radius == 0.0f) {
    cutter = make_ball_cutter(corner_radius, height, tolerance);
  } else {
    cutter = make_bull_cutter(corner_radius, radius, height, tolerance);
  }
  if (!cutter) return -1;
  r.slots[r.count] = std::move(cutter);
  return r.count++;
}

void zbuf_delete_cutter(int index) {
  if (index >= 0 && index < kCutterSlots) registry().slots[index].reset();
}

Cutter* zbuf_cutter(int index) {
  if (index < 0 || index >= kCutterSlots) return nullptr;
  return registry().slots[index].get();
}

void reset_cutter_registry() { registry() = CutterRegistry{}; }

// ---- facet dumps ---------------------------------------------------------

namespace {

CFile open_facet_dump(const std::string& path) {
  CFile f = open_c_file(path, "w");
  if (f) std::fprintf(f.get(), "3 0 * facets\n");
  return f;
}

void write_triangle(std::FILE* f, const Vector3& a, const Vector3& b, const Vector3& c) {
  std::fprintf(f, "3\n");
  for (const Vector3* p : {&a, &b, &c}) std::fprintf(f, "%10.3f%10.3f%10.3f\n", p->x, p->y, p->z);
}

void write_facet(std::FILE* f, const Cutter& cutter, const Facet& facet, const Vector3& offset) {
  write_triangle(f, cutter.vertices[facet.a] + offset, cutter.vertices[facet.b] + offset,
                 cutter.vertices[facet.c] + offset);
}

}  // namespace

void write_cutter_facets(const std::string& path, const Cutter& cutter, const Vector3& point) {
  const CFile f = open_facet_dump(path);
  if (!f) return;
  for (int j = cutter.first_swept; j < cutter.nFacets(); ++j)
    write_facet(f.get(), cutter, cutter.facets[j], point);
}

void write_swept_facets(const std::string& path, Cutter& cutter, const Vector3& start,
                        const Vector3& end) {
  const CFile f = open_facet_dump(path);
  if (!f) return;
  const Vector3 d = end - start;
  for (int j = cutter.first_swept; j < cutter.nFacets(); ++j) {
    Facet& facet = cutter.facets[j];
    facet.facing = dot(facet.normal, d) > 0.0f ? 1 : 0;
    write_facet(f.get(), cutter, facet, facet.facing ? end : start);
  }
  for (const Edge& e : cutter.edges) {
    if (cutter.facets[e.facet1].facing == cutter.facets[e.facet2].facing) continue;
    const Vector3& a = cutter.vertices[e.a];
    const Vector3& b = cutter.vertices[e.b];
    write_triangle(f.get(), a + start, b + start, b + end);
    write_triangle(f.get(), a + start, b + end, a + end);
  }
}

void zbuf_dump_cutter(const std::string& path, int index, float x, float y, float z) {
  if (const Cutter* cutter = zbuf_cutter(index)) write_cutter_facets(path, *cutter, {x, y, z});
}

void zbuf_dump_sweep(const std::string& path, int index, float x1, float y1, float z1, float x2,
                     float y2, float z2) {
  if (Cutter* cutter = zbuf_cutter(index))
    write_swept_facets(path, *cutter, {x1, y1, z1}, {x2, y2, z2});
}

}  // namespace zmt::geom
