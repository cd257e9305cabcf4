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

int contains_point(float px, float py, const LimitContour& contour) {
  const int points = static_cast<int>(std::min(contour.x.size(), contour.y.size()));
  return point_in_contour(px, py, contour.x, contour.y, points - 1);
}

// What one edge adds to the angle sum, in the order it is added: the change
// of angle from its first vertex (seen at `previous`) to its second (seen at
// `a`), or for an edge that can cross the ray from P toward +X its upward and
// downward parts, each the change or the correction across the ray.
struct EdgeTerms {
  float terms[2];
  int count;
};

EdgeTerms edge_terms(float px, float py, float x0, float y0, float x1, float y1, float previous,
                     float a) {
  // Only an edge that can cross the ray from P toward +X turns the sum by
  // a full turn; its two parts correct the jump of the angle across it.
  const bool upward = y0 <= py && py <= y1;
  const bool downward = y1 <= py && py <= y0;
  const float change = a - previous;
  if (!((px < x0 || px < x1) && (upward || downward))) return {{change, 0.0f}, 1};
  EdgeTerms t{{0.0f, 0.0f}, 0};
  if (upward) {
    const float s = static_cast<float>(full_turn - previous + a);
    t.terms[t.count++] = s > half_turn ? change : s;
  }
  if (downward) {
    const float s = static_cast<float>(full_turn - a + previous);
    t.terms[t.count++] = s > half_turn ? change : -s;
  }
  return t;
}

// Edges from which a contour is indexed; below, the plain test is as quick.
constexpr std::size_t indexed_from = 64;
// Rows per edge at most, and the edge rows that the index may hold per edge
// of the contour beyond one each.
constexpr double row_budget = 4.0;

// Rounding of the plain test's float sum, against the exact sum of its float
// terms, for n edges: each change of angle (below 8 in size) rounds by at
// most 2^-22 from the exact change, and each of the n additions (and the
// extra ones of the edges that add two terms) by at most 2^-24 of the
// partial sum. After an edge that sum is the change of angle from the first
// vertex (below 7), the rounding of the changes, the corrections of the
// edges so far (at most `peak` in size) and the rounding of the additions
// (at most 1: no answer is taken from a larger one); between the two terms
// of an edge, one change more.
double sum_rounding(std::size_t n, std::size_t two_term_edges, double peak) {
  const double edges = static_cast<double>(n);
  const double extra = static_cast<double>(two_term_edges);
  const double partial = 7.0 + edges * 0x1p-22 + peak + 1.0;
  return edges * 0x1p-22 + (edges + extra) * 0x1p-24 * partial + extra * 0x1p-24 * 7.0;
}

bool all_finite(const std::vector<float>& values, std::size_t last) {
  for (std::size_t i = 0; i <= last; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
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
    const EdgeTerms t = edge_terms(px, py, x0, y0, x1, y1, previous, a);
    for (int k = 0; k < t.count; ++k) sum += t.terms[k];
    previous = a;
  }
  return std::fabs(sum) > inside_threshold ? 1 : 0;
}

ContourIndex::ContourIndex(const LimitContour& contour) : contour_(&contour) {
  const std::size_t points = std::min(contour.x.size(), contour.y.size());
  if (points < indexed_from + 1) return;
  last_ = points - 1;
  const std::vector<float>& x = contour.x;
  const std::vector<float>& y = contour.y;
  if (!all_finite(x, last_) || !all_finite(y, last_)) return;
  indexed_ = true;
  closed_ = x[0] == x[last_] && y[0] == y[last_];
  ymin_ = *std::min_element(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(points));
  ymax_ = *std::max_element(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(points));
  xmax_ = *std::max_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(points));
  // As many rows as edges, fewer when the edges rise and fall so much that
  // they would fill more rows than the budget.
  double rise = 0;
  for (std::size_t i = 1; i <= last_; ++i) rise += std::fabs(double(y[i]) - double(y[i - 1]));
  const double height = double(ymax_) - double(ymin_);
  const double edges = static_cast<double>(last_);
  const double rows = rise > 0 ? std::min(edges, row_budget * edges * height / rise) : 1.0;
  rows_ = std::max(1, static_cast<int>(rows));
  row_scale_ = height > 0 ? rows_ / height : 0.0;
  const auto row_of = [&](float v) {
    return std::min(rows_ - 1, static_cast<int>((double(v) - double(ymin_)) * row_scale_));
  };
  // Counted, then filled in the order of the edges: edge i in every row its
  // Y range meets. The row of a Y never decreases with it, so an edge
  // spanning a Y lies in its row.
  row_start_.assign(static_cast<std::size_t>(rows_) + 1, 0);
  for (std::size_t i = 1; i <= last_; ++i) {
    const int low = row_of(std::min(y[i - 1], y[i])), high = row_of(std::max(y[i - 1], y[i]));
    for (int r = low; r <= high; ++r) ++row_start_[static_cast<std::size_t>(r) + 1];
  }
  for (std::size_t r = 1; r < row_start_.size(); ++r) row_start_[r] += row_start_[r - 1];
  row_edges_.resize(row_start_.back());
  std::vector<std::uint32_t> filled(row_start_.begin(), row_start_.end() - 1);
  for (std::size_t i = 1; i <= last_; ++i) {
    const int low = row_of(std::min(y[i - 1], y[i])), high = row_of(std::max(y[i - 1], y[i]));
    for (int r = low; r <= high; ++r) {
      row_edges_[filled[static_cast<std::size_t>(r)]++] = static_cast<std::uint32_t>(i);
    }
  }
}

