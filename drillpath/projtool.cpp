#include "drillpath/projtool.h"

#include <cmath>

#include "partdata/toolpath.h"
#include "partdata/transfrm.h"
#include "system/reperes.h"
#include "system/separator.h"

namespace zmt::drill {

namespace {

// The square root of a value that rounding or a negative offset may have
// taken below 0: the reach of a tool never becomes a NaN.
float root(float value) { return std::sqrt(value > 0.0f ? value : 0.0f); }

// Number of angles of a run, at most what the table still has room for; a
// step that gives no finite count gives none.
int run_length(float count, std::size_t used) {
  const int room = direction_capacity - static_cast<int>(used);
  if (!(count >= 1.0f)) return 0;
  return count >= static_cast<float>(room) ? room : static_cast<int>(count);
}

// Appends a run of n angles (degrees) from start by step; returns the last.
float add_run(std::vector<Direction>& table, float start, float step, float count) {
  const float pi = 2.0f * std::asin(1.0f);
  const int n = run_length(std::trunc(count), table.size());
  float angle = start;
  for (int j = 0; j < n; ++j) {
    angle = start + static_cast<float>(j) * step;
    const float radians = angle * pi / 180.0f;
    table.push_back({std::sin(radians), std::cos(radians)});
  }
  return angle;
}

}  // namespace

ToolSizes tool_sizes(float c, float f, float h) {
  const float s = h + c;
  const float r1 = s + 0.015f;
  const float t = h + f + c >= 1.5f ? s + 0.01f : s + 0.012f;
  ToolSizes sizes;
  sizes.chord = 2.0f * root(r1 * r1 - t * t);
  sizes.ten_chords = 10.0f * sizes.chord;
  sizes.quarter_chord = 0.25f * sizes.chord;
  sizes.reach_radius = std::fabs(r1);
  sizes.reach_height = std::fabs(f == 0.0f ? s + 0.012f : s);
  return sizes;
}

std::vector<Direction> angle_table(float a, float f) {
  std::vector<Direction> table;
  float last = 0.0f;
  if (f == 0.0f) {
    last = add_run(table, 0.0f, a, (a + 180.0f) / a);
  } else {
    const float fine = 0.1f * a, finest = 0.05f * a;
    add_run(table, 0.0f, a, (a + 86.999f) / a);
    add_run(table, 87.0f, fine, (fine + 1.999f) / fine);
    add_run(table, 89.0f, finest, (finest + 1.999f) / finest);
    add_run(table, 91.0f, fine, (fine + 1.999f) / fine);
    last = add_run(table, 93.0f, a, (a + 87.0f) / a);
  }
  if (last < 180.0f && table.size() < direction_capacity) table.push_back({0.0f, -1.0f});
  return table;
}

float ProfileHeights::at(float r2) const {
  const float index = std::trunc(r2 * scale);
  if (!(index >= 0.0f) || index >= static_cast<float>(heights.size())) return no_height;
  return heights[static_cast<std::size_t>(index)];
}

ProfileHeights profile_heights(float r0, float f, float h) {
  ProfileHeights table;
  table.heights.assign(profile_table_size, no_height);
  const float rc = h + r0;
  const float rt = rc + f;
  table.scale = 250000.0f / (2.0f * (rt + 3.0f) * (rt + 3.0f));
  const float top = 2.0f * table.scale * rt * rt;
  const int last = static_cast<int>(std::trunc(top));
  for (int i = 0; i <= last && i < profile_table_size; ++i) {
    const float r = std::sqrt(static_cast<float>(i) / table.scale);
    float& entry = table.heights[static_cast<std::size_t>(i)];
    if (r >= rt) {
      entry = no_height;
    } else if (f <= 0.0f) {
      entry = root(rc * rc - (r - 0.002f) * (r - 0.002f)) - 0.014f;
    } else if (f <= r) {
      entry = root(rc * rc - (r - 0.002f - f) * (r - 0.002f - f)) - 0.015f;
    } else {
      entry = rc - 0.015f;
    }
  }
  // The rim of the tool.
  const int rim = static_cast<int>(std::trunc(top / 2.0f));
  if (rim >= 0 && rim < profile_table_size) table.heights[static_cast<std::size_t>(rim)] = 0.0f;
  return table;
}

void offset_point(float unit, float& x, float& y, float& z, float& nx, float& ny, float& nz,
                  float c, float f, float offset) {
  if (x > sys::separator_threshold || z > sys::separator_threshold) return;
  data::axispt(x, y, z, x, y, z, sys::cad_system);
  sys::Point3 normal{nx, ny, nz};
  int error = 0;
  sys::wvector_to_calcul(sys::cad_system, normal, normal, error);
  nx = normal[0] / unit;
  ny = normal[1] / unit;
  nz = normal[2] / unit;
  if (std::fabs(nz) < 0.001f) {
    // A wall: no offset when it stands upright, else its normal turned to +X.
    if (std::fabs(nz) < 0.0001f || std::sqrt(nx * nx + ny * ny) > 0.99999f) {
      nx = ny = nz = 0.0f;
    } else if (nx < 0.0f) {
      nx = -nx;
      ny = -ny;
    }
  }
  if (nz < 0.0f) {
    nx = -nx;
    ny = -ny;
    nz = -nz;
  }
  const float along = c + offset;
  x += along * nx;
  y += along * ny;
  z += along * nz;
  if (f != 0.0f) {
    const float horizontal = std::sqrt(nx * nx + ny * ny);
    if (horizontal > 0.0025f) {
      x += f * nx / horizontal;
      y += f * ny / horizontal;
    }
  }
}

}  // namespace zmt::drill
