/*
 * Finds the heights at which the tool meets the loaded part along a segment or at a point. The
 * query is turned into a frame where the segment has one u and runs along v. Entities whose turned
 * box meets it fill two kernel tables: sections from patches, tubes and bundles, and candidates
 * from curve points. The tables are then either walked into a profile, which is turned back to X
 * and Y, or read for their highest value only. The tables and the patch buffer belong to the
 * shared kernel and each query overwrites them, so one query must end before the next begins.
 */
#include "drillpath/projsearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "drillpath/cpoint.h"
#include "drillpath/projinit.h"
#include "drillpath/projwalk.h"
#include "partdata/toolpath.h"
#include "system/separator.h"

namespace zmt::drill {

namespace {

constexpr float point_segment = 0.01f;  // shorter segments are points
constexpr float plane_slack = 0.001f;
constexpr float duplicate_distance = 0.002f;
constexpr int tube_code = 0;
// Curve pieces of this mode are sampled at the finer step and get no tube, however long the edge.
constexpr int quarter_chord_mode = 3;
constexpr float piece_margin = 0.2f;
// First element of a matrix that stands for no frame.
constexpr float no_frame = -9999.0f;

bool is_separator_x(float x) { return x > sys::separator_threshold; }

}  // namespace

// The rows give u to the right of the direction of travel, v along it, and z unchanged. For (0,
// 0)-(3, 4), c = 0.6 and s = 0.8, so the end goes to u = 0.8 * 3 - 0.6 * 4 = 0 and v = 5. The
// origin stays where it is, so v at the start is generally not 0. The ends must differ, since the
// length is a divisor.
void segment_frame(float x1, float y1, float x2, float y2, SegmentFrame& frame) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float c = dx / length, s = dy / length;
  frame = {s, -c, 0.0f, c, s, 0.0f, 0.0f, 0.0f, 1.0f};
}

void to_frame(const SegmentFrame& m, float x, float y, float& u, float& v) {
  u = m[0] * x + m[1] * y;
  v = m[3] * x + m[4] * y;
}

void to_frame(const SegmentFrame& m, const Vec3& point, Vec3& out) {
  if (m[0] == no_frame) {
    out = point;
    return;
  }
  // The copy lets the caller pass the same variable as point and out.
  const Vec3 p = point;
  for (std::size_t row = 0; row < 3; ++row)
    out[row] = m[3 * row] * p[0] + m[3 * row + 1] * p[1] + m[3 * row + 2] * p[2];
}

void from_frame(const SegmentFrame& m, float u, float v, float& x, float& y) {
  // s = m[0] = m[4], c = m[3] = -m[1]: x = s u + c v, y = s v - c u.
  x = m[0] * u + m[3] * v;
  y = m[4] * v - m[3] * u;
}

void grow_frame_box(FrameBox& box, float u, float v) {
  box = {std::min(box[0], u), std::max(box[1], u), std::min(box[2], v), std::max(box[3], v)};
}

// The result encloses the turned corners, so it may accept an entity the segment misses but does
// not lose one it meets. At 45 degrees a box from 0 to 1 both ways becomes u -0.71 to 0.71 and v 0
// to 1.41.
FrameBox box_to_frame(const SegmentFrame& frame, float xmin, float xmax, float ymin, float ymax) {
  FrameBox box{999999.0f, -999999.0f, 999999.0f, -999999.0f};
  for (float x : {xmin, xmax}) {
    for (float y : {ymin, ymax}) {
      float u = 0.0f, v = 0.0f;
      to_frame(frame, x, y, u, v);
      grow_frame_box(box, u, v);
    }
  }
  return box;
}

// With f = 4, a reach radius of 1 and u = 10, w is 5 and the strip runs from 5.005 to 14.995,
// which leaves out points that would only graze its edge.
Strip set_strip(float f, float u, float reach_radius) {
  const float w = f + reach_radius;
  return {w, u - w + 0.005f, u + w - 0.005f, w * w};
}

