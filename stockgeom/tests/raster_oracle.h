// Brute-force oracles for the rasteriser and the sweeps, in double precision
// and independent of the scan code: every cell centre is tested directly.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "stockgeom/cutter.h"
#include "stockgeom/vector3.h"
#include "stockgeom/zbuffer.h"

namespace zmt::geom::oracle {

inline constexpr double kNone = std::numeric_limits<double>::infinity();

struct Point {
  double x, y, z;
};

inline Point to_point(const Vector3& v) { return {v.x, v.y, v.z}; }

inline double centre_x(const ZBuffer& g, int i) { return double(g.x0) + double(i) * g.step; }
inline double centre_y(const ZBuffer& g, int j) { return double(g.y0) + double(j) * g.step; }

// x of the edge a-b at height y.
inline double edge_x(const Point& a, const Point& b, double y) {
  return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
}

// Height of the plane through the three points at (x, y).
inline double plane_height(const Point& p1, const Point& p2, const Point& p3, double x, double y) {
  const double ux = p2.x - p1.x, uy = p2.y - p1.y, uz = p2.z - p1.z;
  const double vx = p3.x - p1.x, vy = p3.y - p1.y, vz = p3.z - p1.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  return p1.z - (nx * (x - p1.x) + ny * (y - p1.y)) / nz;
}

// The fill rule of the scan for a triangle in raster order (y1 <= y2 <= y3):
// strictly above y1 and right of the left boundary, at or below y3 and at or
// left of the right boundary. Returns the plane height there, or kNone.
// `ambiguous` is set when the point lies within `margin` of a border, where
// single-precision stepping may decide either way.
inline double fill_rule_height(const Point& p1, const Point& p2, const Point& p3, double x,
                               double y, double margin, bool& ambiguous) {
  ambiguous = false;
  if (std::fabs(y - p1.y) < margin || std::fabs(y - p2.y) < margin ||
      std::fabs(y - p3.y) < margin) {
    ambiguous = true;
  }
  if (!(y > p1.y && y <= p3.y)) return kNone;
  const double along_long = edge_x(p1, p3, y);
  const double along_short = y <= p2.y ? edge_x(p1, p2, y) : edge_x(p2, p3, y);
  const double left = std::min(along_long, along_short);
  const double right = std::max(along_long, along_short);
  // Horizontal distance to an edge scaled by how flat the edge is.
  const auto near_edge = [&](const Point& a, const Point& b) {
    if (std::fabs(b.y - a.y) < 1e-9) return false;
    const double slope = std::fabs((b.x - a.x) / (b.y - a.y));
    return std::fabs(x - edge_x(a, b, y)) < margin * (1 + slope);
  };
  if (near_edge(p1, p3) || near_edge(p1, p2) || near_edge(p2, p3)) ambiguous = true;
  if (!(x > left && x <= right)) return kNone;
  return plane_height(p1, p2, p3, x, y);
}

// Height of the triangle a, b, c (any order, closed) over (x, y), or kNone.
inline double triangle_height(const Point& a, const Point& b, const Point& c, double x, double y) {
  const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (std::fabs(det) < 1e-12) return kNone;
  const double l1 = ((b.x - x) * (c.y - y) - (c.x - x) * (b.y - y)) / det;
  const double l2 = ((c.x - x) * (a.y - y) - (a.x - x) * (c.y - y)) / det;
  const double l3 = 1 - l1 - l2;
  if (l1 < -1e-12 || l2 < -1e-12 || l3 < -1e-12) return kNone;
  return l1 * a.z + l2 * b.z + l3 * c.z;
}

// Lower envelope of the carving facets of a cutter placed at many points,
// probed at each cell centre and at four points `probe` away from it.
class Envelope {
 public:
  Envelope(const ZBuffer& g, double probe) : g_(g), probe_(probe) {
    for (auto& e : env_) e.assign(std::size_t(g.nx) * g.ny, kNone);
  }

  void place(const Cutter& cutter, const Point& at) {
    for (int f = cutter.first_swept; f < cutter.nFacets(); ++f) {
      const Facet& facet = cutter.facets[f];
      const Point a = moved(cutter.vertices[facet.a], at);
      const Point b = moved(cutter.vertices[facet.b], at);
      const Point c = moved(cutter.vertices[facet.c], at);
      const double lo_x = std::min({a.x, b.x, c.x}) - probe_,
                   hi_x = std::max({a.x, b.x, c.x}) + probe_;
      const double lo_y = std::min({a.y, b.y, c.y}) - probe_,
                   hi_y = std::max({a.y, b.y, c.y}) + probe_;
      const int i0 = std::max(0, int(std::floor((lo_x - g_.x0) / g_.step)));
      const int i1 = std::min(g_.nx - 1, int(std::ceil((hi_x - g_.x0) / g_.step)));
      const int j0 = std::max(0, int(std::floor((lo_y - g_.y0) / g_.step)));
      const int j1 = std::min(g_.ny - 1, int(std::ceil((hi_y - g_.y0) / g_.step)));
      for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
          const double x = centre_x(g_, i), y = centre_y(g_, j);
          const double px[5] = {x, x - probe_, x + probe_, x, x};
          const double py[5] = {y, y, y, y - probe_, y + probe_};
          for (int k = 0; k < 5; ++k) {
            const double h = triangle_height(a, b, c, px[k], py[k]);
            double& e = env_[k][std::size_t(i) + std::size_t(j) * g_.nx];
            if (h < e) e = h;
          }
        }
      }
    }
  }

  // Places the cutter every `spacing` along the segment, ends included.
  void sweep(const Cutter& cutter, const Point& a, const Point& b, double spacing) {
    const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                 (b.z - a.z) * (b.z - a.z));
    const int n = std::max(1, int(std::ceil(len / spacing)));
    for (int k = 0; k <= n; ++k) {
      const double t = double(k) / n;
      place(cutter, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
    }
  }

  double at(int i, int j) const { return env_[0][std::size_t(i) + std::size_t(j) * g_.nx]; }

  // True when the probes around the cell disagree on being covered.
  bool on_border(int i, int j) const {
    const std::size_t k = std::size_t(i) + std::size_t(j) * g_.nx;
    const bool covered = env_[0][k] < kNone;
    for (int p = 1; p < 5; ++p) {
      if ((env_[p][k] < kNone) != covered) return true;
    }
    return false;
  }

 private:
  static Point moved(const Vector3& v, const Point& at) {
    return {v.x + at.x, v.y + at.y, v.z + at.z};
  }

  const ZBuffer& g_;
  double probe_;
  std::vector<double> env_[5];
};

}  // namespace zmt::geom::oracle
