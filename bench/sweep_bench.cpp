// Throughput of the cutter sweeps through the stock grid. Every job times the
// plain sweep kept in the tests and the fast sweep of the library in the same
// run, on fresh stock each time, checks that they leave the same grid, and
// reports their ratio and each one's time against a bare loop doing the plain
// sweep's number of cell updates with no geometry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/cell_floor.h"
#include "stockgeom/sweep.h"
#include "stockgeom/tests/reference_sweep.h"
#include "stockgeom/zbuffer.h"

namespace {

using namespace zmt::geom;

constexpr float kStockTop = 50.0f;

struct Path {
  std::vector<float> x, y, z;
  std::size_t moves() const { return x.size() - 1; }
};

// A zig-zag of moves of 0.5 mm over the 100 x 100 mm box: rows along X at a
// pitch of 2 mm joined by step-overs, cut to `moves` moves.
Path zigzag(std::size_t moves, float z) {
  Path p;
  const auto add = [&](float x, float y) {
    p.x.push_back(x);
    p.y.push_back(y);
    p.z.push_back(z);
  };
  add(0, 0);
  for (int row = 0; p.moves() < moves; ++row) {
    const float y = 2.0f * float(row);
    const bool forward = row % 2 == 0;
    for (int k = 1; k <= 200 && p.moves() < moves; ++k) add(forward ? 0.5f * k : 100 - 0.5f * k, y);
    for (int k = 1; k <= 4 && p.moves() < moves; ++k) add(p.x.back(), y + 0.5f * k);
  }
  return p;
}

// 2000 points along rows of 0.5 mm moves, rising from z 0 to z 5.
Path ramp(std::size_t points) {
  Path p;
  for (std::size_t k = 0; k < points; ++k) {
    const std::size_t row = k / 200, along = k % 200;
    p.x.push_back(row % 2 == 0 ? 0.5f * float(along) : 99.5f - 0.5f * float(along));
    p.y.push_back(5.0f + 10.0f * float(row));
    p.z.push_back(5.0f * float(k) / float(points - 1));
  }
  return p;
}

using Sweep = void (*)(const Path&);

void plain_segments(const Path& p) {
  for (std::size_t k = 1; k < p.x.size(); ++k) {
    reference::sweep_cutter(p.x[k - 1], p.y[k - 1], p.z[k - 1], p.x[k], p.y[k], p.z[k], 0);
  }
}

void fast_segments(const Path& p) {
  for (std::size_t k = 1; k < p.x.size(); ++k) {
    zbuf_sweep_cutter(p.x[k - 1], p.y[k - 1], p.z[k - 1], p.x[k], p.y[k], p.z[k], 0);
  }
}

// Polylines in batches of up to 9999 points, sharing their end points, as
// levellinker writes its contours.
template <auto sweep_polyline>
void polylines(const Path& p) {
  constexpr std::size_t kBatch = 9999;
  for (std::size_t first = 0; first + 1 < p.x.size(); first += kBatch - 1) {
    const std::size_t n = std::min(kBatch, p.x.size() - first);
    sweep_polyline(int(n), std::span(p.x).subspan(first, n), std::span(p.y).subspan(first, n),
                   std::span(p.z).subspan(first, n), 0);
  }
}

void set_up(float step, float rc, float radius) {
  reset_cutter_registry();
  zbuf_create(step, 0, 100, 0, 100, radius + 1, kStockTop);
  zbuf_add_cutter(rc, radius, 20.0f, 0.1f);
}

// Seconds of one sweep of the path over fresh stock.
double timed(Sweep sweep, const Path& path) {
  std::fill(zbuf_grid().cells.begin(), zbuf_grid().cells.end(), kStockTop);
  zbuf_cells_changed();
  const auto start = std::chrono::steady_clock::now();
  sweep(path);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void job(benchmark::State& state, const Path& path, Sweep plain, Sweep fast) {
  reference::reset_cell_visits();
  timed(plain, path);
  const std::vector<float> expected = zbuf_grid().cells;
  const std::int64_t updates = reference::cell_visits();
  timed(fast, path);
  if (std::memcmp(expected.data(), zbuf_grid().cells.data(), expected.size() * sizeof(float)) !=
      0) {
    state.SkipWithError("the fast sweep left another grid");
    return;
  }
  double plain_seconds = 0;
  double fast_seconds = 0;
  for (auto _ : state) {
    plain_seconds += timed(plain, path);
    const double t = timed(fast, path);
    fast_seconds += t;
    state.SetIterationTime(t);
  }
  double floor = 1e30;
  for (int k = 0; k < 3; ++k) floor = std::min(floor, floor_seconds(updates));
  const double runs = double(state.iterations());
  const double moves = double(path.moves()) * runs;
  state.counters["speedup"] = plain_seconds / fast_seconds;
  state.counters["plain_ms"] = 1e3 * plain_seconds / runs;
  state.counters["plain/floor"] = plain_seconds / runs / floor;
  state.counters["fast/floor"] = fast_seconds / runs / floor;
  state.counters["moves/s"] = moves / fast_seconds;
  state.counters["cells/move"] = double(updates) / double(path.moves());
}

struct Tool {
  float rc, radius;
};
constexpr Tool kFlat{0, 3};
constexpr Tool kBall{3, 0};

template <Tool tool>
void zigzag_segments(benchmark::State& state) {
  set_up(float(state.range(0)) / 1000.0f, tool.rc, tool.radius);
  job(state, zigzag(10252, 10), plain_segments, fast_segments);
}

template <Tool tool>
void zigzag_polyline(benchmark::State& state) {
  set_up(float(state.range(0)) / 1000.0f, tool.rc, tool.radius);
  job(state, zigzag(10252, 10), polylines<reference::sweep_polyline>,
      polylines<zbuf_sweep_polyline>);
}

void ball_ramp(benchmark::State& state) {
  set_up(0.1f, 5, 0);
  job(state, ramp(2000), polylines<reference::sweep_polyline>, polylines<zbuf_sweep_polyline>);
}

// The bare loop alone, over the number of updates of the plain sweep of one
// zig-zag of the flat end by segments.
void floor_loop(benchmark::State& state) {
  set_up(float(state.range(0)) / 1000.0f, kFlat.rc, kFlat.radius);
  reference::reset_cell_visits();
  plain_segments(zigzag(10252, 10));
  const std::int64_t updates = reference::cell_visits();
  for (auto _ : state) floor_seconds(updates);
  state.counters["cells/s"] =
      benchmark::Counter(double(updates) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Steps in micrometres: 0.2 mm and 0.1 mm. The time shown is the fast sweep's.
BENCHMARK(zigzag_segments<kFlat>)
    ->Name("flat/segments")
    ->Arg(200)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(zigzag_polyline<kFlat>)
    ->Name("flat/polyline")
    ->Arg(200)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(zigzag_segments<kBall>)
    ->Name("ball/segments")
    ->Arg(200)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(zigzag_polyline<kBall>)
    ->Name("ball/polyline")
    ->Arg(200)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ball_ramp)->Name("ball5/ramp")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(floor_loop)->Name("floor")->Arg(200)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