void add_candidate(float f, float u, float reach_radius, const Strip& strip, float pu, float pv,
                   float pz, int mode, float vmin, float vmax) {
  if (!(pu > strip.low && pu < strip.high) || pv < vmin || pv > vmax) return;
  const float d2 = (pu - u) * (pu - u);
  // Without f the half width along v shrinks as the point lies further from the plane: reach
  // radius 5 and a point 3 away give the root of 25 - 9, which is 4. With f above 0 it is the
  // reach radius.
  const float h = !(f > 0.0f) ? std::sqrt(std::max(strip.w2 - d2, 0.0f)) : reach_radius;
  kernel().candidates.add({pv, pz, h, d2, static_cast<std::int16_t>(mode)});
}

bool cross_plane(FramePoint& p, FramePoint& q, float u0, float& v, float& z) {
  // An end within the slack is put on the far side, in the caller's own point. For u0 = 5 an end
  // at 5.0005 becomes 5.001, so no end is left undecided.
  if (std::fabs(p.u - u0) < plane_slack) p.u = u0 + plane_slack;
  if (std::fabs(q.u - u0) < plane_slack) q.u = u0 + plane_slack;
  if ((p.u < u0) == (q.u < u0) || std::fabs(q.u - p.u) < 0.0001f) return false;
  const float t = (u0 - p.u) / (q.u - p.u);
  v = p.v + t * (q.v - p.v);
  z = p.z + t * (q.z - p.z);
  return true;
}

namespace {

struct Crossing {
  float v, z;
};

bool is_valid(const Crossing& c) { return c.v < sys::separator_threshold; }

// The sections of one polyline's crossings: two make one section; more are
// cleared of near duplicates, sorted by v and paired, an odd count none.
void pair_crossings(std::vector<Crossing>& crossings) {
  SectionTable& sections = kernel().sections;
  if (crossings.size() == 2) {
    sections.add({crossings[0].v, crossings[0].z, crossings[1].v, crossings[1].z, bundle_code});
    return;
  }
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    if (crossings[i].v > sys::separator_threshold) continue;
    for (std::size_t j = i + 1; j < crossings.size(); ++j) {
      // Both points of a near duplicate are struck out, not one, which keeps the count even where
      // a polyline only touches the plane. Crossings at v 2, 5, 5 and 9 with equal z leave 2 and
      // 9, one section; dropping a single 5 would leave three and no section.
      if (std::fabs(crossings[i].z - crossings[j].z) + std::fabs(crossings[i].v - crossings[j].v) <=
          duplicate_distance) {
        crossings[i].v = crossings[j].v = sys::separator_value;
        break;
      }
    }
  }
  // Sorting puts the struck-out points behind the valid ones, and makes neighbours the entry and
  // exit of the polyline.
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const Crossing& a, const Crossing& b) { return a.v < b.v; });
  const auto valid =
      static_cast<std::size_t>(std::count_if(crossings.begin(), crossings.end(), is_valid));
  if (valid % 2 != 0) return;
  for (std::size_t i = 0; i + 1 < valid; i += 2)
    sections.add(
        {crossings[i].v, crossings[i].z, crossings[i + 1].v, crossings[i + 1].z, bundle_code});
}

// The crossings of the plane u with one polyline of k points from the node
// on; returns the node after it.
CPointRef polyline_crossings(CPointRef node, int k, float u, const SegmentFrame& frame,
                             std::vector<Crossing>& crossings) {
  FramePoint p;
  for (int i = 0; i < k && node != cpoint_none; ++i) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    cpoint_get(node, x, y, z, node);
    FramePoint q{x, y, z};
    if (i == 0) {
      if (z < sys::separator_threshold) to_frame(frame, x, y, q.u, q.v);
    } else if (z <= sys::separator_threshold) {
      to_frame(frame, x, y, q.u, q.v);
      Crossing c{};
      if (p.z <= sys::separator_threshold && cross_plane(p, q, u, c.v, c.z)) crossings.push_back(c);
    }
    // Done after cross_plane, so that a vertex moved off the plane keeps its new u for the next
    // edge and both edges see it on the same side.
    p = q;
  }
  return node;
}

// Touching counts as meeting. It needs vs not above ve, which holds because v rises along the
// segment.
bool box_holds(const FrameBox& box, float u, float vs, float ve) {
  return box[0] <= u && u <= box[1] && ve >= box[2] && vs <= box[3];
}

}  // namespace

