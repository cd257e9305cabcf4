/*
 * Works in the frame of a query segment and gives the pieces of section that lie in the vertical
 * plane u = u0. A patch is cut cell by cell, and a complete cell that the plane crosses adds one
 * segment to the section table. A curve edge is first made into a patch of its own, two equal
 * rings of points, which the same cutting routine can take. Results go into the table, patch,
 * count and box the caller passes.
 */
#include "drillpath/projpatch.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "system/runmark.h"
#include "system/separator.h"

namespace zmt::drill {

namespace rio = platform::rio;

void SectionTable::clear(float u) {
  entries_.clear();
  u_ = u;
}

void SectionTable::add(const SectionSegment& segment) {
  // The count includes the entry about to be added, so the default room of 300000 holds at most
  // 299999 entries.
  const int count = size() + 1;
  if (count >= capacity_) {
    rio::write_free(rio::console, {std::string_view("lrdim"), std::int32_t{count},
                                   std::int32_t{section_capacity}, too_many_points_text, u_});
    sys::errmsg("lrdim " + std::string(too_many_points_text));
    sys::errmsg("try to limit the window ");
    sys::errfatal(100, "lr");
  }
  entries_.push_back(segment);
}

// A quick refusal, not an exact test: a segment passing a corner diagonally still gives 1. With a
// box from 0 to 1 both ways, (-1, 0.5)-(0.5, 2.5) misses it but is let through.
int segment_meets_box(float x1, float y1, float x2, float y2, float xmin, float xmax, float ymin,
                      float ymax, float xmin2, float xmax2, int swap) {
  const float x_low = swap != 0 ? xmin2 : xmin, x_high = swap != 0 ? xmax2 : xmax;
  const float y_low = swap != 0 ? xmin : ymin, y_high = swap != 0 ? xmax : ymax;
  const bool apart = (x1 < x_low && x2 < x_low) || (x1 > x_high && x2 > x_high) ||
                     (y1 < y_low && y2 < y_low) || (y1 > y_high && y2 > y_high);
  return apart ? 0 : 1;
}

namespace {

bool is_missing(const PatchPoints& patch, std::size_t i) {
  return patch.u[i] >= sys::separator_threshold || patch.z[i] >= sys::separator_threshold;
}

// The crossings of one cell, walked a -> b -> c -> d -> a; a corner within
// 0.001 of the plane counts as lying 0.001 beyond it.
int cell_crossings(const FramePoint (&corner)[4], float u0, FramePoint (&crossing)[8]) {
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    const FramePoint& a = corner[k];
    const FramePoint& b = corner[(k + 1) % 4];
    if ((a.u < u0) == (b.u < u0)) continue;
    const float du = b.u - a.u;
    // With u0 = 3 and ends at u 2 and 6, t is 0.25. Ends closer than 0.001 are both stored instead
    // of dividing by a tiny du, hence the room for two points on each of four edges.
    if (std::fabs(du) >= 0.001f) {
      const float t = (u0 - a.u) / du;
      crossing[n++] = {u0, a.v + t * (b.v - a.v), a.z + t * (b.z - a.z)};
    } else {
      crossing[n++] = a;
      crossing[n++] = b;
    }
  }
  return n;
}

}  // namespace

void section_patch(int points, int lines, int base, int mode, float u0, const PatchPoints& patch,
                   SectionTable& sections) {
  for (int line = 0; line + 1 < lines; ++line) {
    for (int point = 0; point + 1 < points; ++point) {
      const std::size_t a = static_cast<std::size_t>(base + line * points + point);
      const std::size_t d = a + static_cast<std::size_t>(points);
      // The corners go round the cell, so that neighbours in the list share an edge and not a
      // diagonal.
      const std::size_t index[4] = {a, a + 1, d + 1, d};
      FramePoint corner[4];
      bool missing = false;
      for (int k = 0; k < 4; ++k) {
        const std::size_t i = index[k];
        missing = missing || is_missing(patch, i);
        // Only the copy is moved, and the same way in each cell that shares the corner, so
        // neighbouring cells agree on its side of the plane.
        const float u = std::fabs(patch.u[i] - u0) < 0.001f ? u0 + 0.001f : patch.u[i];
        corner[k] = {u, patch.v[i], patch.z[i]};
      }
      if (missing) continue;
      FramePoint crossing[8];
      const int n = cell_crossings(corner, u0, crossing);
      if (n < 2) continue;
      int first = 0, second = 1;
      // A cell crossed more than twice still gives one segment, from its lowest to its highest v.
      // With two crossings the ends stay in walking order, so va may exceed vb.
      if (n > 2) {
        for (int k = 0; k < n; ++k) {
          if (crossing[k].v < crossing[first].v) first = k;
          if (crossing[k].v > crossing[second].v) second = k;
        }
      }
      sections.add({crossing[first].v, crossing[first].z, crossing[second].v, crossing[second].z,
                    static_cast<std::int16_t>(mode)});
    }
  }
}

