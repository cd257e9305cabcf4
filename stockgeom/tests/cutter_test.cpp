#include "stockgeom/cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "stockgeom/zbuffer.h"
#include "tests/support/testkit.h"

namespace zmt::geom {
namespace {

enum class Shape { flat, ball, bull };

struct MeshCase {
  const char* name;
  Shape shape;
  float rc, radius;
  int points, facets, edges, first_swept;
  float bottom;  // lowest z of the mesh
};

std::unique_ptr<Cutter> build(const MeshCase& c, float height, float tol) {
  switch (c.shape) {
    case Shape::flat: return make_flat_cutter(c.radius, height, tol);
    case Shape::ball: return make_ball_cutter(c.rc, height, tol);
    case Shape::bull: return make_bull_cutter(c.rc, c.radius, height, tol);
  }
  return nullptr;
}

// Counts from the layout: flat 2n + 2, 4n, 6n, 3n; ball 4m(m+1) + 2,
// 8m(m+1), 12m(m+1), 12m; bull 4m(m+2) + 2, 8m(m+2), 12m(m+2), 12m. With
// tol 0.1: flat R 5 n = 16, R 1 n = 7, R 10 n = 23; ball r 5 m = 4, r 1 m = 2;
// bull (1, 5) m = 4.
const MeshCase kMeshes[] = {
    {"flat 5", Shape::flat, 0, 5, 34, 64, 96, 48, 0.0f},
    {"flat 1", Shape::flat, 0, 1, 16, 28, 42, 21, 0.0f},
    {"flat 10", Shape::flat, 0, 10, 48, 92, 138, 69, 0.0f},
    {"ball 5", Shape::ball, 5, 0, 82, 160, 240, 48, -4.6193977f},  // -5 sin 67.5 deg
    {"ball 1", Shape::ball, 1, 0, 26, 48, 72, 24, -0.70710678f},   // -sin 45 deg
    {"bull 1 5", Shape::bull, 1, 5, 98, 192, 288, 48, -1.0f},
};

TEST(CutterMesh, CountsFollowTheTessellation) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  for (const auto& c : kMeshes) {
    const auto cutter = build(c, 20, 0.1f);
    ASSERT_NE(cutter, nullptr) << c.name;
    EXPECT_EQ(cutter->nPts(), c.points) << c.name;
    EXPECT_EQ(cutter->nFacets(), c.facets) << c.name;
    EXPECT_EQ(cutter->nEdges(), c.edges) << c.name;
    EXPECT_EQ(cutter->first_swept, c.first_swept) << c.name;
    float lowest = 1e9f, highest = -1e9f;
    for (const Vector3& v : cutter->vertices) {
      lowest = std::min(lowest, v.z);
      highest = std::max(highest, v.z);
    }
    EXPECT_NEAR(lowest, c.bottom, 1e-5) << c.name;
    EXPECT_EQ(highest, 20.0f) << c.name;
  }
}

// Every edge joins two facets, every facet has three edges, and every normal
// is a unit vector pointing out of the (convex) mesh.
TEST(CutterMesh, MeshesAreClosedWithOutwardNormals) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  for (const auto& c : kMeshes) {
    const auto cutter = build(c, 3, 0.1f);
    ASSERT_NE(cutter, nullptr);
    std::vector<int> sides(cutter->nFacets(), 0);
    for (const Edge& e : cutter->edges) {
      ASSERT_LT(e.a, e.b) << c.name;
      ASSERT_GE(e.facet1, 0) << c.name;
      ASSERT_GE(e.facet2, 0) << c.name;
      ASSERT_NE(e.facet1, e.facet2) << c.name;
      ++sides[e.facet1];
      ++sides[e.facet2];
      for (const int f : {e.facet1, e.facet2}) {
        const Facet& facet = cutter->facets[f];
        const int n = (facet.a == e.a || facet.a == e.b) + (facet.b == e.a || facet.b == e.b) +
                      (facet.c == e.a || facet.c == e.b);
        ASSERT_EQ(n, 2) << c.name << ": the edge is not a side of its facet";
      }
    }
    for (int s : sides) ASSERT_EQ(s, 3) << c.name;
    const Vector3 inside(0, 0, (3.0f + c.bottom) / 2);
    for (int j = 0; j < cutter->nFacets(); ++j) {
      const Facet& f = cutter->facets[j];
      const Vector3& a = cutter->vertices[f.a];
      const Vector3& b = cutter->vertices[f.b];
      const Vector3& d = cutter->vertices[f.c];
      const Vector3 centroid = (a + b + d) / 3.0f;
      EXPECT_NEAR(f.normal.length(), 1.0f, 1e-5) << c.name;
      EXPECT_GT(dot(f.normal, centroid - inside), 0.0f) << c.name;
      // A carving facet's normal is that of its plane: the sweeps judge
      // by it which facets face a motion.
      if (j >= cutter->first_swept) {
        EXPECT_NEAR(std::fabs(dot(f.normal, unit_normal(a, b, d))), 1.0f, 1e-5)
            << c.name << " " << j;
      }
    }
  }
}

