// Points and boxes carried between a numbered axis system and the
// calculation system CALCUL, the rotation codes of axis texts ("Z-", "+X",
// ...) and the zone transform: a forward and an inverse 3x3 matrix kept in
// $ZMTZONE/transfrm.dat, applied in the row-vector convention. The zone
// transform is off until loaded (no program loads it).
#pragma once

#include <array>

#include "platform/fixed_text.h"
#include "system/matrix.h"

namespace zmt::data {

using Mat3 = std::array<std::array<float, 3>, 3>;  // rows
using Angles = std::array<float, 3>;               // about X, Y and Z

// The point carried from axis system n into CALCUL, or back.
void axispt(float x, float y, float z, float& x_out, float& y_out, float& z_out, int n);
void axisptinv(float x, float y, float z, float& x_out, float& y_out, float& z_out, int n);
// The box of the box's corners carried from axis system n into CALCUL: five
// corners unless the system tilts the Z axis, then eight.
void framebox(const sys::Box& box, sys::Box& result, int n);
// Widens the box to hold the point.
void boxgrow(float x, float y, float z, sys::Box& box);

// The angles in degrees of an axis text, which is turned into capitals in
// place; an unknown text leaves them at 0 and is named on the console.
void convrt(platform::FixedText& text, Angles& angles);
// Builds the zone transform from the axis text (when its first character is
// not blank) or from the angles in degrees, and writes it in free format into
// the result: 1 and the nine values of each matrix, or 0 when it is off.
void trntext(platform::FixedText& text, Angles& angles, platform::FixedText& result);

// Rx(a) Ry(b) Rz(c) of the angles in radians that are not 0.
void rotfwd(const Angles& radians, Mat3& matrix);
// Negates the caller's angles, then Rz Ry Rx of them: the inverse of rotfwd.
void rotinv(Angles& radians, Mat3& matrix);
// a := a x b.
void mat3mul(Mat3& a, const Mat3& b);
void mat3ident(Mat3& matrix);

// Reads $ZMTZONE/transfrm.dat: 0, the open's status when it cannot be opened
// (the transform is then off), -1 when its numbers cannot be read.
int loadtrn();
void trnfwd(float x, float y, float z, float& x_out, float& y_out, float& z_out);
void trninv(float x, float y, float z, float& x_out, float& y_out, float& z_out);
void trnoff();
bool trnison();

}  // namespace zmt::data
