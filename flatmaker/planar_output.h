// The creation behind the main dialog's "Creer" button: the plane of the
// first closed curve of a curve file, every point moved onto that plane or to
// a given height (optionally measured in an axis system), written as a flat
// surface file or a curve file.
#pragma once

#include <string>
#include <string_view>

#include "flatmaker/axis_file.h"
#include "flatmaker/mtab3f.h"
#include "flatmaker/mvector.h"

namespace zmt::flat {

class ReplacingFile;

// The output name shown for a curve path without '.'; never written.
inline constexpr std::string_view no_output_name = "erreur!!!";
// The first line of a flat surface file.
inline constexpr std::string_view surface_header = "2\t2\t10\t0.\n";

// The main dialog's fields that a creation reads and empties.
struct PlanarFields {
  int surface = 1;  // 1 flat surface file, 0 curve file
  float z_value = 0;
  std::string output_name;
  std::string axis_name;
  std::string curve_name;
  int define_z = 0;
  Matrix4 matrix1 = identity_matrix4();  // to the axis system's reference
  Matrix4 matrix2 = identity_matrix4();  // from it
};

enum class CreationStatus {
  skipped,  // no curve file, or no output name: nothing done, nothing said
  created,
  failed,  // nothing written; the message says why
};

// Why a creation failed; the dialog says it in its own words.
enum class CreationProblem {
  none,
  same_file,          // the output is the curve file itself
  cannot_write,       // the output
  cannot_read_curve,  // the curve file
  cannot_read_axis,   // the axis-system file
  malformed_axis,     // the axis-system file is in neither form
  no_plane,           // the curve file gives no plane, nor a normal of the whole file
};

struct CreationResult {
  CreationStatus status = CreationStatus::skipped;
  bool no_plane = false;  // no closed curve gave a plane: the caller beeps
  CreationProblem problem = CreationProblem::none;
  std::string file;  // the file the problem is about
};

// Writes the output file, then empties the three names and sets the z value
// to 0. The target is replaced only by a complete output.
CreationResult create_planar_output(PlanarFields& fields);

// The normal of the whole curve file taken as one open polyline (points with
// a value 99999.0 skipped), normalised; zero when it has no length.
MVector CurveNormal(const std::string& curve_name);
// Moves the points of one curve onto the plane (c, n), or to the z value of
// the fields (in their axis system when one is named).
void FlattenPoints(MTab3f& points, const MVector& c, const MVector& n, const PlanarFields& fields);
// Writes the points, flushes the file and empties the points.
bool WritePoints(MTab3f& points, ReplacingFile& out);

// A line of a curve file is a point when a scan of four numbers gives three.
bool is_point_line(std::string_view line, Point3f& point);
// "%8.3f\t%8.3f\t%8.3f\n".
std::string point_line(double x, double y, double z);

}  // namespace zmt::flat
