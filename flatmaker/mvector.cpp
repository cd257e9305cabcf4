/*
 * Plain component arithmetic, in float for MVectorF and in double for MVector; a float vector
 * enters the double calculations through the conversion operator, which loses nothing.
 */
#include "flatmaker/mvector.h"

#include <cmath>

namespace zmt::flat {

float MVectorF::Norm() const { return std::sqrt(Dot(*this)); }

float MVectorF::Norm2() const { return x * x + y * y + z * z; }

// (3, 4, 0) has norm 5 and gives (0.6, 0.8, 0). A zero vector has norm 0, which operator/ returns
// unchanged instead of producing NaN, so callers can recognise a missing direction by its length.
MVectorF MVectorF::Normalized() const { return *this / Norm(); }

float MVectorF::Dot(const MVectorF& other) const { return x * other.x + y * other.y + z * other.z; }

MVectorF MVectorF::operator*(float factor) const {
  return MVectorF(x * factor, y * factor, z * factor);
}

MVectorF MVectorF::operator/(float divisor) const {
  if (divisor == 0) return *this;
  return MVectorF(x / divisor, y / divisor, z / divisor);
}

MVectorF::operator MVector() const { return MVector(x, y, z); }

MVector MVector::operator-(const MVector& other) const {
  return MVector(x - other.x, y - other.y, z - other.z);
}

MVector MVector::operator-() const { return *this * -1.0; }

double MVector::Dot(const MVector& other) const { return x * other.x + y * other.y + z * other.z; }

MVector MVector::operator*(double factor) const {
  return MVector(x * factor, y * factor, z * factor);
}

}  // namespace zmt::flat
