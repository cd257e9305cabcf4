// Throughput of the cutter sweeps through the stock grid: moves and cell
// updates per second, and the ratio of a sweep's time per cell update to a
// bare loop performing the same number of updates with no geometry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/cell_floor.h"
#include "stockgeom/sweep.h"
#include "stockgeom/zbuffer.h"

namespace {

using namespace zmt::geom;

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

void set_up(float step, float rc, float radius) {
    reset_cutter_registry();
    zbuf_create(step, 0, 100, 0, 100, radius + 1, 50.0f);
    zbuf_add_cutter(rc, radius, 20.0f, 0.1f);
}

template <typename Sweep>
void run(benchmark::State& state, const Path& path, Sweep sweep) {
    std::int64_t moves = 0;
    double seconds = 0;
    reset_sweep_cell_visits();
    for (auto _ : state) {
        state.PauseTiming();
        for (float& c : zbuf_grid().cells) c = 50.0f;  // fresh stock
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sweep(path);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        moves += static_cast<std::int64_t>(path.moves());
    }
    const std::int64_t cells = sweep_cell_visits();
    state.counters["moves/s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
    state.counters["cells/s"] = benchmark::Counter(double(cells), benchmark::Counter::kIsRate);
    state.counters["cells/move"] = double(cells) / double(moves);
    state.counters["sweep/floor"] = seconds / floor_seconds(cells);
}

void sweep_segments(const Path& p) {
    for (std::size_t k = 1; k < p.x.size(); ++k) {
        zbuf_sweep_cutter(p.x[k - 1], p.y[k - 1], p.z[k - 1], p.x[k], p.y[k], p.z[k], 0);
    }
}

// Polylines in batches of up to 9999 points, sharing their end points.
void sweep_polylines(const Path& p) {
    constexpr std::size_t kBatch = 9999;
    for (std::size_t first = 0; first + 1 < p.x.size(); first += kBatch - 1) {
        const std::size_t n = std::min(kBatch, p.x.size() - first);
        zbuf_sweep_polyline(int(n), std::span(p.x).subspan(first, n), std::span(p.y).subspan(first, n),
                            std::span(p.z).subspan(first, n), 0);
    }
}

void zigzag_segments(benchmark::State& state) {
    set_up(float(state.range(0)) / 1000.0f, 0, 3);
    run(state, zigzag(10252, 10), sweep_segments);
}

void zigzag_polyline(benchmark::State& state) {
    set_up(float(state.range(0)) / 1000.0f, 0, 3);
    run(state, zigzag(10252, 10), sweep_polylines);
}

void ball_ramp(benchmark::State& state) {
    set_up(0.1f, 5, 0);
    run(state, ramp(2000), sweep_polylines);
}

// The bare loop alone, over the number of updates of one zig-zag pass.
void floor_loop(benchmark::State& state) {
    set_up(float(state.range(0)) / 1000.0f, 0, 3);
    reset_sweep_cell_visits();
    sweep_segments(zigzag(10252, 10));
    const std::int64_t updates = sweep_cell_visits();
    for (auto _ : state) floor_seconds(updates);
    state.counters["cells/s"] = benchmark::Counter(double(updates) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

}  // namespace

// Steps in micrometres: 0.2 mm and 0.1 mm.
BENCHMARK(zigzag_segments)->Name("zigzag/segments")->Arg(200)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(zigzag_polyline)->Name("zigzag/polyline")->Arg(200)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ball_ramp)->Name("ball")->Unit(benchmark::kMillisecond);
BENCHMARK(floor_loop)->Name("floor")->Arg(200)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
