// The query of the projection kernel: the height profile of the tool's
// reference point along a segment (x1, y1)-(x2, y2) of the plane. The
// segment gives a frame (u across it, v along it); every surface patch and
// section bundle of the set-up is cut with the vertical plane of the
// segment, the curve pieces near it give candidate points (long edges a tube
// that is cut like a patch), and the profile walk turns both into heights.
#pragma once

#include <array>
#include <vector>

#include "drillpath/projpatch.h"
#include "drillpath/projstate.h"

namespace zmt::drill {

// Rows (s, -c, 0), (c, s, 0), (0, 0, 1) of a segment of direction (c, s):
// u = s x - c y across it, v = c x + s y along it.
using SegmentFrame = std::array<float, 9>;

void segment_frame(float x1, float y1, float x2, float y2, SegmentFrame& frame);
void to_frame(const SegmentFrame& frame, float x, float y, float& u, float& v);
// A point of space into the frame: the product of the matrix rows with it,
// or the point as it is when the matrix's first element marks no frame.
void to_frame(const SegmentFrame& frame, const Vec3& point, Vec3& out);
void from_frame(const SegmentFrame& frame, float u, float v, float& x, float& y);
// The frame box (umin, umax, vmin, vmax) of an XY box's four corners.
FrameBox box_to_frame(const SegmentFrame& frame, float xmin, float xmax, float ymin, float ymax);
void grow_frame_box(FrameBox& box, float u, float v);

// The strip of a curve piece around the plane u: half width w = f + reach
// radius, candidates strictly inside (u - w + 0.005, u + w - 0.005).
struct Strip {
  float w = 0.0f;
  float low = 0.0f;
  float high = 0.0f;
  float w2 = 0.0f;
};
Strip set_strip(float f, float u, float reach_radius);

// Stores the point (frame coordinates) as a candidate of the query when it
// lies in the strip and vmin <= v <= vmax.
void add_candidate(float f, float u, float reach_radius, const Strip& strip, float pu, float pv,
                   float pz, int mode, float vmin, float vmax);

// The crossing (v, z) of the edge p-q with the plane u0; an end within 0.001
// of the plane is first moved to u0 + 0.001. False when the edge does not
// cross.
bool cross_plane(FramePoint& p, FramePoint& q, float u0, float& v, float& z);

// Sections of code 4 from the polylines of the section bundles crossed by
// the plane u between vs and ve.
void proj_select(float u, float vs, float ve, const SegmentFrame& frame);

// A point of a query's answer.
struct PlanePoint {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The profile of the segment; the search width and the thinning length
// reach the thinning of the profile.
void proj_search(float x1, float y1, float x2, float y2, float width, float thinning_length,
                 float& profile_result, std::vector<PlanePoint>& output);

// The profile turned back into plane coordinates.
void to_plane_output(const SegmentFrame& frame, std::vector<PlanePoint>& output);

// The query of drillpath: a segment shorter than 0.01 becomes the segment
// to (x2 + 1, y2 + 1), searched with width 0.01; the point flag is then 1,
// else the number of output points. For a point the first output point is
// the height at the point itself.
void proj_segment(float x1, float y1, float x2, float y2, float thinning_length,
                  std::vector<PlanePoint>& output, int& flag);

// drillpath's query of the point (x, y) (proj_segment with the point as both
// ends): the height there, but no_contact where the tool touches nothing even
// under a depth limit, so that a contact missed on the part can be told from
// a hole with nothing of the part under it.
float point_contact(float x, float y, float thinning_length, int& flag);

// The highest height of the tool's reference point along the segment
// (x1, y1)-(x2, y2), from the sections and candidates of its search, each
// taken at its highest place within the segment; no_height where the tool
// touches nothing along it.
float proj_highest(float x1, float y1, float x2, float y2);

}  // namespace zmt::drill
