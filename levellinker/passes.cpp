/*
 * Keeps the straight cuts of a level in a grid of square buckets and tells whether points, a
 * polyline or a segment lie within reach of them. The grid is sized by reset, which must come
 * before add, since stretches added to a grid without buckets are dropped. Each stretch is stored
 * once and its index filed in the buckets near it, so covers searches only the buckets around a
 * point. The two area checks sample points and ask covers and the free region about them, with the
 * margin narrowing the sampled band and widening the reach of the cuts.
 */
#include "levellinker/passes.h"

#include <algorithm>
#include <cmath>

namespace zmt::ll {

namespace {

// Squared distance from q to the segment ab.
float squared_distance(Point2 q, Point2 a, Point2 b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float l2 = dx * dx + dy * dy;
  // A stretch without length keeps t at 0 and is measured to a. For a (0,0), b (10,0) and q
  // (13,4), t is 1.3, clamped to 1, and the result is 9 + 16 = 25.
  float t = l2 > 0.0f ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - q.x;
  const float ey = a.y + t * dy - q.y;
  return ex * ex + ey * ey;
}

float distance_to_segment(Point2 q, Point2 a, Point2 b) {
  return std::sqrt(squared_distance(q, a, b));
}

// At most this many buckets a side.
constexpr float kMostBuckets = 256.0f;

}  // namespace

void LevelPasses::reset(float bucket, Box2 box) {
  pieces_.clear();
  buckets_.clear();
  const float w = box.xmax - box.xmin;
  const float h = box.ymax - box.ymin;
  // A reversed, infinite or NaN box shrinks to the origin, which leaves a single bucket for every
  // stretch.
  if (!std::isfinite(w) || !std::isfinite(h) || !(w >= 0.0f) || !(h >= 0.0f)) {
    box = {0.0f, 0.0f, 0.0f, 0.0f};
  }
  bucket_ = bucket > 0.0f && std::isfinite(bucket) ? bucket : 1.0f;
  // The bucket grows with the box to bound the grid: a box 1024 wide with a bucket of 1 gets
  // buckets of 4, hence 257 columns.
  bucket_ = std::max(
      {bucket_, (box.xmax - box.xmin) / kMostBuckets, (box.ymax - box.ymin) / kMostBuckets});
  x0_ = box.xmin;
  y0_ = box.ymin;
  nx_ = static_cast<int>((box.xmax - box.xmin) / bucket_) + 1;
  ny_ = static_cast<int>((box.ymax - box.ymin) / bucket_) + 1;
  buckets_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_), {});
}

int LevelPasses::column(float x) const {
  const float i = (x - x0_) / bucket_;
  // The negated test sends NaN to column 0 as well as points left of the box. The upper limit
  // comes before the cast because a float beyond the range of int must not be converted.
  if (!(i > 0.0f)) return 0;
  return static_cast<int>(std::min(i, static_cast<float>(nx_ - 1)));
}

int LevelPasses::row(float y) const {
  const float j = (y - y0_) / bucket_;
  if (!(j > 0.0f)) return 0;
  return static_cast<int>(std::min(j, static_cast<float>(ny_ - 1)));
}

// A stretch is filed in the bucket of each of its points half a bucket
// apart, so that each of its points lies within a quarter bucket of a filed
// one. One longer than a million buckets (no toolpath holds such a cut) is
// left out: a cut it would have covered only counts as not made.
void LevelPasses::add(Point2 a, Point2 b) {
  const float length = distance_2d(a, b);
  // An infinite or NaN b needs no test of its own: it makes the length fail the comparison.
  if (buckets_.empty() || !std::isfinite(a.x) || !std::isfinite(a.y) ||
      !(length <= 1e6f * bucket_)) {
    return;
  }
  const std::size_t k = pieces_.size();
  pieces_.push_back({a, b});
  // With a bucket of 2, a stretch of 5 gets 5 steps and so samples 1 apart.
  const int steps = static_cast<int>(std::ceil(2.0f * length / bucket_));
  for (int s = 0; s <= steps; ++s) {
    const Point2 c =
        steps == 0 ? a : a + (static_cast<float>(s) / static_cast<float>(steps)) * (b - a);
    std::vector<std::size_t>& filed =
        buckets_[static_cast<std::size_t>(row(c.y)) * static_cast<std::size_t>(nx_) +
                 static_cast<std::size_t>(column(c.x))];
    // Since k is the highest index so far, looking at the last entry is enough to keep it from
    // being filed twice in a bucket.
    if (filed.empty() || filed.back() != k) filed.push_back(k);
  }
}

