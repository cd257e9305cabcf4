// MTab3f: a growable array of points of three floats, which gathers the
// points of one curve and gives their polygon's normal and their centroid.
#pragma once

#include <array>
#include <vector>

#include "flatmaker/mvector.h"

namespace zmt::flat {

class MTab3f {
 public:
  using Point = std::array<float, 3>;

  // Reserves room for n points when n is not 0.
  explicit MTab3f(int n = 0);
  virtual ~MTab3f() = default;
  virtual const float* data() const;
  virtual int element_size() const;  // bytes of one point

  // The capacity becomes count + n when it is below that.
  void Reserve(int n);
  // Grows a full array to 16 points, then to twice its capacity plus one.
  void Add(float x, float y, float z);
  // Count 0; the capacity and the data stay.
  void Clear();
  // Count and capacity 0, the data freed.
  void free_data();

  // Unit normal (Newell) of the closed polygon of the first n points, of
  // all of them when n is outside 1..count; zero for a degenerate polygon.
  MVectorF Normal(int n = 0) const;
  // Mean of all points; zero for an empty array.
  MVectorF Centroid() const;

  int count() const { return count_; }
  int capacity() const { return static_cast<int>(points_.size()); }
  const Point& operator[](int index) const { return points_[index]; }
  Point& operator[](int index) { return points_[index]; }

 private:
  std::vector<Point> points_;  // capacity points, the first count_ in use
  int count_ = 0;
};

}  // namespace zmt::flat
