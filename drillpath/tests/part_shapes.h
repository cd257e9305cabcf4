// Part geometry for the kernel tests, written as the JSON that partdb.py
// takes: grid surfaces sampled from a shape with its exact normals, section
// polylines, curves, and whole entities.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zmt::drill::testing {

struct SurfacePoint {
  double x, y, z, nx, ny, nz;
};

inline std::string number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

inline std::string point_json(const SurfacePoint& p) {
  return "[" + number(p.x) + "," + number(p.y) + "," + number(p.z) + "," + number(p.nx) + "," +
         number(p.ny) + "," + number(p.nz) + "]";
}

// A grid of `points` points a line and `lines` lines over [x0, x1] x [y0, y1]
// (x along a line), each point and normal from the shape at (x, y).
inline std::string grid_json(int points, int lines, double x0, double x1, double y0, double y1,
                             const std::function<SurfacePoint(double, double)>& shape) {
  std::string data;
  for (int l = 0; l < lines; ++l) {
    for (int p = 0; p < points; ++p) {
      const double x = points > 1 ? x0 + (x1 - x0) * p / (points - 1) : x0;
      const double y = lines > 1 ? y0 + (y1 - y0) * l / (lines - 1) : y0;
      data += (data.empty() ? "" : ",") + point_json(shape(x, y));
    }
  }
  return R"({"grid": [)" + std::to_string(points) + "," + std::to_string(lines) + ",[" + data +
         "]]}";
}

// The plane z = a x + b y + z0 with its upward unit normal (or downward).
inline std::function<SurfacePoint(double, double)> plane(double a, double b, double z0,
                                                         bool normal_down = false) {
  return [=](double x, double y) {
    const double n = std::sqrt(1 + a * a + b * b) * (normal_down ? -1 : 1);
    return SurfacePoint{x, y, a * x + b * y + z0, -a / n, -b / n, 1 / n};
  };
}

// The sphere of radius r about the origin, its upper half.
inline std::function<SurfacePoint(double, double)> sphere(double r) {
  return [=](double x, double y) {
    const double z = std::sqrt(r * r - x * x - y * y);
    return SurfacePoint{x, y, z, x / r, y / r, z / r};
  };
}

// A section entity: polylines of points with their normals.
inline std::string section_json(const std::vector<std::vector<SurfacePoint>>& polylines) {
  std::string lines;
  for (const auto& line : polylines) {
    std::string points;
    for (const SurfacePoint& p : line) points += (points.empty() ? "" : ",") + point_json(p);
    lines += (lines.empty() ? "" : ",") + ("[" + points + "]");
  }
  return R"({"section": [)" + lines + "]}";
}

// Points of a curve as "[[x, y, z], ...]".
inline std::string points_json(const std::vector<std::array<double, 3>>& points) {
  std::string text;
  for (const auto& p : points)
    text += (text.empty() ? "" : ",") +
            ("[" + number(p[0]) + "," + number(p[1]) + "," + number(p[2]) + "]");
  return "[" + text + "]";
}

inline std::string box_json(double xmin, double xmax, double ymin, double ymax, double zmin,
                            double zmax) {
  return "[" + number(xmin) + "," + number(xmax) + "," + number(ymin) + "," + number(ymax) + "," +
         number(zmin) + "," + number(zmax) + "]";
}

}  // namespace zmt::drill::testing
