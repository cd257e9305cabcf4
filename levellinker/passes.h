// The cuts written at a level's height, kept as the straight stretches of the
// tool's centre: a point within the tool's reach of one of them has been cut
// down to the level, also where it lies between the stock grid's nodes.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "levellinker/region.h"
#include "levellinker/util.h"

namespace zmt::ll {

class LevelPasses {
 public:
  // Forgets every cut; stretches are filed in buckets of `bucket` a side.
  void reset(float bucket);
  void add(Point2 a, Point2 b);
  bool empty() const { return pieces_.empty(); }
  // A cut passes within `reach` of q.
  bool covers(Point2 q, float reach) const;
  // Some point of the free region within `reach` of the polyline, at most
  // `spacing` from its neighbours along and across it, lies beyond `reach`
  // (and `margin`) of every cut: the polyline would cut stock there.
  bool leaves_uncut(const std::vector<Point2>& polyline, float reach, float spacing, float margin,
                    const LevelRegion& region) const;

 private:
  struct Piece {
    Point2 a, b;
  };
  std::int64_t key(float x, float y) const;

  float bucket_ = 1.0f;
  std::vector<Piece> pieces_;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> buckets_;
};

}  // namespace zmt::ll
