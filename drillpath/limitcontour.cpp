#include "drillpath/limitcontour.h"

#include <algorithm>
#include <cmath>

namespace zmt::drill {

namespace {

// Written with eleven decimals, as the tests have always used them.
constexpr double full_turn = 6.28318530718;
constexpr double half_turn = 3.14159265359;
constexpr float reference_distance = 5.0f;
constexpr float inside_threshold = 2.0f;

int contains(float px, float py, const LimitContour& contour) {
  const int points = static_cast<int>(std::min(contour.x.size(), contour.y.size()));
  return point_in_contour(px, py, contour.x, contour.y, points - 1);
}

}  // namespace

double distance_xy(double ax, double ay, double bx, double by) {
  return std::sqrt((ay - by) * (ay - by) + (ax - bx) * (ax - bx));
}

double vertex_angle(float px, float py, float reference, float vx, float vy) {
  const double rx = px + static_cast<double>(reference);
  const double ry = py;
  const double m = distance_xy(vx, vy, rx, ry);
  const double r = distance_xy(vx, vy, px, py);
  const double t = distance_xy(px, py, rx, ry);
  const double c = std::clamp((t * t + r * r - m * m) / (t * r * 2.0), -1.0, 1.0);
  const double w = std::acos(c);
  return vy > py ? w : full_turn - w;
}

int point_in_contour(float px, float py, std::span<const float> x, std::span<const float> y,
                     int edges) {
  if (edges < 0 || x.empty() || y.empty()) return 0;
  const std::size_t last = std::min({static_cast<std::size_t>(edges), x.size() - 1, y.size() - 1});
  if (px == x[0] && py == y[0]) return 1;
  float previous = static_cast<float>(vertex_angle(px, py, reference_distance, x[0], y[0]));
  float sum = 0;
  for (std::size_t i = 1; i <= last; ++i) {
    const float x0 = x[i - 1], y0 = y[i - 1], x1 = x[i], y1 = y[i];
    if (px == x1 && py == y1) return 1;
    const float a = static_cast<float>(vertex_angle(px, py, reference_distance, x1, y1));
    // Only an edge that can cross the ray from P toward +X turns the sum by
    // a full turn; its two parts correct the jump of the angle across it.
    const bool upward = y0 <= py && py <= y1;
    const bool downward = y1 <= py && py <= y0;
    if (!((px < x0 || px < x1) && (upward || downward))) {
      sum += a - previous;
    } else {
      if (upward) {
        const float s = static_cast<float>(full_turn - previous + a);
        if (s > half_turn) {
          sum += a - previous;
        } else {
          sum += s;
        }
      }
      if (downward) {
        const float s = static_cast<float>(full_turn - a + previous);
        if (s > half_turn) {
          sum += a - previous;
        } else {
          sum -= s;
        }
      }
    }
    previous = a;
  }
  return std::fabs(sum) > inside_threshold ? 1 : 0;
}

int inside_any_contour(float px, float py, std::span<const LimitContour> contours) {
  for (const LimitContour& contour : contours) {
    if (contains(px, py, contour) != 0) return 1;
  }
  return 0;
}

int inside_odd_contours(float px, float py, std::span<const LimitContour> contours, int& index) {
  int count = 0;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (contains(px, py, contours[i]) != 0) {
      ++count;
      index = static_cast<int>(i);
    }
  }
  return count % 2;
}

}  // namespace zmt::drill