bool edge_frame(const Vec3& p, const Vec3& q, Vec3& e1, Vec3& e2) {
  const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
  const float h2 = dx * dx + dy * dy;
  if (h2 < 0.0001f) return false;
  const float length = std::sqrt(h2 + dz * dz);
  const Vec3 t{dx / length, dy / length, dz / length};
  const float h = std::sqrt(h2);
  e2 = {-dy / h, dx / h, 0.0f};
  e1 = {-e2[1] * t[2], e2[0] * t[2], e2[1] * t[0] - e2[0] * t[1]};
  return true;
}

namespace {

float distance2_to_line(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const Vec3 w{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  if (dd <= 0.0f) return ww;
  const float dw = d[0] * w[0] + d[1] * w[1] + d[2] * w[2];
  return ww - dw * dw / dd;
}

// Keeps a ring point when a point skipped since the last kept one lies more
// than 0.005 from the line of the kept point and the next point, or after
// ten points; the ends are kept.
std::vector<Vec3> thin_ring(const std::vector<Vec3>& ring) {
  if (ring.size() < 3) return ring;
  constexpr float limit = 0.005f * 0.005f;
  std::vector<Vec3> kept{ring.front()};
  std::size_t last = 0;
  for (std::size_t j = 1; j + 1 < ring.size(); ++j) {
    bool keep = j - last >= 10;
    // Each skipped point is tested again, not just the newest, or a slow bend could drift off the
    // line in small steps. On a straight ring the points 0, 10, 20 and so on stay, and the last.
    for (std::size_t k = last + 1; k <= j && !keep; ++k)
      keep = distance2_to_line(ring[last], ring[j + 1], ring[k]) > limit;
    if (keep) {
      kept.push_back(ring[j]);
      last = j;
    }
  }
  kept.push_back(ring.back());
  return kept;
}

}  // namespace

bool edge_tube(const std::vector<Direction>& directions, float contact_tolerance,
               PatchPoints& patch, int& ring_size, const Vec3& p, const Vec3& q, float reach_height,
               int& count, FrameBox& box, bool thin_rings) {
  // The box starts inverted, so an upright edge, which returns early, leaves one that holds no
  // point.
  box = {999999.0f, -999999.0f, 999999.0f, -999999.0f};
  Vec3 e1{}, e2{};
  if (!edge_frame(p, q, e1, e2)) return false;
  const bool flat = contact_tolerance != 0.0f;
  float raise = 0.0f;
  // On a level edge e1 is set exactly upward. On a sloping edge with a very small reach height it
  // is laid level, and the whole ring is raised by the reach height instead.
  if (flat) {
    const float h = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1]);
    if (h < 0.001f) {
      e1 = {0.0f, 0.0f, 1.0f};
    } else if (reach_height < 0.05f) {
      e1 = {e1[0] / h, e1[1] / h, 0.0f};
      raise = reach_height;
    }
  }
  std::vector<Vec3> ring;
  ring.reserve(directions.size());
  for (const Direction& d : directions) {
    const Vec3 w{d.sine * e1[0] + d.cosine * e2[0], d.sine * e1[1] + d.cosine * e2[1],
                 d.sine * e1[2] + d.cosine * e2[2]};
    Vec3 point{p[0] + reach_height * w[0], p[1] + reach_height * w[1], p[2] + reach_height * w[2]};
    if (!flat) {
      point[2] -= 0.01f;
    } else {
      const float h = std::sqrt(w[0] * w[0] + w[1] * w[1]);
      // A direction straight up has no plan direction to move along. With contact tolerance 5,
      // reach height 1 and w = (0.6, 0, 0.8) the point lands 5.6 out and 0.8 up, before any raise.
      if (h >= 0.0001f) {
        point[0] += contact_tolerance * w[0] / h;
        point[1] += contact_tolerance * w[1] / h;
      }
      point[2] += raise;
    }
    ring.push_back(point);
  }
  if (thin_rings && flat) ring = thin_ring(ring);
  // Taken after thinning, because section_patch needs the final line length to find the second
  // ring.
  ring_size = static_cast<int>(ring.size());
  const Vec3 shift{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  patch.resize(static_cast<std::size_t>(count) + 2 * ring.size());
  std::size_t at = static_cast<std::size_t>(count);
  for (int line = 0; line < 2; ++line) {
    for (const Vec3& point : ring) {
      const float u = point[0] + static_cast<float>(line) * shift[0];
      const float v = point[1] + static_cast<float>(line) * shift[1];
      patch.u[at] = u;
      patch.v[at] = v;
      patch.z[at] = point[2] + static_cast<float>(line) * shift[2];
      ++at;
      box = {std::fmin(box[0], u), std::fmax(box[1], u), std::fmin(box[2], v),
             std::fmax(box[3], v)};
    }
  }
  count = static_cast<int>(at);
  box = {box[0] - 0.1f, box[1] + 0.1f, box[2] - 0.1f, box[3] + 0.1f};
  return true;
}

}  // namespace zmt::drill
