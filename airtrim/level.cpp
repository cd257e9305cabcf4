/*
 * Turns the text of a toolpath into evenly spaced samples. ToolpathLines parses one line at a time
 * and lecture_niveau gathers the moves up to a path break into a Level. On that level next_cut_run
 * finds a run, next_code_change splits it into pieces of one code, and resample_run fills the
 * samples of a piece. Neighbouring pieces share their boundary point.
 */
#include "airtrim/level.h"

#include <cmath>

#include "partdata/toolpath.h"
#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/separator.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

// Room for one toolpath line; the items of a move come first in it.
constexpr std::size_t line_room = 1024;
constexpr float xy_tolerance = 1e-6f;
constexpr float vertical_rise = 0.1f;
// A point of a piece is a corner when the direction of the piece turns there
// by more than this (the sine of the angle, about 0.06 degrees): beyond the
// rounding of a straight line's points written with three decimals.
constexpr float turn_tolerance = 1e-3f;

LineRead parse(const std::string& line, std::initializer_list<rio::In> items) {
  const platform::FixedText record(line.size(), line);
  return rio::read_free(record, items) == rio::Io::ok ? LineRead::move : LineRead::bad;
}

float xy_length(const Point& a, const Point& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

float length_3d(const Point& a, const Point& b) { return distance(a, b); }

// The samples every `sampling` of length from the piece's first point, the
// running distance to the next sample carried from segment to segment.
template <typename Length>
bool samples_every(const Level& level, int start, int end, float sampling, PointArray& samples,
                   Length length) {
  samples.clear();
  samples.push_back(level.point(start));
  // The negated test also refuses a NaN step; a zero step would never advance the loop below. The
  // samples then already hold the first point.
  if (!(sampling > 0.0f)) return false;
  float next = sampling;
  for (int j = start + 1; j <= end; ++j) {
    const Point& a = level.point(j - 1);
    const Point& b = level.point(j);
    const float l = length(a, b);
    // With a step of 1 and segments of 2.5 and 1, samples fall at 1 and 2, next drops from 3 to
    // 0.5, and the second segment gets its sample at 0.5. The strict comparison leaves a sample on
    // a segment's end to the next segment and keeps a zero length out of the division.
    for (; next < l; next += sampling) {
      if (samples.size() == sample_capacity) return false;
      samples.push_back(interpolate_point(a, b, next / l));
    }
    next -= l;
  }
  return true;
}

}  // namespace

bool ToolpathLines::next_line(std::string& line) {
  platform::FixedText text(line_room);
  do {
    if (rio::read_fmt(unit_, "(A)", {&text}) != rio::Io::ok) return false;
    // Blank lines count too, so the number matches the position in the file.
    ++line_number_;
  } while (text.trimmed_length() == 0);
  line = text.trimmed();
  return true;
}

LineRead ToolpathLines::header(float& radius, std::int32_t& integer) {
  std::string line;
  if (!next_line(line)) return LineRead::end;
  const LineRead read = parse(line, {&radius, &integer});
  // The range check runs only on values that parsed; a malformed line stays bad rather than unfit.
  if (read == LineRead::move && !data::header_fits(radius, integer)) return LineRead::unfit;
  return read;
}

LineRead ToolpathLines::move(Move& m) {
  std::string line;
  if (!next_line(line)) return LineRead::end;
  const LineRead read = parse(line, {&m.x, &m.y, &m.z, &m.code});
  if (read == LineRead::move && !data::move_fits(m.x, m.y, m.z, m.code)) return LineRead::unfit;
  return read;
}

bool is_sentinel(const Move& m) {
  return m.x >= sys::separator_threshold || m.y >= sys::separator_threshold ||
         m.z >= sys::separator_threshold;
}

LevelEnd lecture_niveau(ToolpathLines& in, Level& level) {
  level.points.clear();
  level.codes.clear();
  for (;;) {
    Move m;
    const LineRead read = in.move(m);
    // Points read since the last break stay in the level, so a last level without a closing break
    // is still there for the caller.
    if (read == LineRead::end) return LevelEnd::end_of_file;
    if (read == LineRead::bad || read == LineRead::unfit) return LevelEnd::bad_line;
    // This test must precede the sentinel test: a break line can carry sentinel coordinates and
    // would otherwise be skipped, joining two levels.
    if (m.code == data::move_path_break) {
      if (level.count() > 0) return LevelEnd::path_break;
      continue;
    }
    if (is_sentinel(m)) continue;
    if (level.points.size() == level_capacity) return LevelEnd::too_many_points;
    level.points.push_back({m.x, m.y, m.z});
    level.codes.push_back(m.code);
  }
}

bool moves_in_xy(const Point& a, const Point& b) { return xy_length(a, b) > xy_tolerance; }

bool is_vertical(const Point& a, const Point& b) {
  return xy_length(a, b) < xy_tolerance && std::fabs(b.z - a.z) > vertical_rise;
}

