// Sections: polylines of 3-D points kept in sequential binary files, their
// readers and writers, and the point, distance and plane-line routines that
// work on them. Point numbers count from 1, as in the files' users.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "stockgeom/vector3.h"

namespace zmt::air {

// A point of three floats: the geometry library's vector, whose dot and
// cross products, squared length, difference and distance serve the
// routines below.
using Point = geom::Vector3;
using PointArray = std::vector<Point>;  // point number n is element n - 1

// A record whose first value exceeds the limit ends a section; writers use
// the value three times.
inline constexpr float section_end_limit = 99998.0f;
inline constexpr float section_end_value = 99999.0f;

// ---- Section files -------------------------------------------------------

// How the reading of one section ended.
enum class SectionStop {
  end_record,   // an end record after the section's points
  end_of_file,  // the file ended (the end flag is set)
  damaged,      // broken framing or a short record (the end flag is set)
  overflow,     // one more point than the capacity allows (not stored)
};

struct SectionResult {
  int count = 0;  // points read into the array, numbers 1 to count
  SectionStop stop = SectionStop::end_record;
};

// Reads the next section from an open binary unit into points 1 to count;
// end records before its first point are skipped and every point is kept.
// The end flag becomes 1 at the end of the file or at a read error and is
// never reset. A capacity of 0 sets no bound.
SectionResult read_section(int unit, PointArray& points, int& end_flag, std::size_t capacity = 0);

// The header record of two integers.
bool read_section_header(int unit, std::int32_t& h1, std::int32_t& h2);
bool write_section_header(int unit, std::int32_t h1, std::int32_t h2);
bool write_point(int unit, const Point& point);
bool write_end_record(int unit);

// Readers that drop a point lying within 0.01 (squared 3-D distance at most
// 0.0001) of the point kept before it; the first point is compared with
// 99999 three times. `read_section_distinct_at` appends from position
// `first` on (1-based) and returns the count of points added;
// `read_section_distinct_code` also gives the third value of the end record,
// or of the last record read, truncated to an integer.
SectionResult read_section_distinct(int unit, PointArray& points, int& end_flag);
SectionResult read_section_distinct_at(int unit, PointArray& points, int first, int& end_flag);
SectionResult read_section_distinct_code(int unit, PointArray& points, int& end_flag, int& code);
// The same from a text unit whose lines hold x, y and z in free format.
SectionResult read_text_section(int unit, PointArray& points, int& end_flag);

// Every section of a named file (opened on unit 10 and closed), near points
// dropped, into one array; starts receives 1 and then the position after
// each section. 0, or the opening's error code.
int read_section_list(std::string_view name, PointArray& points, std::vector<int>& starts);
int read_section_list_with_header(std::string_view name, PointArray& points,
                                  std::vector<int>& starts);

// Writes points i to j, in the direction from i to j, as point records;
// the second form adds an end record; the third writes them as records of a
// direct-access unit from record `record` on, counting up.
bool write_points(int unit, const PointArray& points, int i, int j);
bool write_section(int unit, const PointArray& points, int i, int j);
bool write_points_direct(int unit, const PointArray& points, int i, int j, int record);

// Opens a section file: mode 2 deletes it and opens it new; otherwise an
// existing file is opened and rewound. 0, or -21 when it does not exist.
int open_section_file(int unit, std::string_view name, int mode);

// Raises the stock grid along every segment of the stock sections
// $TMP/brx.res and $TMP/bry.res, their points taken from the MACHINE system
// into CALCUL; the stock top is the highest converted z plus 2. 0, -21 when a
// section file is missing, -25 when one is damaged or cannot be read,
// value_unfit when a point, before or after the change of axes, is not
// `writable` (its file, section and point in `fault`); the stock top is then
// unchanged.
inline constexpr int value_unfit = -33;
using PointCheck = std::function<bool(const Point&)>;
int stock_from_sections(float& stock_top, const PointCheck& writable, std::string& fault);

// ---- Points ---------------------------------------------------------------

Point get_point(const PointArray& points, int number);
void get_point(const PointArray& points, int number, float& x, float& y, float& z);
void set_point(PointArray& points, int number, const Point& point);
void set_point(PointArray& points, int number, float x, float y, float z);
Point make_point(float x, float y, float z);
void split_point(const Point& point, float& x, float& y, float& z);
Point midpoint(const Point& a, const Point& b);
// A + t (B - A), each coordinate in single precision.
Point interpolate_point(const Point& a, const Point& b, float t);

// Appends points i to j (i may exceed j) of `from` to the end of `to`.
void append_points(const PointArray& from, int i, int j, PointArray& to);
// Total 3-D length of points 1 to n.
float polyline_length(const PointArray& points, int n);
// Plan length from point 1 to each of points 1 to n.
std::vector<float> cumulative_plan_lengths(const PointArray& points, int n);
// Plan distances of points i to j (i <= j) from a point.
std::vector<float> plan_distances(const PointArray& points, int i, int j, const Point& p);
void z_range(const PointArray& points, int i, int j, float& lowest, float& highest);
void set_z(PointArray& points, int n, float z);
// Removes in place the points whose |dx| + |dy| + |dz| to the point kept
// before them is at most 0.01; n becomes the count kept.
void remove_close_points(PointArray& points, int& n);

// ---- Distances -------------------------------------------------------------

// The 3-D distance is the geometry library's distance(a, b).
float distance2(const Point& a, const Point& b);
float plan_distance(const Point& a, const Point& b);
float plan_distance2(const Point& a, const Point& b);
// Squared distance of P to the segment AB, in 3-D and in plan, the foot
// clamped to the ends; a segment of squared length below 1e-6 counts as B.
float squared_segment_distance(const Point& a, const Point& b, const Point& p);
float squared_plan_segment_distance(const Point& a, const Point& b, const Point& p);

struct Nearest {
  int index = 0;  // segment (its first point), point, or 0 when none
  int other = 0;  // the point of the second polyline, for pairs
  float distance2 = 99999.0f;
};
// Nearest segment (k, k + 1) of points 1 to n to P, in 3-D.
Nearest nearest_segment(const PointArray& points, int n, const Point& p);
Nearest nearest_point(const PointArray& points, int n, const Point& p);
Nearest nearest_pair(const PointArray& a, int na, const PointArray& b, int nb);

// Sum in degrees of the signed plan angles between successive chords of
// points 1 to n (chords over every 4th point when n exceeds 10); prints the
// result after "angle: ".
float turning_angle(const PointArray& points, int n);

// ---- Plane lines -------------------------------------------------------------

// Unit normal (dy, -dx) / length of a plane direction; false for a null one.
bool plane_normal(float dx, float dy, float& nx, float& ny);

enum class Crossing { none, parallel, found };
// Intersection of the plane segments A1A2 and B1B2; t and u are the
// parameters of the crossing on each.
Crossing intersect_segments(const Point& a1, const Point& a2, const Point& b1, const Point& b2,
                            float& t, float& u, Point& at);

// first + "/" + second + number, then third unless it is blank.
std::string section_file_name(std::string_view first, std::string_view second, int number,
                              std::string_view third);

}  // namespace zmt::air
