#include "levellinker/passes.h"

#include <algorithm>
#include <cmath>

namespace zmt::ll {

namespace {

// Bucket coordinates are kept within +-2^30 buckets (farther stretches share
// the border buckets), so that a key holds both.
constexpr double kBucketLimit = 1073741823.0;

std::int64_t bucket_index(double v, double bucket) {
  const double i = std::floor(v / bucket);
  if (!(i > -kBucketLimit)) return static_cast<std::int64_t>(-kBucketLimit);
  if (!(i < kBucketLimit)) return static_cast<std::int64_t>(kBucketLimit);
  return static_cast<std::int64_t>(i);
}

std::int64_t pack(std::int64_t i, std::int64_t j) { return (i << 32) ^ (j & 0xffffffff); }

float distance_to_segment(Point2 q, Point2 a, Point2 b) {
  Point2 p = q;
  int flag = 0;
  return segment_distance(a, b, p, flag);
}

}  // namespace

void LevelPasses::reset(float bucket) {
  bucket_ = bucket > 0.0f && std::isfinite(bucket) ? bucket : 1.0f;
  pieces_.clear();
  buckets_.clear();
}

std::int64_t LevelPasses::key(float x, float y) const {
  return pack(bucket_index(x, bucket_), bucket_index(y, bucket_));
}

// A stretch is filed in the buckets round the points a bucket apart along
// it. One longer than a million buckets (no toolpath holds such a cut) is
// left out: a cut it would have covered only counts as not made.
void LevelPasses::add(Point2 a, Point2 b) {
  const float length = distance_2d(a, b);
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !(length <= 1e6f * bucket_)) return;
  const std::size_t k = pieces_.size();
  pieces_.push_back({a, b});
  const int steps = static_cast<int>(std::ceil(length / bucket_));
  for (int s = 0; s <= steps; ++s) {
    const Point2 c =
        steps == 0 ? a : a + (static_cast<float>(s) / static_cast<float>(steps)) * (b - a);
    const std::int64_t i = bucket_index(c.x, bucket_);
    const std::int64_t j = bucket_index(c.y, bucket_);
    for (std::int64_t v = j - 1; v <= j + 1; ++v) {
      for (std::int64_t u = i - 1; u <= i + 1; ++u) {
        std::vector<std::size_t>& bucket = buckets_[pack(u, v)];
        if (bucket.empty() || bucket.back() != k) bucket.push_back(k);
      }
    }
  }
}

bool LevelPasses::covers(Point2 q, float reach) const {
  const std::int64_t i0 = bucket_index(q.x - reach, bucket_);
  const std::int64_t i1 = bucket_index(q.x + reach, bucket_);
  const std::int64_t j0 = bucket_index(q.y - reach, bucket_);
  const std::int64_t j1 = bucket_index(q.y + reach, bucket_);
  for (std::int64_t j = j0; j <= j1; ++j) {
    for (std::int64_t i = i0; i <= i1; ++i) {
      const auto found = buckets_.find(pack(i, j));
      if (found == buckets_.end()) continue;
      for (std::size_t k : found->second) {
        if (distance_to_segment(q, pieces_[k].a, pieces_[k].b) <= reach) return true;
      }
    }
  }
  return false;
}

bool LevelPasses::leaves_uncut(const std::vector<Point2>& polyline, float reach, float spacing,
                               float margin, const LevelRegion& region) const {
  if (!(spacing > 0.0f) || !(reach > margin)) return false;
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

}  // namespace zmt::ll
