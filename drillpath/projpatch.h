// Geometry of the segment search in the frame of the query segment (u across
// it, v along it, z up): the quick test of a segment against a box, the cut
// of a patch of tool-reference points by the vertical plane u = u0 into
// section segments, and the tube of tool-reference points that stands for
// the tool around a long curve edge.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "drillpath/projtool.h"

namespace zmt::drill {

// A piece of the tool-reference surface in the plane of the segment.
struct SectionSegment {
  float va = 0.0f;
  float za = 0.0f;
  float vb = 0.0f;
  float zb = 0.0f;
  std::int16_t code = 0;
};

// The text of the kernel's capacity stops.
inline constexpr std::string_view too_many_points_text = "to many points call your support";

// Code of the sections that section bundles give.
inline constexpr std::int16_t bundle_code = 4;

// Room of the section table.
inline constexpr int section_capacity = 300000;

// The section table of one query. Adding the entry that would bring the count
// to the capacity stops the program with the table's message (naming the u
// of the query) before anything is stored.
class SectionTable {
 public:
  explicit SectionTable(int capacity = section_capacity) : capacity_(capacity) {}
  void clear(float u);
  void add(const SectionSegment& segment);
  int size() const { return static_cast<int>(entries_.size()); }
  SectionSegment& operator[](int i) { return entries_[static_cast<std::size_t>(i)]; }
  const SectionSegment& operator[](int i) const { return entries_[static_cast<std::size_t>(i)]; }
  std::vector<SectionSegment>& entries() { return entries_; }

 private:
  std::vector<SectionSegment> entries_;
  int capacity_;
  float u_ = 0.0f;
};

// A point in frame coordinates.
struct FramePoint {
  float u = 0.0f, v = 0.0f, z = 0.0f;
};

// Points of a patch or a tube in frame coordinates, line after line.
struct PatchPoints {
  std::vector<float> u, v, z;
  void resize(std::size_t n) {
    u.resize(n);
    v.resize(n);
    z.resize(n);
  }
  std::size_t size() const { return u.size(); }
};

// 1 unless both ends lie beyond the same side of the box (touching counts as
// meeting). With swap not 0 the X bounds are the second pair and the Y
// bounds the first pair.
int segment_meets_box(float x1, float y1, float x2, float y2, float xmin, float xmax, float ymin,
                      float ymax, float xmin2, float xmax2, int swap);

// Cuts the cells of a patch of `lines` lines of `points` points from index
// base with the plane u = u0: one section segment of code `mode` per cell
// that the plane crosses. Cells with a missing point are skipped.
void section_patch(int points, int lines, int base, int mode, float u0, const PatchPoints& patch,
                   SectionTable& sections);

// The frame of an edge p -> q: e2 its horizontal normal, e1 = t x e2 (up
// for a horizontal edge). False for an edge standing upright.
using Vec3 = std::array<float, 3>;
bool edge_frame(const Vec3& p, const Vec3& q, Vec3& e1, Vec3& e2);

// Frame box (umin, umax, vmin, vmax) of a tube.
using FrameBox = std::array<float, 4>;

// Two half rings of tool-reference points over the ends of the edge p -> q,
// appended to the patch from index `count` as two lines of `ring_size`
// points; count grows by 2 ring_size. False (nothing added) for an edge
// standing upright. With thin_rings set the ring of a flat tool is thinned.
bool edge_tube(const std::vector<Direction>& directions, float contact_tolerance,
               PatchPoints& patch, int& ring_size, const Vec3& p, const Vec3& q, float reach_height,
               int& count, FrameBox& box, bool thin_rings = false);

}  // namespace zmt::drill