// The carving facets are the lower part: below the equator (ball), the
// corner and bottom (bull) or the bottom disc (flat end).
TEST(CutterMesh, CarvingFacetsAreTheLowerPart) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  for (const auto& c : kMeshes) {
    const auto cutter = build(c, 3, 0.1f);
    for (int j = 0; j < cutter->nFacets(); ++j) {
      const Facet& f = cutter->facets[j];
      const float top =
          std::max({cutter->vertices[f.a].z, cutter->vertices[f.b].z, cutter->vertices[f.c].z});
      if (j >= cutter->first_swept) {
        EXPECT_LE(top, 0.0f) << c.name << " facet " << j;
        EXPECT_LT(f.normal.z, 0.0f) << c.name << " facet " << j;
      } else {
        EXPECT_GE(f.normal.z, 0.0f) << c.name << " facet " << j;
      }
    }
  }
}

TEST(CutterMesh, VerticalFacetsGetRasterKindZero) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  const auto cutter = make_flat_cutter(5, 3, 0.1f);
  for (int j = 16; j < 48; ++j) EXPECT_EQ(cutter->facets[j].raster_kind, 0) << j;  // the side band
  for (int j = 48; j < 64; ++j) {
    const Facet& f = cutter->facets[j];
    EXPECT_NE(f.raster_kind, 0) << j;
    // Prepared in raster order, with the plane of a horizontal facet.
    EXPECT_FALSE(out_of_raster_order(cutter->vertices[f.a], cutter->vertices[f.b]));
    EXPECT_FALSE(out_of_raster_order(cutter->vertices[f.b], cutter->vertices[f.c]));
    EXPECT_NEAR(f.dzdx, 0.0f, 1e-6);
    EXPECT_NEAR(f.dzdy, 0.0f, 1e-6);
  }
}

TEST(CutterMesh, ClassifyTriangle) {
  struct Case {
    float y1, y2, y3, nz;
    int kind;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 0},       {1, 1.00005f, 1.00009f, 1, 0},
      {1, 1, 2, 1, 1},       {1, 1.00009f, 2, -1, 1},
      {1, 2, 2, 1, 2},       {1, 2, 2.00009f, -1, 2},
      {1, 1.5f, 2, 0.5f, 3}, {1, 1.5f, 2, -0.5f, 4},
      {1, 1.5f, 2, 0.0f, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_triangle(c.y1, c.y2, c.y3, c.nz), c.kind);
}

TEST(CutterMesh, ToleranceOutsideItsRangeGivesNone) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  EXPECT_EQ(make_flat_cutter(5, 3, 0), nullptr);
  EXPECT_EQ(make_flat_cutter(5, 3, -0.1f), nullptr);
  EXPECT_EQ(make_flat_cutter(0.05f, 3, 0.1f), nullptr);  // tol = 2 R
  EXPECT_EQ(make_flat_cutter(0, 3, 0.1f), nullptr);
  EXPECT_EQ(make_ball_cutter(-1, 3, 0.1f), nullptr);
  EXPECT_EQ(make_bull_cutter(5, 5, 3, 0.1f), nullptr);      // no flat part: rho = 0
  EXPECT_EQ(make_bull_cutter(4.96f, 5, 3, 0.1f), nullptr);  // rho below tol / 2
  EXPECT_EQ(make_bull_cutter(6, 5, 3, 0.1f), nullptr);
  EXPECT_EQ(make_flat_cutter(5, std::nanf(""), 0.1f), nullptr);
  EXPECT_EQ(make_ball_cutter(5, 3, 1e-12f), nullptr);  // absurd mesh size
  // Just inside the range the angle asks for two sides: three are built.
  const auto coarse = make_flat_cutter(0.06f, 3, 0.1f);
  ASSERT_NE(coarse, nullptr);
  EXPECT_EQ(coarse->nPts(), 8);
  EXPECT_EQ(coarse->nEdges(), 18);
}