void proj_select(float u, float vs, float ve, const SegmentFrame& frame) {
  const ProjectionKernel& k = kernel();
  std::vector<Crossing> crossings;
  for (int i = 1; i <= k.bundles.size(); ++i) {
    const KernelBundle b = k.bundles.get(i);
    if (b.head == cpoint_none ||
        !box_holds(box_to_frame(frame, b.xmin, b.xmax, b.ymin, b.ymax), u, vs, ve))
      continue;
    CPointRef node = b.head;
    while (node != cpoint_none) {
      // A bundle's chain is a count, that many points, then the next count; a count of 0 or less
      // ends it. Reading a polyline must therefore stop exactly at the node after its last point.
      std::int32_t count = 0;
      cpoint_get_value(node, count, node);
      if (count <= 0) break;
      crossings.clear();
      node = polyline_crossings(node, count, u, frame, crossings);
      if (!crossings.empty()) pair_crossings(crossings);
    }
  }
}

namespace {

// The entity's points from its chain into the patch arrays, turned into
// frame coordinates (separators as they are).
void load_patch(const KernelEntity& e, const SegmentFrame& frame, PatchPoints& patch) {
  const std::size_t n = static_cast<std::size_t>(std::max(e.line_length, 0)) *
                        static_cast<std::size_t>(std::max(e.line_count, 0));
  patch.resize(n);
  CPointRef node = e.head;
  for (std::size_t i = 0; i < n; ++i) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    cpoint_get(node, x, y, z, node);
    if (x < sys::separator_threshold)
      to_frame(frame, x, y, patch.u[i], patch.v[i]);
    else {
      // Turning a separator would mix its coordinates and could bring it below the threshold, so
      // that section_patch no longer saw a missing point.
      patch.u[i] = x;
      patch.v[i] = y;
    }
    patch.z[i] = z;
  }
}

// The number of pieces an edge of length d is cut into with the step; a
// step that gives no finite count leaves the edge whole.
std::int64_t pieces_of(float d, float step) {
  // An edge of 2.5 with step 1 gives 3 pieces; an exact multiple gets one more than needed. A step
  // of 0 gives an infinite or undefined quotient, and so 1.
  const float k = std::trunc(d / step) + 1.0f;
  return std::isfinite(k) && k >= 1.0f ? static_cast<std::int64_t>(k) : 1;
}

struct PieceQuery {
  const SegmentFrame& frame;
  float u, vs, ve;
};

