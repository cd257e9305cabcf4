// The bare cell loop that the grid benchmarks measure against: the same
// number of cell updates over the stock grid with no geometry, a min-store
// along rows with a running height.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "stockgeom/zbuffer.h"

inline double floor_seconds(std::int64_t updates) {
  zmt::geom::ZBuffer& g = zmt::geom::zbuf_grid();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t done = 0;
  float z = -1.0f;
  while (done < updates) {
    for (std::int64_t j = 0; j < g.ny && done < updates; ++j) {
      float* row = g.cells.data() + j * g.nx;
      const std::int64_t n = std::min<std::int64_t>(g.nx, updates - done);
      float zc = z;
      for (std::int64_t i = 0; i < n; ++i) {
        if (row[i] > zc) row[i] = zc;
        zc += 1e-7f;
      }
      done += n;
    }
    z -= 1.0f;
  }
  benchmark::DoNotOptimize(g.cells.data());
  zmt::geom::zbuf_cells_changed();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
