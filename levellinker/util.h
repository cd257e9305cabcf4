// Plane geometry helpers of levellinker: distances, segment projections,
// normalisation, tolerance comparisons and line equations, all in single
// precision; and the program's one stop routine.
#pragma once

#include <string>
#include <string_view>

namespace zmt::ll {

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;
};

Point2 operator+(Point2 a, Point2 b);
Point2 operator-(Point2 a, Point2 b);
Point2 operator*(float s, Point2 a);
bool operator==(Point2 a, Point2 b);

float distance_2d(float x1, float y1, float x2, float y2);
float distance_2d(Point2 a, Point2 b);
// Divides the vector by its length in place and returns the length; a vector
// of length 0 is left as it is and 0 returned.
float normalize(float& x, float& y, float& z);
// The unit vector of v (v itself when its length is 0).
Point2 unit(Point2 v);
// The left normal (-y, x).
Point2 left_normal(Point2 d);
// a - b <= c
bool within(float a, float b, float c);

// Distance from p to the segment ab; p becomes the nearest point of the
// segment. flag: -1 at or before a (also for a segment of length 0), 1 at or
// beyond b, 0 inside.
float segment_distance(Point2 a, Point2 b, Point2& p, int& flag);
// As segment_distance, also giving the line parameter t of the projection
// (not clamped; 0 at a, 1 at b).
float segment_distance_param(Point2 a, Point2 b, Point2& p, int& flag, float& t);
// p becomes its projection on the line ab (not clamped); the distance to a
// before a, to b beyond b, the perpendicular distance inside; flag as above.
float line_projection(Point2 a, Point2 b, Point2& p, int& flag);

// Helpers of the same family that the program itself does not call.
float max_of(float a, float b);  // the second on ties
float min_of(float a, float b);  // the second on ties
bool equal_eps(float a, float b);
bool less_eps(float a, float b);
bool greater_eps(float a, float b);
bool less_equal_eps(float a, float b);
bool greater_equal_eps(float a, float b);
bool greater_equal_by(float a, float b, float c);  // a - b >= c
float squared_length(float x, float y, float z);
float dot_3d(float ax, float ay, float az, float bx, float by, float bz);
float cross_2d(float a, float b, float c, float d);  // a d - c b
float distance_3d(float x1, float y1, float z1, float x2, float y2, float z2);

struct Box2 {
  float xmin = 0.0f;
  float ymin = 0.0f;
  float xmax = 0.0f;
  float ymax = 0.0f;
};
Box2 box_of_points(Point2 a, Point2 b);

// p x + q y + c = 0 with (p, q) of unit length.
struct Line2 {
  float p = 0.0f;
  float q = 0.0f;
  float c = 0.0f;
};
// The line through two points; two points within 0.00001 of each other end
// the process through fatal_error.
Line2 line_through(Point2 a, Point2 b);
float distance_to_line(const Line2& line, Point2 point);
// 0 for parallel lines; otherwise 1 with the intersection in out.
int intersect_lines(const Line2& l1, const Line2& l2, Point2& out);
// The line parallel to `line` at `distance`, on the other side when a and b
// both lie on the same side of the first candidate.
Line2 parallel_line(const Line2& line, float distance, Point2 a, Point2 b);

// A stop of the program before its normal end: the text it prints on
// standard output and its exit status. The units return one where the run
// cannot go on; main hands it to stop_run.
struct RunStop {
  std::string text;
  int status = -1;
};
// The one place that ends levellinker early: prints the stop's text, flushes
// standard output and exits with its status (the run marker stays).
[[noreturn]] void stop_run(const RunStop& stop);

// Stops with " Erreur : <text>" and status 1.
[[noreturn]] void fatal_error(std::string_view text);

}  // namespace zmt::ll