// The candidates and tubes of one curve piece.
void curve_piece(const KernelEntity& e, const PieceQuery& q) {
  ProjectionKernel& k = kernel();
  const ToolSizes sizes = tool_sizes(e.radius, k.f, 0.0f);
  // Points beyond the ends of the segment count too, because a tool standing at an end reaches
  // past it.
  const float margin = k.f + sizes.reach_radius + piece_margin;
  const float umin = q.u - margin, umax = q.u + margin;
  const float vmin = q.vs - margin, vmax = q.ve + margin;
  const Strip strip = set_strip(k.f, q.u, sizes.reach_radius);
  const auto candidate = [&](const FramePoint& p) {
    add_candidate(k.f, q.u, sizes.reach_radius, strip, p.u, p.v, p.z, e.mode, vmin, vmax);
  };
  CPointRef node = e.head;
  FramePoint p;
  bool p_separator = true;
  for (int i = 0; i < e.line_length && node != cpoint_none; ++i) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    cpoint_get(node, x, y, z, node);
    if (i == 0) {
      p_separator = !(x < sys::separator_threshold);
      p = {x, y, z};
      if (!p_separator) {
        to_frame(q.frame, x, y, p.u, p.v);
        candidate(p);
      }
      continue;
    }
    if (is_separator_x(x)) {
      p = {x, y, z};
      p_separator = true;
      continue;
    }
    FramePoint point{0.0f, 0.0f, z};
    to_frame(q.frame, x, y, point.u, point.v);
    if (p_separator) {
      candidate(point);
    } else if (segment_meets_box(p.u, p.v, point.u, point.v, umin, umax, vmin, vmax, 0.0f, 0.0f,
                                 0) != 0) {
      const float du = point.u - p.u, dv = point.v - p.v, dz = point.z - p.z;
      const float d = std::sqrt(du * du + dv * dv + dz * dz);
      // A long edge is cut as a tube instead of being sampled, which would take more than ten
      // candidates. An upright one gets no tube, so only its end points stand for it. The tube
      // starts at index 0 and overwrites the patch buffer.
      if (d > sizes.ten_chords && e.mode != quarter_chord_mode) {
        int ring = 0, count = 0;
        FrameBox box{};
        if (edge_tube(k.directions, k.contact_tolerance, k.patch, ring, {p.u, p.v, p.z},
                      {point.u, point.v, point.z}, sizes.reach_height, count, box) &&
            box_holds(box, q.u, q.vs, q.ve))
          section_patch(ring, 2, 0, tube_code, q.u, k.patch, k.sections);
      } else {
        const float step = e.mode == quarter_chord_mode ? sizes.quarter_chord : sizes.chord;
        const std::int64_t n = pieces_of(d, step);
        // Only inner points are added here, at 1/3 and 2/3 for three pieces; the end follows
        // below, and the start was tried as the end of the edge before or as the first point of
        // its run.
        for (std::int64_t j = 1; j < n; ++j) {
          const float t = static_cast<float>(j) / static_cast<float>(n);
          candidate({p.u + t * du, p.v + t * dv, p.z + t * dz});
        }
      }
      candidate(point);
    }
    p = point;
    p_separator = false;
  }
}

}  // namespace

void to_plane_output(const SegmentFrame& frame, std::vector<PlanePoint>& output) {
  const ProjectionKernel& k = kernel();
  output.clear();
  for (const ProfileSample& s : k.profile_table) {
    PlanePoint point{0.0f, 0.0f, s.z};
    from_frame(frame, k.profile_u, s.v, point.x, point.y);
    output.push_back(point);
  }
}

