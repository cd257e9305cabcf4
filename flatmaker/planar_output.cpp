#include "flatmaker/planar_output.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "flatmaker/dlg/numtext.h"
#include "flatmaker/output_file.h"
#include "flatmaker/textlines.h"
#include "platform/fs.h"
#include "system/separator.h"

namespace zmt::flat {
namespace {

// A curve gives a plane when its normalised normal is a unit vector (the
// normal of a degenerate polygon stays zero).
constexpr float plane_norm2_threshold = 0.5f;

bool is_same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

CreationResult failure(CreationProblem problem, std::string file, bool no_plane = false) {
  return CreationResult{CreationStatus::failed, no_plane, problem, std::move(file)};
}

CreationProblem axis_problem(AxisFileStatus status) {
  return status == AxisFileStatus::cannot_open ? CreationProblem::cannot_read_axis
                                               : CreationProblem::malformed_axis;
}

struct Plane {
  MVector n;
  MVector c;  // the centroid of the last curve tried
  bool found = false;
};

// First reading: the plane of the first curve of more than two points that
// has one. A curve of one or two points joins the next one.
bool find_plane(const std::string& curve_name, Plane& plane) {
  TextLines file(curve_name);
  if (!file.is_open()) return false;
  MTab3f points;
  MVectorF n, c;
  auto try_points = [&] {
    if (points.count() <= 2) return false;
    n = points.Normal();
    c = points.Centroid();
    points.Clear();
    return n.Dot(n) > plane_norm2_threshold;
  };
  std::string line;
  Point3f p;
  bool found = false;
  while (!found && file.next(line)) {
    if (is_point_line(line, p))
      points.Add(p[0], p[1], p[2]);
    else
      found = try_points();
  }
  if (file.failed()) return false;
  if (!found) found = try_points();
  plane = Plane{n, c, found};
  return true;
}

// The height direction of the fields' axis system (of the reference
// system when none is named), turned to the side of the curve's normal.
MVector height_normal(const PlanarFields& fields, const MVector& curve_normal) {
  Point3f up{0, 0, 1};
  if (!fields.axis_name.empty()) TransformVector(fields.matrix1, up);
  MVector d = MVectorF(up[0], up[1], up[2]).Normalized();
  return d.Dot(curve_normal) < 0 ? -d : d;
}

// Second reading: every curve moved and written, the lines between curves
// copied.
bool write_curves(const std::string& curve_name, const Plane& plane, const PlanarFields& fields,
                  ReplacingFile& out, bool& read_failed) {
  TextLines file(curve_name);
  read_failed = !file.is_open();
  if (read_failed) return false;
  MTab3f points;
  std::string line;
  Point3f p;
  while (file.next(line)) {
    if (is_point_line(line, p)) {
      points.Add(p[0], p[1], p[2]);
      continue;
    }
    FlattenPoints(points, plane.c, plane.n, fields);
    if (!WritePoints(points, out) || !out.write(line) || !out.write("\n")) return false;
  }
  read_failed = file.failed();
  if (read_failed) return false;
  FlattenPoints(points, plane.c, plane.n, fields);
  return WritePoints(points, out);
}

}  // namespace

bool is_point_line(std::string_view line, Point3f& point) {
  float values[4];
  if (dlg::scan_floats(line, values, 4) != 3) return false;
  point = {values[0], values[1], values[2]};
  return true;
}

std::string point_line(double x, double y, double z) {
  return dlg::format_fixed(x, 8, 3) + "\t" + dlg::format_fixed(y, 8, 3) + "\t" +
         dlg::format_fixed(z, 8, 3) + "\n";
}

MVector CurveNormal(const std::string& curve_name) {
  TextLines file(curve_name);
  double nx = 0, ny = 0, nz = 0;
  bool have_previous = false;
  Point3f p{}, q{};
  std::string line;
  while (file.next(line)) {
    if (!is_point_line(line, q)) continue;
    // A separator point marks the end of a section in the suite's files: it
    // does not count for the normal of the whole file.
    if (have_previous && (q[0] == sys::separator_value || q[1] == sys::separator_value ||
                          q[2] == sys::separator_value))
      continue;
    if (have_previous) {
      nx += (double{p[1]} - q[1]) * (double{p[2]} + q[2]);
      ny += (double{p[2]} - q[2]) * (double{p[0]} + q[0]);
      nz += (double{p[0]} - q[0]) * (double{p[1]} + q[1]);
    }
    p = q;
    have_previous = true;
  }
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0) || !std::isfinite(length)) return MVector();
  return MVector(nx / length, ny / length, nz / length);
}

void FlattenPoints(MTab3f& points, const MVector& c, const MVector& n, const PlanarFields& fields) {
  const bool in_axis_system = !fields.axis_name.empty();
  for (int i = 0; i < points.count(); ++i) {
    Point3f& p = points[i];
    if (fields.define_z) {
      if (in_axis_system) TransformPoint(fields.matrix2, p);
      p[2] = fields.z_value;
      if (in_axis_system) TransformPoint(fields.matrix1, p);
      continue;
    }
    // The orthogonal projection onto the plane through c with unit normal n.
    const MVector q(p[0], p[1], p[2]);
    const MVector moved = q - n * (q - c).Dot(n);
    p = {static_cast<float>(moved.x), static_cast<float>(moved.y), static_cast<float>(moved.z)};
  }
}

bool WritePoints(MTab3f& points, ReplacingFile& out) {
  bool written = true;
  for (int i = 0; i < points.count() && written; ++i)
    written = out.write(point_line(points[i][0], points[i][1], points[i][2]));
  points.Clear();
  return out.flush() && written;
}

CreationResult create_planar_output(PlanarFields& fields) {
  const std::string& curve = fields.curve_name;
  const std::string& output = fields.output_name;
  if (curve.empty() || !platform::is_regular_file(curve) || output.empty() ||
      output == no_output_name)
    return CreationResult{};
  if (is_same_file(curve, output)) return failure(CreationProblem::same_file, output);
  if (!fields.axis_name.empty()) {
    AxisFileStatus status = ReadAxisSystem(fields.axis_name, fields.matrix1, fields.matrix2);
    if (status != AxisFileStatus::ok) return failure(axis_problem(status), fields.axis_name);
  }
  ReplacingFile out(output);
  if (!out.is_open()) return failure(CreationProblem::cannot_write, output);
  Plane plane;
  if (!find_plane(curve, plane)) return failure(CreationProblem::cannot_read_curve, curve);
  if (!plane.found) {
    plane.n = CurveNormal(curve);
    const bool zero = plane.n.x == 0 && plane.n.y == 0 && plane.n.z == 0;
    if (zero && !fields.define_z) return failure(CreationProblem::no_plane, curve, true);
  }
  if (fields.define_z) plane.n = height_normal(fields, plane.n);
  bool written = true;
  if (fields.surface)
    written = out.write(surface_header) && out.write(point_line(plane.n.x, plane.n.y, plane.n.z));
  bool read_failed = false;
  written = written && write_curves(curve, plane, fields, out, read_failed);
  if (read_failed) return failure(CreationProblem::cannot_read_curve, curve, !plane.found);
  if (!written || !out.commit())
    return failure(CreationProblem::cannot_write, output, !plane.found);
  fields.curve_name.clear();
  fields.output_name.clear();
  fields.axis_name.clear();
  fields.z_value = 0;
  return CreationResult{CreationStatus::created, !plane.found, CreationProblem::none,
                        std::string()};
}

}  // namespace zmt::flat
