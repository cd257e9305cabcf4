// The two small 3-vectors of the planar-face creation: MVectorF of floats
// (normals and centroids of curves) and MVector of doubles (the plane and
// the projection onto it).
#pragma once

namespace zmt::flat {

class MVector;

class MVectorF {
 public:
  MVectorF() = default;
  MVectorF(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  virtual ~MVectorF() = default;
  MVectorF(const MVectorF&) = default;
  MVectorF& operator=(const MVectorF&) = default;

  float Norm() const;
  float Norm2() const;
  // The vector divided by its norm; the zero vector stays zero.
  MVectorF Normalized() const;
  float Dot(const MVectorF& other) const;
  MVectorF operator*(float factor) const;
  // An unchanged copy when the divisor is 0.
  MVectorF operator/(float divisor) const;
  operator MVector() const;

  float x = 0, y = 0, z = 0;
};

class MVector {
 public:
  MVector() = default;
  MVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  virtual ~MVector() = default;
  MVector(const MVector&) = default;
  MVector& operator=(const MVector&) = default;

  MVector operator-(const MVector& other) const;
  // The product by -1.0, so that a zero component becomes -0.
  MVector operator-() const;
  double Dot(const MVector& other) const;
  MVector operator*(double factor) const;

  double x = 0, y = 0, z = 0;
};

}  // namespace zmt::flat
