#include "flatmaker/mtab3f.h"

namespace zmt::flat {

MTab3f::MTab3f(int n) {
  if (n != 0) Reserve(n);
}

const float* MTab3f::data() const { return points_.empty() ? nullptr : points_.front().data(); }

int MTab3f::element_size() const { return static_cast<int>(sizeof(Point)); }

void MTab3f::Reserve(int n) {
  if (capacity() < count_ + n) points_.resize(static_cast<std::size_t>(count_ + n));
}

void MTab3f::Add(float x, float y, float z) {
  if (count_ == capacity()) Reserve(capacity() == 0 ? 16 : capacity() + 1);
  points_[count_++] = {x, y, z};
}

void MTab3f::Clear() { count_ = 0; }

void MTab3f::free_data() {
  count_ = 0;
  std::vector<Point>().swap(points_);
}

// Newell's sums over the edges P -> Q, the last point followed by the first.
// Each term is formed in double, where the float differences and sums and
// their product are exact, and added into a float.
MVectorF MTab3f::Normal(int n) const {
  const int m = (n >= 1 && n <= count_) ? n : count_;
  float nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < m; ++i) {
    const Point& p = points_[i];
    const Point& q = points_[(i + 1) % m];
    nx = static_cast<float>(nx + (double{q[2]} - p[2]) * (double{p[1]} + q[1]));
    ny = static_cast<float>(ny + (double{q[0]} - p[0]) * (double{p[2]} + q[2]));
    nz = static_cast<float>(nz + (double{p[0]} + q[0]) * (double{q[1]} - p[1]));
  }
  return MVectorF(nx, ny, nz).Normalized();
}

MVectorF MTab3f::Centroid() const {
  float sx = 0, sy = 0, sz = 0;
  for (int i = 0; i < count_; ++i) {
    sx += points_[i][0];
    sy += points_[i][1];
    sz += points_[i][2];
  }
  return MVectorF(sx, sy, sz) * (count_ == 0 ? 1.0f : 1.0f / static_cast<float>(count_));
}

}  // namespace zmt::flat