bool LevelPasses::covers(Point2 q, float reach) const {
  if (pieces_.empty()) return false;
  // The point of a stretch nearest to q may be filed up to a quarter bucket away, so a narrower
  // search could miss a cut. Filing and searching clamp to the border alike, so this also holds
  // outside the box.
  const float around = reach + bucket_ / 4.0f;
  const float r2 = reach * reach;
  const int i0 = column(q.x - around);
  const int i1 = column(q.x + around);
  const int j0 = row(q.y - around);
  const int j1 = row(q.y + around);
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      const auto& filed = buckets_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) +
                                   static_cast<std::size_t>(i)];
      for (std::size_t k : filed) {
        if (squared_distance(q, pieces_[k].a, pieces_[k].b) <= r2) return true;
      }
    }
  }
  return false;
}

bool LevelPasses::leaves_uncut(const std::vector<Point2>& polyline, float reach, float spacing,
                               float margin, const LevelRegion& region) const {
  // A band without width has nothing to cut; letting it through could make across 0 and the offset
  // below 0 / 0.
  if (!(spacing > 0.0f) || !(reach > margin)) return false;
  // With reach 5, margin 0.5 and spacing 1, across is 5 and the offsets run from -4.5 to 4.5 in
  // steps of 0.9.
  const int across = static_cast<int>(std::ceil((reach - margin) / spacing));
  for (std::size_t k = 1; k < polyline.size(); ++k) {
    const Point2 a = polyline[k - 1];
    const Point2 b = polyline[k];
    const float length = distance_2d(a, b);
    const Point2 d = unit(b - a);
    const Point2 n = left_normal(d);
    const int along = std::max(1, static_cast<int>(std::ceil(length / spacing)));
    for (int s = 0; s <= along; ++s) {
      const Point2 c = a + (length * static_cast<float>(s) / static_cast<float>(along)) * d;
      for (int t = -across; t <= across; ++t) {
        const float offset = (reach - margin) * static_cast<float>(t) / static_cast<float>(across);
        const Point2 q = c + offset * n;
        if (!covers(q, reach + margin) && region.free_at(q)) return true;
      }
    }
  }
  return false;
}

bool LevelPasses::clear_around(Point2 a, Point2 b, float reach, float spacing, float margin,
                               const LevelRegion& region, const LevelPasses& other) const {
  // The same case gives false in leaves_uncut; both answers mean that no stock is left there.
  if (!(spacing > 0.0f) || !(reach > margin)) return true;
  const float length = distance_2d(a, b);
  // A segment too long to sample is reported as not clear, so that no unchecked path passes for
  // clear.
  if (!std::isfinite(length) || length > 1e6f * spacing) return false;
  // Samples over the box of the tool's path in its own frame, kept within
  // the path's reach.
  const Point2 d = length > 0.0f ? unit(b - a) : Point2{1.0f, 0.0f};
  const Point2 n = left_normal(d);
  const float inner = reach - margin;
  // For a length of 10, reach 5, margin 1 and spacing 1, inner is 4: u runs from -4 to 14 in 18
  // steps and v from -4 to 4 in 8.
  const int along = static_cast<int>(std::ceil((length + 2.0f * inner) / spacing));
  const int across = static_cast<int>(std::ceil(2.0f * inner / spacing));
  for (int s = 0; s <= along; ++s) {
    const float u =
        -inner + (length + 2.0f * inner) * static_cast<float>(s) / static_cast<float>(along);
    for (int t = 0; t <= across; ++t) {
      const float v = -inner + 2.0f * inner * static_cast<float>(t) / static_cast<float>(across);
      const Point2 q = a + u * d + v * n;
      // The corners of the sampled box lie outside the path's round ends: with inner 4, a corner
      // is about 5.66 from a.
      if (distance_to_segment(q, a, b) > inner) continue;
      if (covers(q, reach + margin) || other.covers(q, reach + margin)) continue;
      if (region.free_at(q)) return false;
    }
  }
  return true;
}

}  // namespace zmt::ll