TEST(CutterRegistry, ShapeFollowsTheRadii) {
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  ASSERT_EQ(zbuf_add_cutter(0, 3, 10, 0.1f), 0);
  ASSERT_EQ(zbuf_add_cutter(2, 0, 10, 0.1f), 1);
  ASSERT_EQ(zbuf_add_cutter(1, 5, 10, 0.1f), 2);
  const auto extent = [](const Cutter& c) {
    float r = 0, low = 0;
    for (const Vector3& v : c.vertices) {
      r = std::max(r, std::hypot(v.x, v.y));
      low = std::min(low, v.z);
    }
    return std::pair{r, low};
  };
  EXPECT_EQ(zbuf_cutter(0)->first_swept, 3 * zbuf_cutter(0)->nPts() / 2 - 3);  // 3n of 2n + 2
  EXPECT_NEAR(extent(*zbuf_cutter(0)).first, 3, 1e-5);
  EXPECT_NEAR(extent(*zbuf_cutter(0)).second, 0, 1e-6);
  EXPECT_NEAR(extent(*zbuf_cutter(1)).first, 2, 1e-5);
  EXPECT_LT(extent(*zbuf_cutter(1)).second, -1.5f);
  EXPECT_NEAR(extent(*zbuf_cutter(2)).first, 5, 1e-5);
  EXPECT_NEAR(extent(*zbuf_cutter(2)).second, -1, 1e-6);
  EXPECT_EQ(zbuf_add_cutter(5, 5, 10, 0.1f), -1);  // the builder refuses
}

TEST(CutterRegistry, TenSlotsNeverReused) {
  reset_cutter_registry();  // these count slots from the first
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  for (int i = 0; i < kCutterSlots; ++i) ASSERT_EQ(zbuf_add_cutter(0, 1 + i, 5, 0.1f), i);
  EXPECT_EQ(zbuf_add_cutter(0, 3, 5, 0.1f), -1);
  zbuf_delete_cutter(4);
  EXPECT_EQ(zbuf_cutter(4), nullptr);
  zbuf_delete_cutter(4);  // a second delete is harmless
  zbuf_delete_cutter(99);
  EXPECT_EQ(zbuf_add_cutter(0, 3, 5, 0.1f), -1);
  EXPECT_NE(zbuf_cutter(5), nullptr);
  EXPECT_EQ(zbuf_cutter(-1), nullptr);
  EXPECT_EQ(zbuf_cutter(10), nullptr);
}

TEST(CutterRegistry, NegativeGridStepIsRefused) {
  reset_cutter_registry();  // these count slots from the first
  zbuf_set_step(-99999.0f);
  EXPECT_EQ(zbuf_add_cutter(0, 3, 5, 0.1f), -1);
  zbuf_set_step(0);  // before any grid: not refused
  EXPECT_EQ(zbuf_add_cutter(0, 3, 5, 0.1f), 0);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(CutterDump, FacetsOfThePlacedCutter) {
  reset_cutter_registry();  // these count slots from the first
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  ASSERT_EQ(zbuf_add_cutter(0, 1, 5, 0.1f), 0);  // 7 bottom facets
  testkit::ScratchDir dir;
  zbuf_dump_cutter(dir / "cutter.txt", 0, 10, 20, 5);
  const auto lines = lines_of(testkit::read_file(dir / "cutter.txt"));
  ASSERT_EQ(lines.size(), 1u + 7 * 4);
  EXPECT_EQ(lines[0], "3 0 * facets");
  // The first bottom facet (B0, centre, B1) in raster order: the centre and
  // B0 share y = 0 (centre first by x), then B1 at angle 2 pi / 7.
  EXPECT_EQ(lines[1], "3");
  EXPECT_EQ(lines[2], "    10.000    20.000     5.000");
  EXPECT_EQ(lines[3], "    11.000    20.000     5.000");
  EXPECT_EQ(lines[4], "    10.623    20.782     5.000");
  zbuf_dump_cutter(dir / "none.txt", 3, 0, 0, 0);
  EXPECT_FALSE(testkit::file_exists(dir / "none.txt"));
  zbuf_dump_cutter(dir / "no/dir.txt", 0, 0, 0, 0);  // silently skipped
}

TEST(CutterDump, SweptFacetsWithTheExtrudedRim) {
  reset_cutter_registry();  // these count slots from the first
  ASSERT_EQ(zbuf_create(0.5f, 0, 10, 0, 10, 0, 0), 0);
  ASSERT_EQ(zbuf_add_cutter(0, 1, 5, 0.1f), 0);
  testkit::ScratchDir dir;
  // Sideways: the bottom does not face the motion; the 7 rim edges lie
  // between it and the side band and give 2 triangles each.
  zbuf_dump_sweep(dir / "side.txt", 0, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(lines_of(testkit::read_file(dir / "side.txt")).size(), 1u + (7 + 14) * 4);
  // A plunge: the bottom faces the motion; nothing is extruded.
  zbuf_dump_sweep(dir / "plunge.txt", 0, 0, 0, 1, 0, 0, 0);
  const auto lines = lines_of(testkit::read_file(dir / "plunge.txt"));
  ASSERT_EQ(lines.size(), 1u + 7 * 4);
  EXPECT_EQ(lines[2], "     0.000     0.000     0.000");  // placed at the end point
}

}  // namespace
}  // namespace zmt::geom
