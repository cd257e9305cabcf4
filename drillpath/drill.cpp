#include "drillpath/drill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "partdata/toolpath.h"

namespace zmt::drill {

namespace {

// The exit status of the program's own fatal stops.
constexpr int fatal_status = -1;

void put(ResFile& file, const std::string& line) {
  if (std::fputs(line.c_str(), file.stream) < 0) file.failed = true;
}

void rapid(ResFile& file, float x, float y, float z) {
  write_res_move(file, x, y, z, data::move_rapid);
}

void cut(ResFile& file, float x, float y, float z) { write_res_move(file, x, y, z, data::move_cut); }

// Whole pecks in the depth: |bottom - top| / step truncated; 0 for a step
// that is not positive and finite, or a count no integer holds.
int peck_count(float top, float bottom, float step) {
  if (!(step > 0.0f) || !std::isfinite(step)) return 0;
  const float pecks = std::fabs(bottom - top) / step;
  if (!(pecks < static_cast<float>(std::numeric_limits<int>::max()))) return 0;
  return static_cast<int>(pecks);
}

// Depth of peck i, in single precision.
float peck_depth(float top, int i, float step) { return top - static_cast<float>(i) * step; }

}  // namespace

ResFile open_file_or_exit(const std::string& path, const char* mode) {
  ResFile file{std::fopen(path.c_str(), mode), path, false};
  if (file.stream == nullptr) {
    std::printf("*** Cannot open file %s in mode %s.\n", path.c_str(), mode);
    std::fflush(stdout);
    std::exit(fatal_status);
  }
  return file;
}

void write_res_header(ResFile& file, float value, int integer) {
  put(file, data::c_header_line(value, integer));
}

void write_res_move(ResFile& file, float x, float y, float z, int code) {
  put(file, data::c_move_line(x, y, z, code));
}

void close_res_or_exit(ResFile& file) {
  const bool flushed = std::fflush(file.stream) == 0;
  const bool closed = std::fclose(file.stream) == 0;
  file.stream = nullptr;
  if (file.failed || !flushed || !closed) {
    std::printf(" *** Cannot write the toolpath file %s\n", file.path.c_str());
    std::fflush(stdout);
    std::exit(fatal_status);
  }
}

void plunge_cycle(ResFile& file, float x, float y, float top, float bottom) {
  rapid(file, x, y, top);
  cut(file, x, y, bottom);
}

void peck_cycle_retract(ResFile& file, const CycleSettings& settings, float x, float y,
                        float top, float bottom) {
  const int n = peck_count(top, bottom, settings.step);
  rapid(file, x, y, top);
  for (int i = 1; i <= n; ++i) {
    const float z = peck_depth(top, i, settings.step);
    cut(file, x, y, z);
    if (bottom != z) rapid(file, x, y, z + settings.retract);
  }
  if (peck_depth(top, n, settings.step) != bottom) cut(file, x, y, bottom);
}

void peck_cycle_return(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                       float bottom) {
  const int n = peck_count(top, bottom, settings.step);
  const bool short_last = peck_depth(top, n, settings.step) != bottom;
  rapid(file, x, y, top);
  for (int i = 1; i <= n; ++i) {
    const float z = peck_depth(top, i, settings.step);
    cut(file, x, y, z);
    // The last peck returns to the top only when a cut to the bottom follows.
    if (i == n && !short_last) break;
    rapid(file, x, y, top);
    if (bottom != z) rapid(file, x, y, z + settings.retract);
  }
  if (short_last) cut(file, x, y, bottom);
}

void drill_cycle(ResFile& file, const CycleSettings& settings, int type, float x, float y,
                 float top, float bottom) {
  switch (type) {
    case cycle_plunge:
      plunge_cycle(file, x, y, top, bottom);
      break;
    case cycle_peck_retract:
      peck_cycle_retract(file, settings, x, y, top, bottom);
      break;
    case cycle_peck_return:
      peck_cycle_return(file, settings, x, y, top, bottom);
      break;
    default:
      break;
  }
}

void emit_cycle(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                float bottom) {
  drill_cycle(file, settings, settings.type, x, y, top, bottom);
}

void next_contour_point(const std::vector<DrillPoint>& points, float& x, float& y, float& top,
                        int& search, int& contour, int count) {
  const int last = std::min(count, static_cast<int>(points.size()));
  for (int j = std::max(search, 0); j < last; ++j) {
    const DrillPoint& p = points[static_cast<std::size_t>(j)];
    if (p.contour != contour) continue;
    x = p.x;
    y = p.y;
    top = p.top;
    search = j + 1;
    return;
  }
  ++contour;
}

}  // namespace zmt::drill
