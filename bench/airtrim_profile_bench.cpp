// Throughput of airtrim's tool profiles over the stock grid: the stock query
// and the cut of a radius-10 tool at grid steps 0.5 and 0.1, in calls and
// cells per second, and the ratio of their time per cell to the bare cell
// loop of the grid benchmarks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "airtrim/toolprofile.h"
#include "bench/cell_floor.h"
#include "stockgeom/zbuffer.h"

namespace {

using namespace zmt;

constexpr float kRadius = 10.0f;

struct Spot {
  float x, y;
};

// 2000 tool positions 0.5 mm apart along rows 10 mm apart over the part.
std::vector<Spot> spots() {
  std::vector<Spot> s;
  for (int k = 0; k < 2000; ++k) {
    const int row = k / 200, along = k % 200;
    s.push_back({row % 2 == 0 ? 0.5f * float(along) : 99.5f - 0.5f * float(along),
                 5.0f + 10.0f * float(row)});
  }
  return s;
}

// Cells of the tool's square at each spot, by the grid's own mapping.
std::int64_t square_cells(const std::vector<Spot>& path) {
  const geom::ZBuffer& g = geom::zbuf_grid();
  std::int64_t cells = 0;
  for (const Spot& p : path) {
    cells += (g.column_of(p.x + kRadius) - g.column_of(p.x - kRadius) + 1) *
             (g.row_of(p.y + kRadius) - g.row_of(p.y - kRadius) + 1);
  }
  return cells;
}

int set_up(float step) {
  air::reset_profiles();
  geom::zbuf_create(step, 0, 100, 0, 100, 4 * kRadius, 50.0f);
  return air::zbuf_add_tool(0.0f, kRadius);
}

template <typename Call>
void run(benchmark::State& state, Call call) {
  const int slot = set_up(float(state.range(0)) / 1000.0f);
  const std::vector<Spot> path = spots();
  const std::int64_t cells = square_cells(path);
  double seconds = 0;
  std::int64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (float& c : geom::zbuf_grid().cells) c = 50.0f;  // fresh stock
    geom::zbuf_cells_changed();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (const Spot& p : path) call(p, slot);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    calls += std::int64_t(path.size());
  }
  const double all_cells = double(cells) * double(state.iterations());
  state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
  state.counters["cells/s"] = benchmark::Counter(all_cells, benchmark::Counter::kIsRate);
  state.counters["cells/call"] = double(cells) / double(path.size());
  state.counters["call/floor"] = seconds / (floor_seconds(cells) * double(state.iterations()));
}

void stock_under_tool(benchmark::State& state) {
  float sink = 0;
  run(state,
      [&sink](const Spot& p, int slot) { sink += air::zbuf_stock_under_tool(p.x, p.y, slot); });
  benchmark::DoNotOptimize(sink);
}

void cut(benchmark::State& state) {
  float z = 49.0f;
  run(state, [&z](const Spot& p, int slot) {
    air::zbuf_cut(p.x, p.y, z, slot);
    z -= 0.001f;
  });
}

// The bare loop alone, over the cells of one pass at the step.
void floor_loop(benchmark::State& state) {
  set_up(float(state.range(0)) / 1000.0f);
  const std::int64_t cells = square_cells(spots());
  for (auto _ : state) floor_seconds(cells);
  state.counters["cells/s"] =
      benchmark::Counter(double(cells) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Steps in micrometres: 0.5 mm and 0.1 mm.
BENCHMARK(stock_under_tool)
    ->Name("stock_under_tool")
    ->Arg(500)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cut)->Name("cut")->Arg(500)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_loop)->Name("floor")->Arg(500)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
