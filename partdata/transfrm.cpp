/*
 * Builds and applies a rotation shared by the whole process, and carries points and boxes between
 * axis systems. The rotation comes either from an axis code or three angles in degrees, which are
 * turned into a forward and an inverse matrix and written out as text, or from a file that already
 * holds both matrices. Both routes fill the same static state, and the point functions read it on
 * each call, passing points through unchanged while it is off. The axis-system helpers do not use
 * that state; they rely on the conversions of the system layer.
 */
#include "partdata/transfrm.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recio.h"
#include "system/files.h"
#include "system/reperes.h"
#include "system/units.h"

namespace zmt::data {

namespace rio = platform::rio;

namespace {

constexpr float degrees_to_radians = 0.017453292f;
constexpr float tiny_trig = 1e-6f;
constexpr int transform_unit = 33;

// The zone transform of the process.
struct ZoneTransform {
  // While this is false the matrices may be stale, so they must not be used without testing it.
  bool on = false;
  Mat3 forward{};
  Mat3 inverse{};
};

ZoneTransform& zone_transform() {
  static ZoneTransform state;
  return state;
}

struct AxisCode {
  const char* code;
  Angles angles;
};

// Each code names the axis that its rotation brings onto +Z. For "Y+", 90 degrees about X gives c
// = 0 and s = 1, so (0, 1, 0) becomes (0, 0, 1).
constexpr AxisCode axis_codes[] = {
    {"Z+", {0, 0, 0}},   {"+Z", {0, 0, 0}},   {"Z ", {0, 0, 0}},   {"Z-", {180, 0, 0}},
    {"-Z", {180, 0, 0}}, {"Y+", {90, 0, 0}},  {"+Y", {90, 0, 0}},  {"Y ", {90, 0, 0}},
    {"Y-", {-90, 0, 0}}, {"-Y", {-90, 0, 0}}, {"X+", {0, -90, 0}}, {"+X", {0, -90, 0}},
    {"X ", {0, -90, 0}}, {"X-", {0, 90, 0}},  {"-X", {0, 90, 0}},
};

// The float cosine of 90 degrees is a tiny non-zero number; making it exactly 0 keeps quarter
// turns from leaking one coordinate into another.
float trig_value(float v) { return std::fabs(v) < tiny_trig ? 0.0f : v; }

// The rotation about axis 0 (X), 1 (Y) or 2 (Z) by the angle in radians.
Mat3 rotation(int axis, float angle) {
  float c = trig_value(std::cos(angle));
  float s = trig_value(std::sin(angle));
  switch (axis) {
    // These matrices are laid out for row vectors, as apply multiplies them: row i is the image of
    // axis i.
    case 0: return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
    case 1: return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    default: return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
  }
}

// The product of the rotations in the given axis order, those of angle 0 left out.
void rotations(const Angles& radians, const int (&order)[3], Mat3& matrix) {
  mat3ident(matrix);
  for (int axis : order) {
    float angle = radians[static_cast<std::size_t>(axis)];
    // Multiplying on the right makes this rotation act after those already in the matrix, so the
    // order array reads from first applied to last.
    if (angle != 0) mat3mul(matrix, rotation(axis, angle));
  }
}

void apply(const Mat3& m, float x, float y, float z, float& x_out, float& y_out, float& z_out) {
  float in[3] = {x, y, z};
  float out[3];
  for (int j = 0; j < 3; ++j) {
    out[j] = in[0] * m[0][static_cast<std::size_t>(j)] + in[1] * m[1][static_cast<std::size_t>(j)] +
             in[2] * m[2][static_cast<std::size_t>(j)];
  }
  x_out = out[0];
  y_out = out[1];
  z_out = out[2];
}

// The point through the matrix while the zone transform is on, else unchanged.
void apply_when_on(const Mat3& m, float x, float y, float z, float& x_out, float& y_out,
                   float& z_out) {
  if (!zone_transform().on) {
    x_out = x;
    y_out = y;
    z_out = z;
    return;
  }
  apply(m, x, y, z, x_out, y_out, z_out);
}

void append_matrix(std::vector<float>& values, const Mat3& m) {
  for (const auto& row : m) values.insert(values.end(), row.begin(), row.end());
}

// The point carried by one of the axis-system conversions of system n; its
// error code plays no part.
using PointConversion = int (*)(const int&, const sys::Point3&, sys::Point3&, int&);
void convert_point(PointConversion convert, int n, float x, float y, float z, float& x_out,
                   float& y_out, float& z_out) {
  sys::Point3 in{x, y, z};
  sys::Point3 out{};
  int error = 0;
  convert(n, in, out, error);
  x_out = out[0];
  y_out = out[1];
  z_out = out[2];
}

bool read_matrix(Mat3& m) {
  for (auto& row : m) {
    if (rio::read_free(transform_unit, {&row[0], &row[1], &row[2]}) != rio::Io::ok) return false;
  }
  return true;
}

}  // namespace

void axispt(float x, float y, float z, float& x_out, float& y_out, float& z_out, int n) {
  convert_point(sys::wpoint_to_calcul, n, x, y, z, x_out, y_out, z_out);
}

void axisptinv(float x, float y, float z, float& x_out, float& y_out, float& z_out, int n) {
  convert_point(sys::wpoint_from_calcul, n, x, y, z, x_out, y_out, z_out);
}

void boxgrow(float x, float y, float z, sys::Box& box) {
  // A box holds minimum and maximum in pairs: x in 0 and 1, y in 2 and 3, z in 4 and 5.
  box[0] = std::min(box[0], x);
  box[1] = std::max(box[1], x);
  box[2] = std::min(box[2], y);
  box[3] = std::max(box[3], y);
  box[4] = std::min(box[4], z);
  box[5] = std::max(box[5], z);
}

void framebox(const sys::Box& box, sys::Box& result, int n) {
  float x0, y0, z0, x1, y1, z1;
  axispt(0, 0, 0, x0, y0, z0, n);
  axispt(0, 0, 10, x1, y1, z1, n);
  // The image of a 10 long step along Z shows whether system n leans that axis; a sideways shift
  // over 0.001 counts as tilted.
  bool tilted = std::fabs(x1 - x0) > 0.001f || std::fabs(y1 - y0) > 0.001f;
  // Starts inside out so that the first corner sets both ends of each range. The result is reset
  // before the corners are read, so it must not be the same object as box.
  result = {999999, -999999, 999999, -999999, 999999, -999999};
  struct Corner {
    int x, y, z;  // 0: the minimum, 1: the maximum of the box
  };
  constexpr Corner corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Without tilt the four bottom corners already give the x and y ranges, and the fifth, above the
  // first, adds the other z level.
  int count = tilted ? 8 : 5;
  for (int i = 0; i < count; ++i) {
    const Corner& c = corners[i];
    float x, y, z;
    axispt(box[static_cast<std::size_t>(c.x)], box[static_cast<std::size_t>(2 + c.y)],
           box[static_cast<std::size_t>(4 + c.z)], x, y, z, n);
    boxgrow(x, y, z, result);
  }
}

void convrt(platform::FixedText& text, Angles& angles) {
  angles = {0, 0, 0};
  for (std::size_t i = 0; i < text.length(); ++i) {
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  }
  // Only two characters count, after the whole text was put in upper case in place: "y-5" becomes
  // "Y-5" and gives -90 about X. An unknown code leaves the angles at 0.
  std::string_view head = text.view().substr(0, 2);
  for (const AxisCode& code : axis_codes) {
    if (head == code.code) {
      angles = code.angles;
      return;
    }
  }
  std::string quoted = "\"" + text.str() + "\"";
  rio::write_free(rio::console,
                  {std::string_view("convrt: str pas connue "), std::string_view(quoted)});
}

void trntext(platform::FixedText& text, Angles& angles, platform::FixedText& result) {
  // Empty text or a leading blank keeps the caller's angles; otherwise the code replaces them, and
  // an unknown one thus turns the transform off.
  if (text.length() > 0 && text[0] != ' ') convrt(text, angles);
  ZoneTransform& t = zone_transform();
  t.on = angles[0] != 0 || angles[1] != 0 || angles[2] != 0;
  if (!t.on) {
    rio::write_free(result, {std::int32_t{0}});
    return;
  }
  Angles radians{angles[0] * degrees_to_radians, angles[1] * degrees_to_radians,
                 angles[2] * degrees_to_radians};
  // The forward matrix must be built first, because rotinv negates the radians it is given.
  rotfwd(radians, t.forward);
  rotinv(radians, t.inverse);
  std::vector<float> values;
  append_matrix(values, t.forward);
  append_matrix(values, t.inverse);
  // The text is the flag 1 followed by 18 numbers, forward then inverse, row by row; a transform
  // that is off gives just 0.
  std::vector<rio::Out> items{std::int32_t{1}};
  for (float v : values) items.emplace_back(v);
  rio::write_free(result, items);
}

void rotfwd(const Angles& radians, Mat3& matrix) { rotations(radians, {0, 1, 2}, matrix); }

void rotinv(Angles& radians, Mat3& matrix) {
  // Undoing X, Y, Z takes the opposite angles in the order Z, Y, X. The caller's angles stay
  // negated afterwards.
  for (float& a : radians) a = -a;
  rotations(radians, {2, 1, 0}, matrix);
}

void mat3mul(Mat3& a, const Mat3& b) {
  // The separate product lets a be read in full before it is overwritten.
  Mat3 product{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  a = product;
}

void mat3ident(Mat3& matrix) { matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

int loadtrn() {
  ZoneTransform& t = zone_transform();
  // Switched off before anything can fail, so every error return leaves points unchanged.
  t.on = false;
  std::string name(200, ' ');
  int error = 0;
  sys::wfind_file("$ZMTZONE/transfrm.dat", name, error);
  name.resize(platform::trimmed_length(name));
  int status = 0;
  sys::opensq(transform_unit, name, 1, status);
  if (status != 0) return status;
  std::int32_t flag = 0;
  int result = 0;
  // An unreadable flag or matrix gives -1, while a flag other than 1 is a valid file without a
  // transform and gives 0.
  if (rio::read_free(transform_unit, {&flag}) != rio::Io::ok) {
    result = -1;
  } else if (flag == 1) {
    Mat3 forward{};
    Mat3 inverse{};
    if (read_matrix(forward) && read_matrix(inverse)) {
      // The state is replaced only once both matrices have been read, so a truncated file cannot
      // leave half a transform.
      t = ZoneTransform{true, forward, inverse};
    } else {
      result = -1;
    }
  }
  rio::close(transform_unit);
  return result;
}

void trnfwd(float x, float y, float z, float& x_out, float& y_out, float& z_out) {
  apply_when_on(zone_transform().forward, x, y, z, x_out, y_out, z_out);
}

void trninv(float x, float y, float z, float& x_out, float& y_out, float& z_out) {
  apply_when_on(zone_transform().inverse, x, y, z, x_out, y_out, z_out);
}

void trnoff() { zone_transform().on = false; }
bool trnison() { return zone_transform().on; }

}  // namespace zmt::data