namespace {

float segment_length(float x1, float y1, float x2, float y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// A segment of a query in its frame: u across it, vs and ve along it.
struct SearchedSegment {
  SegmentFrame frame{};
  float u = 0.0f, vs = 0.0f, ve = 0.0f;
};

// The tables of a query along (x1, y1)-(x2, y2): the sections of the
// surface patches, of the tubes of long curve edges and of the section
// bundles, and the candidates of the curve pieces. A segment shorter than a
// point becomes the segment to (x1 + 1, y2).
SearchedSegment search_segment(float x1, float y1, float x2, float y2) {
  // The callers lengthen a short segment before the call; here the ends must already differ.
  ProjectionKernel& k = kernel();
  k.candidates.clear();
  SearchedSegment s;
  segment_frame(x1, y1, x2, y2, s.frame);
  float unused = 0.0f;
  // Both ends have the same u apart from rounding, so the one from the start is dropped.
  to_frame(s.frame, x2, y2, s.u, s.ve);
  to_frame(s.frame, x1, y1, unused, s.vs);
  k.sections.clear(s.u);
  if (k.debug)
    debug_line({std::string_view("debut inter surface"), std::int32_t{k.entities.size()},
                std::int32_t{entities_in_memory + 1}});
  // Entities are numbered from 1, surface patches first and curve pieces from first_curve_piece
  // on.
  for (int i = 1; i < k.first_curve_piece; ++i) {
    const KernelEntity e = load_entity(i);
    if (!box_holds(box_to_frame(s.frame, e.xmin, e.xmax, e.ymin, e.ymax), s.u, s.vs, s.ve))
      continue;
    load_patch(e, s.frame, k.patch);
    section_patch(e.line_length, e.line_count, 0, e.mode, s.u, k.patch, k.sections);
  }
  if (k.debug) debug_line({std::string_view("debut inter c "), std::int32_t{k.curve_pieces}});
  const PieceQuery query{s.frame, s.u, s.vs, s.ve};
  for (int i = k.first_curve_piece; i <= k.entities.size(); ++i) {
    const KernelEntity e = load_entity(i);
    if (box_holds(box_to_frame(s.frame, e.xmin, e.xmax, e.ymin, e.ymax), s.u, s.vs, s.ve))
      curve_piece(e, query);
  }
  if (k.debug) {
    debug_line({std::string_view("debut des ce"), std::int32_t{k.candidates.size()}});
    debug_line({std::string_view(" ")});
  }
  proj_select(s.u, s.vs, s.ve, s.frame);
  return s;
}

}  // namespace

void proj_search(float x1, float y1, float x2, float y2, float width, float thinning_length,
                 float& profile_result, std::vector<PlanePoint>& output) {
  ProjectionKernel& k = kernel();
  const float length = segment_length(x1, y1, x2, y2);
  // The length was measured before this change, so the test after the walk still recognises a
  // point query.
  if (length < point_segment) x2 = x1 + 1.0f;
  const SearchedSegment s = search_segment(x1, y1, x2, y2);
  profile_walk(s.u, s.vs, s.ve, width, k.depth_reference, thinning_length, k.f, s.vs, s.ve,
               profile_result);
  to_plane_output(s.frame, output);
  if (length < point_segment && !output.empty()) {
    // A point query answers with exactly two points: the first sample, and the lengthened end at
    // the same height.
    output.resize(2);
    output[1] = {x2, y2, output[0].z};
  }
}

float proj_highest(float x1, float y1, float x2, float y2) {
  ProjectionKernel& k = kernel();
  // A segment shorter than a point is searched as the point query is, and
  // taken at its start only.
  const bool point = segment_length(x1, y1, x2, y2) < point_segment;
  SearchedSegment s = search_segment(x1, y1, point ? x1 + 1.0f : x2, y2);
  // Narrowed only after the search, which needed a real direction; from here on each v is clamped
  // to the start.
  if (point) s.ve = s.vs;
  orient_sections(k.sections);
  // Sections are straight between their ends and a candidate's bump is
  // highest over its own v: each is taken at those places, clamped to the
  // segment, so that none is missed between samples, however narrow.
  const auto on_segment = [&](float v) { return std::clamp(v, s.vs, s.ve); };
  // One sample goes through both loops with only its v set anew. If both tables are empty, its z
  // is still no_height.
  ProfileSample highest{s.vs, no_height, no_height, 0, false};
  for (int i = 0; i < k.sections.size(); ++i) {
    const int one[] = {i};
    for (float v : {k.sections[i].va, k.sections[i].vb}) {
      highest.v = on_segment(v);
      section_height(highest, k.sections, one);
    }
  }
  for (int i = 1; i <= k.candidates.size(); ++i) {
    const int one[] = {i};
    // A candidate may lie beyond the segment: with vs = 0 and ve = 10, one at v = -2 is taken at
    // 0.
    highest.v = on_segment(k.candidates.get(i).v);
    candidate_height(highest, k.candidates, one, k.f, k.profile);
  }
  return highest.z;
}

void proj_segment(float x1, float y1, float x2, float y2, float thinning_length,
                  std::vector<PlanePoint>& output, int& flag) {
  const float length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  if (length < point_segment) {
    // The lengthened segment is about 1.41 long, so proj_search treats it as an ordinary one and
    // may return several points; the flag of 1 is set from the length before the change.
    x2 += 1.0f;
    y2 += 1.0f;
  }
  float profile_result = -99999.0f;
  proj_search(x1, y1, x2, y2, point_segment, thinning_length, profile_result, output);
  flag = length < point_segment ? 1 : static_cast<int>(output.size());
}

float point_contact(float x, float y, float thinning_length, int& flag) {
  ProjectionKernel& k = kernel();
  const int depth_flag = k.depth_flag;
  // The depth flag is off for this query only and is put back before returning.
  k.depth_flag = 0;
  std::vector<PlanePoint> answer;
  proj_segment(x, y, x, y, thinning_length, answer, flag);
  k.depth_flag = depth_flag;
  // The flag is 1 for a point even when no sample came back, so no_contact is what tells an empty
  // answer.
  return answer.empty() ? no_contact : answer.front().z;
}

}  // namespace zmt::drill
