// drillpath's limit contours: a closed wavy outline of 50,000 segments over
// a grid of 100,000 points in its box. The indexed test runs over every
// point; the plain test (kept for the tests, the index's fallback) over
// every 100th point only, as it costs points x segments: `projected_s` is
// its time for all 100,000 points. The answers of both are compared on
// those points first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "drillpath/limitcontour.h"

namespace {

using namespace zmt::drill;

constexpr int kSegments = 50000;
constexpr int kSide = 317;  // 100,489 points
constexpr int kPlainStride = 100;

// Radius 40 with 200 waves of 4 about the origin.
LimitContour wavy_outline() {
  LimitContour c;
  for (int i = 0; i <= kSegments; ++i) {
    const double t = 2 * M_PI * (i % kSegments) / kSegments;
    const double r = 40 + 4 * std::sin(200 * t);
    c.x.push_back(static_cast<float>(r * std::cos(t)));
    c.y.push_back(static_cast<float>(r * std::sin(t)));
  }
  return c;
}

struct Point {
  float x, y;
};

std::vector<Point> grid() {
  std::vector<Point> points;
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      points.push_back({-45.0f + 90.0f * static_cast<float>(i) / (kSide - 1),
                        -45.0f + 90.0f * static_cast<float>(j) / (kSide - 1)});
    }
  }
  return points;
}

const LimitContour& outline() {
  static const LimitContour c = wavy_outline();
  return c;
}

const std::vector<Point>& points() {
  static const std::vector<Point> p = grid();
  return p;
}

int plain(const Point& p) {
  const LimitContour& c = outline();
  return point_in_contour(p.x, p.y, c.x, c.y, kSegments);
}

void BM_Indexed(benchmark::State& state) {
  const std::vector<Point>& all = points();
  {
    const ContourIndex index(outline());
    for (std::size_t k = 0; k < all.size(); k += kPlainStride) {
      if (index.contains(all[k].x, all[k].y) != plain(all[k])) {
        state.SkipWithError("the indexed and the plain test differ");
        return;
      }
    }
  }
  int inside = 0;
  for (auto _ : state) {
    const ContourIndex index(outline());
    inside = 0;
    for (const Point& p : all) inside += index.contains(p.x, p.y);
    benchmark::DoNotOptimize(inside);
  }
  state.counters["points"] = static_cast<double>(all.size());
  state.counters["inside"] = inside;
}

void BM_Plain(benchmark::State& state) {
  const std::vector<Point>& all = points();
  std::size_t tested = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    int inside = 0;
    tested = 0;
    for (std::size_t k = 0; k < all.size(); k += kPlainStride, ++tested) inside += plain(all[k]);
    benchmark::DoNotOptimize(inside);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["points"] = static_cast<double>(tested);
  state.counters["projected_s"] = seconds * static_cast<double>(all.size()) / tested;
}

BENCHMARK(BM_Indexed)->Name("limit/indexed/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)->Name("limit/plain/1005")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
