// The input toolpath of airtrim level by level: its lines read as moves,
// the levels between path breaks, the runs of a level in which the tool
// moves in XY, the pieces of a run that keep one move code, and the
// resampling of a piece at the sampling step. Point numbers count from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "airtrim/section.h"

namespace zmt::air {

// Points of one level, and samples of one piece, that the program holds.
inline constexpr std::size_t level_capacity = 1000000;
inline constexpr std::size_t sample_capacity = 1000000;

struct Move {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::int32_t code = 0;
};

// A line read: a move (or the header), the end of the file, a line that is
// not one, or one holding a value that no toolpath line can hold again (not
// finite, or too wide for its field).
enum class LineRead { move, end, bad, unfit };

// The lines of a toolpath file open on a unit, read one by one in free
// format (blank lines skipped), with the number of the last line read.
class ToolpathLines {
 public:
  explicit ToolpathLines(int unit) : unit_(unit) {}
  // The header: the tool radius and the integer.
  LineRead header(float& radius, std::int32_t& integer);
  // The next line as x, y, z and the move code.
  LineRead move(Move& m);
  int line_number() const { return line_number_; }

 private:
  bool next_line(std::string& line);
  int unit_;
  int line_number_ = 0;
};

// A move line that stands for no point: a coordinate of 90000 or more
// (path breaks, compensation markers, polyline ends).
bool is_sentinel(const Move& m);

// One level: its points and the code of the move that reaches each.
struct Level {
  PointArray points;
  std::vector<std::int32_t> codes;
  int count() const { return static_cast<int>(points.size()); }
  const Point& point(int number) const { return points[static_cast<std::size_t>(number - 1)]; }
  std::int32_t code(int number) const { return codes[static_cast<std::size_t>(number - 1)]; }
};

enum class LevelEnd {
  path_break,  // a path break after the level's points
  end_of_file,
  bad_line,         // a line that is not a move
  too_many_points,  // more than level_capacity points
};

// Reads the next level: a path break before its first point is skipped,
// sentinel lines are no points. The level is empty when none remains.
LevelEnd lecture_niveau(ToolpathLines& in, Level& level);

// A move moves in XY when its XY length exceeds 1e-6; it is vertical when
// that length is below 1e-6 and its height changes by more than 0.1.
bool moves_in_xy(const Point& a, const Point& b);
bool is_vertical(const Point& a, const Point& b);

struct CutRun {
  int start = 0;
  int end = 0;
};
// The next run from point `from` on: it starts at the first move that moves
// in XY and does not join two rapid points (start n + 1 when none) and ends
// before the first vertical move after it (end n when none).
CutRun next_cut_run(const Level& level, int from);
// The end of the piece from `start` that keeps the code `code`; code takes
// the code of the point after the piece.
int next_code_change(const Level& level, int start, int run_end, std::int32_t& code);

// Whether the level's path changes direction (in 3-D) at a point between
// two others: it turns, or a move beside it has no length.
bool turns_at(const Level& level, int number);

// The piece of points start..end resampled at the sampling step by its XY
// length: its first point, interpolated points at a running step of
// total / m, m = int(total / sampling) + 1, and its last point, with every
// point of the piece where it turns (its corners) among them in order, so
// that the tool stands wherever the input's did. False when the piece needs
// more than sample_capacity samples.
bool resample_run(const Level& level, int start, int end, float sampling, PointArray& samples);

// Two other resamplings of a piece, called by no program: a sample every
// `sampling` of 3-D length from its first point, the length left over at the
// end of a segment carried into the next, and its last point; the same by XY
// length, the last point added only when it lies more than half a step
// beyond the last sample. False for a sampling step not above 0 or when the
// piece needs more than sample_capacity samples.
bool resample_by_length(const Level& level, int start, int end, float sampling,
                        PointArray& samples);
bool resample_by_plan_length(const Level& level, int start, int end, float sampling,
                             PointArray& samples);

}  // namespace zmt::air
