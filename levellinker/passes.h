// The cuts written at a level's height, kept as the straight stretches of the
// tool's centre: a point within the tool's reach of one of them has been cut
// down to the level, also where it lies between the stock grid's nodes. The
// same index files the stretches of a level's contours for near searches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "levellinker/region.h"
#include "levellinker/util.h"

namespace zmt::ll {

class LevelPasses {
 public:
  // Forgets every cut; stretches are filed in buckets of `bucket` a side
  // over the box (those beyond it in its border buckets).
  void reset(float bucket, Box2 box);
  void add(Point2 a, Point2 b);
  bool empty() const { return pieces_.empty(); }
  // A cut passes within `reach` of q.
  bool covers(Point2 q, float reach) const;
  // Calls visit(a, b) for the stretches filed near the segment pq (every one
  // that passes through its box, some of them more than once).
  template <typename Visit>
  void visit_near(Point2 p, Point2 q, Visit visit) const {
    if (pieces_.empty()) return;
    const float around = bucket_ / 4.0f;
    const int i1 = column(std::max(p.x, q.x) + around);
    const int j1 = row(std::max(p.y, q.y) + around);
    for (int j = row(std::min(p.y, q.y) - around); j <= j1; ++j) {
      for (int i = column(std::min(p.x, q.x) - around); i <= i1; ++i) {
        for (std::size_t k : bucket(i, j)) visit(pieces_[k].a, pieces_[k].b);
      }
    }
  }
  // Some point of the free region within `reach` of the polyline, at most
  // `spacing` from its neighbours along and across it, lies beyond `reach`
  // (and `margin`) of every cut: the polyline would cut stock there.
  bool leaves_uncut(const std::vector<Point2>& polyline, float reach, float spacing, float margin,
                    const LevelRegion& region) const;
  // Every point of the free region within `reach` (less `margin`) of the
  // segment ab, sampled `spacing` apart, lies within `reach` (and `margin`)
  // of a cut of these passes or of `other`'s.
  bool clear_around(Point2 a, Point2 b, float reach, float spacing, float margin,
                    const LevelRegion& region, const LevelPasses& other) const;

 private:
  struct Piece {
    Point2 a, b;
  };
  int column(float x) const;
  int row(float y) const;
  const std::vector<std::size_t>& bucket(int i, int j) const {
    return buckets_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) +
                    static_cast<std::size_t>(i)];
  }

  float bucket_ = 1.0f;
  float x0_ = 0.0f;
  float y0_ = 0.0f;
  int nx_ = 0;
  int ny_ = 0;
  std::vector<Piece> pieces_;
  std::vector<std::vector<std::size_t>> buckets_;
};

}  // namespace zmt::ll