int ContourIndex::plain(float px, float py) const { return contains_point(px, py, *contour_); }

double ContourIndex::angle(float px, float py, std::size_t vertex) const {
  return static_cast<float>(
      vertex_angle(px, py, reference_distance, contour_->x[vertex], contour_->y[vertex]));
}

int ContourIndex::contains(float px, float py) const {
  if (!indexed_ || !std::isfinite(px) || !std::isfinite(py)) return plain(px, py);
  const std::vector<float>& x = contour_->x;
  const std::vector<float>& y = contour_->y;
  // The sum of the changes of angle telescopes to the change from the first
  // vertex to the last, 0 for a closed contour.
  double sum = closed_ ? 0.0 : angle(px, py, last_) - angle(px, py, 0);
  // A row lists its edges in their order along the contour: the corrections
  // add up here as they do in the plain test's sum.
  double corrections = 0, peak = 0;
  std::size_t two_term_edges = 0;
  // Only an edge spanning the point's Y, not wholly left of it, corrects.
  if (py >= ymin_ && py <= ymax_ && px <= xmax_) {
    const std::size_t row = static_cast<std::size_t>(
        std::min(rows_ - 1, static_cast<int>((double(py) - double(ymin_)) * row_scale_)));
    for (std::uint32_t k = row_start_[row]; k < row_start_[row + 1]; ++k) {
      const std::size_t i = row_edges_[k];
      const float x0 = x[i - 1], y0 = y[i - 1], x1 = x[i], y1 = y[i];
      if (!(std::min(y0, y1) <= py && py <= std::max(y0, y1))) continue;
      if ((px == x0 && py == y0) || (px == x1 && py == y1)) return 1;
      if (!(px < x0 || px < x1)) continue;
      const float previous = static_cast<float>(angle(px, py, i - 1));
      const float a = static_cast<float>(angle(px, py, i));
      const EdgeTerms t = edge_terms(px, py, x0, y0, x1, y1, previous, a);
      double added = 0;
      for (int j = 0; j < t.count; ++j) added += t.terms[j];
      corrections += added - static_cast<double>(a - previous);
      peak = std::max(peak, std::fabs(corrections));
      if (t.count == 2) ++two_term_edges;
    }
  }
  // A sum that stands clear of the threshold by more than the rounding of
  // the plain test (and a margin for this sum's own) gives its answer.
  sum += corrections;
  const double rounding = sum_rounding(last_, two_term_edges, peak) + 1e-9;
  if (rounding < 1.0 && std::fabs(sum) - rounding > inside_threshold) return 1;
  if (rounding < 1.0 && std::fabs(sum) + rounding < inside_threshold) return 0;
  return plain(px, py);
}

IndexedContours::IndexedContours(std::span<const LimitContour> contours) {
  contours_.reserve(contours.size());
  for (const LimitContour& contour : contours) contours_.emplace_back(contour);
}

int IndexedContours::inside_any(float px, float py) const {
  for (const ContourIndex& contour : contours_) {
    if (contour.contains(px, py) != 0) return 1;
  }
  return 0;
}

int IndexedContours::inside_odd(float px, float py, int& index) const {
  int count = 0;
  for (std::size_t i = 0; i < contours_.size(); ++i) {
    if (contours_[i].contains(px, py) != 0) {
      ++count;
      index = static_cast<int>(i);
    }
  }
  return count % 2;
}

int inside_any_contour(float px, float py, std::span<const LimitContour> contours) {
  for (const LimitContour& contour : contours) {
    if (contains_point(px, py, contour) != 0) return 1;
  }
  return 0;
}

int inside_odd_contours(float px, float py, std::span<const LimitContour> contours, int& index) {
  int count = 0;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (contains_point(px, py, contours[i]) != 0) {
      ++count;
      index = static_cast<int>(i);
    }
  }
  return count % 2;
}

}  // namespace zmt::drill
