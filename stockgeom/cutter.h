// Closed triangle meshes of the cutter (flat end, ball end, bull nose) built
// to a chordal tolerance, with their edge tables and the per-facet data the
// rasteriser paints them with, kept in a registry of ten slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stockgeom/vector3.h"

namespace zmt::geom {

struct Facet {
  Vector3 normal;  // outward unit normal
  int a = 0;       // vertex indices; after the raster preparation in
  int b = 0;       // increasing y, ties by increasing x
  int c = 0;
  int facing = 1;       // 1 when the facet faces the current motion
  int raster_kind = 0;  // 0 paints nothing; 1 flat bottom, 2 flat top, 3, 4
  // Plane: z = z1 + dzdx (x - x1) + dzdy (y - y1) through the first vertex.
  float dzdx = 0.0f;
  float dzdy = 0.0f;
  // dx/dy of the left and right edges (the second ones for the upper half).
  float left1 = 0.0f;
  float left2 = 0.0f;
  float right1 = 0.0f;
  float right2 = 0.0f;
  // The same, times the grid step.
  float left1_step = 0.0f;
  float left2_step = 0.0f;
  float right1_step = 0.0f;
  float right2_step = 0.0f;
  float dzdx_step = 0.0f;
  float dzdy_step = 0.0f;
};

struct Edge {
  int a = -1;  // vertices, a < b
  int b = -1;
  int facet1 = -1;
  int facet2 = -1;
};

// The carving part of a mesh as the sweeps read it: the coordinates of the
// vertices from the first carving vertex on and the normals of the carving
// facets as columns, each padded with zeros to a multiple of four; the edges
// one of whose two facets carves; and a number that no earlier preparation
// of any mesh had.
struct CarvingColumns {
  std::vector<float> x, y, z;
  std::vector<float> normal_x, normal_y, normal_z;
  std::vector<Edge> edges;
  std::uint64_t serial = 0;
};

// A mesh in the cutter's own frame, Z up.
struct Cutter {
  std::vector<Vector3> vertices;
  std::vector<Facet> facets;
  std::vector<Edge> edges;
  int first_swept = 0;  // facets from this one on carve the stock
  // No carving facet uses a vertex before this one (set with the edge
  // table; 0 counts every vertex).
  int first_carving_vertex = 0;
  CarvingColumns carving;  // set with the edge table

  int nPts() const { return static_cast<int>(vertices.size()); }
  int nFacets() const { return static_cast<int>(facets.size()); }
  int nEdges() const { return static_cast<int>(edges.size()); }
};

inline constexpr int kCutterSlots = 10;

// Builders; none (nullptr) when the tolerance is not between 0 and twice the
// radius of the arcs, a size is not finite, or memory fails.
std::unique_ptr<Cutter> make_flat_cutter(float radius, float height, float tolerance);
std::unique_ptr<Cutter> make_ball_cutter(float corner_radius, float height, float tolerance);
std::unique_ptr<Cutter> make_bull_cutter(float corner_radius, float radius, float height,
                                         float tolerance);

// Builds the edge table and prepares every facet for rasterising at the
// current grid step; also finds the first carving vertex and lays out the
// carving columns.
void build_cutter_edges(Cutter& cutter);
// Two vertices whose y differ by at most this lie on one line of the raster
// order.
inline constexpr float kSameRasterY = 0.0001f;

// Raster kind of a triangle from its vertices' y (increasing) and normal z.
int classify_triangle(float y1, float y2, float y3, float nz);
// The same from the differences y1 - y2 and y2 - y3.
int classify_by_differences(float y1_minus_y2, float y2_minus_y3, float nz);
// True when `second` must be exchanged with `first` to keep the raster
// order: increasing y, y within 0.0001 by increasing x.
bool out_of_raster_order(const Vector3& first, const Vector3& second);
// The same from second - first.
bool out_of_raster_order(float dx, float dy);
void reset_facing_flags(Cutter& cutter, int value);
// Fills the plane, raster kind and edge slopes of `raster` for the triangle
// P1, P2, P3 in raster order with unit normal n, at the grid step.
void set_raster_data(Facet& raster, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                     const Vector3& n, float step);

// Registry: the slot of the new cutter, or -1 when the grid step is negative,
// ten cutters are registered or the cutter cannot be built. A corner radius
// of 0 gives a flat end, a radius of 0 a ball end of the corner radius.
int zbuf_add_cutter(float corner_radius, float radius, float height, float tolerance);
// Destroys the cutter of the slot; the slot is never handed out again.
void zbuf_delete_cutter(int index);
// The cutter of a slot, or nullptr.
Cutter* zbuf_cutter(int index);
// Empties the registry (for tests).
void reset_cutter_registry();

// Facet dumps (text).
void zbuf_dump_cutter(const std::string& path, int index, float x, float y, float z);
void zbuf_dump_sweep(const std::string& path, int index, float x1, float y1, float z1, float x2,
                     float y2, float z2);
void write_cutter_facets(const std::string& path, const Cutter& cutter, const Vector3& point);
// Also sets the facing flags of the carving facets for the motion.
void write_swept_facets(const std::string& path, Cutter& cutter, const Vector3& start,
                        const Vector3& end);

}  // namespace zmt::geom