CutRun next_cut_run(const Level& level, int from) {
  const int n = level.count();
  // Start beyond end marks that no run was found; the second loop then does not execute.
  CutRun run{n + 1, n};
  for (int i = from; i < n; ++i) {
    const bool rapid_to_rapid =
        level.code(i) == data::move_rapid && level.code(i + 1) == data::move_rapid;
    if (moves_in_xy(level.point(i), level.point(i + 1)) && !rapid_to_rapid) {
      run.start = i;
      break;
    }
  }
  // The move at run.start has XY length, so it cannot be vertical and a found run holds at least
  // one move.
  for (int j = run.start; j < n; ++j) {
    if (is_vertical(level.point(j), level.point(j + 1))) {
      run.end = j;
      break;
    }
  }
  return run;
}

int next_code_change(const Level& level, int start, int run_end, std::int32_t& code) {
  for (int i = start + 1; i <= run_end; ++i) {
    // A code belongs to the move that reaches its point. With codes A, B, B, C at points 1 to 4,
    // start 1 and code B, the piece ends at point 3 and code becomes C. The caller first sets code
    // to that of point start + 1.
    if (level.code(i) != code) {
      code = level.code(i);
      return i - 1;
    }
  }
  return run_end;
}

bool turns_at(const Level& level, int number) {
  const Point& a = level.point(number - 1);
  const Point& v = level.point(number);
  const Point& b = level.point(number + 1);
  const float ux = v.x - a.x, uy = v.y - a.y, uz = v.z - a.z;
  const float wx = b.x - v.x, wy = b.y - v.y, wz = b.z - v.z;
  const float lengths = std::sqrt((ux * ux + uy * uy + uz * uz) * (wx * wx + wy * wy + wz * wz));
  if (!(lengths > 0.0f)) return true;
  const float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
  const float along = ux * wx + uy * wy + uz * wz;
  // The cross product over the lengths is the sine of the turn. A reversal has a sine near zero as
  // well, so the dot product has to catch it.
  return along <= 0.0f || std::sqrt(cx * cx + cy * cy + cz * cz) > turn_tolerance * lengths;
}

bool resample_run(const Level& level, int start, int end, float sampling, PointArray& samples) {
  std::vector<float> length(static_cast<std::size_t>(end - start + 1), 0.0f);
  for (int k = 1; k <= end - start; ++k) {
    length[static_cast<std::size_t>(k)] =
        length[static_cast<std::size_t>(k - 1)] +
        xy_length(level.point(start + k - 1), level.point(start + k));
  }
  const float total = length.back();
  const float segments = total / sampling;
  // Tested before the conversion to int, which is undefined for a value out of range; the negation
  // also refuses NaN.
  if (!(segments < static_cast<float>(sample_capacity - 1))) return false;
  // A total of 10 at sampling 3 gives m = 4 and a step of 2.5, so the spacing does not exceed the
  // sampling step.
  const int m = static_cast<int>(segments) + 1;
  const float step = total / static_cast<float>(m);
  samples.clear();
  samples.push_back(level.point(start));
  // The running parameter is a sum of steps, as the samples were always placed.
  float t = step;
  for (int j = start + 1; j <= end; ++j) {
    const Point& a = level.point(j - 1);
    const float la = length[static_cast<std::size_t>(j - 1 - start)];
    const float lj = length[static_cast<std::size_t>(j - start)];
    // Here t is at least la, so entering the loop means lj exceeds la and the division is sound. A
    // segment without XY length gets no interpolated point.
    for (; t < lj; t += step)
      samples.push_back(interpolate_point(a, level.point(j), (t - la) / (lj - la)));
    // The tool stands at every corner of the piece, as the input's did.
    if (j < end && turns_at(level, j)) samples.push_back(level.point(j));
  }
  samples.push_back(level.point(end));
  // The earlier test bounds only the interpolated points; corners come on top, so the full count
  // is checked here.
  return samples.size() <= sample_capacity;
}

bool resample_by_length(const Level& level, int start, int end, float sampling,
                        PointArray& samples) {
  // A full array is refused because the last point still needs a place.
  if (!samples_every(level, start, end, sampling, samples, length_3d) ||
      samples.size() == sample_capacity) {
    return false;
  }
  samples.push_back(level.point(end));
  return true;
}

bool resample_by_plan_length(const Level& level, int start, int end, float sampling,
                             PointArray& samples) {
  if (!samples_every(level, start, end, sampling, samples, xy_length)) return false;
  // With a step of 2, a remainder of 0.8 is dropped and one of 1.2 adds the end point. The
  // distance is measured straight from the last sample, not along the path.
  if (xy_length(samples.back(), level.point(end)) > sampling / 2.0f) {
    if (samples.size() == sample_capacity) return false;
    samples.push_back(level.point(end));
  }
  return true;
}

}  // namespace zmt::air
