// The axis-system file as the planar-face creation reads it, and the point
// transform of its matrices. Row i of a matrix gives output coordinate i:
// p'[i] = M[i][3] + M[i][0] p[0] + M[i][1] p[1] + M[i][2] p[2].
#pragma once

#include <array>
#include <string>

namespace zmt::flat {

using Matrix4 = std::array<std::array<float, 4>, 4>;
using Point3f = std::array<float, 3>;

Matrix4 identity_matrix4();

enum class AxisFileStatus { ok, cannot_open, malformed };

// Line 1 is skipped; lines 2-5 give the rows of the to-reference matrix m1
// and lines 6-9 those of the from-reference matrix m2, four numbers each. A
// file in the older form (three numbers on each of lines 2-4 and 5-7: no
// translation) is read too. Both matrices start as the identity, and stay
// so unless the whole file is read.
AxisFileStatus ReadAxisSystem(const std::string& path, Matrix4& m1, Matrix4& m2);

// The transform above, in place, from the old point.
void TransformPoint(const Matrix4& m, Point3f& p);
// The upper 3x3 part only: a direction.
void TransformVector(const Matrix4& m, Point3f& v);
void TransposeMatrix(Matrix4& m);

}  // namespace zmt::flat
