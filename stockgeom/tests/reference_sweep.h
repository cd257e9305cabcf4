// The plain sweep, kept beside the fast one for the tests and the benchmark
// only: every cutter triangle is set up from its placed vertices and painted
// row by row, one cell at a time. The fast sweep must leave the grid exactly
// as this one does.
#pragma once

#include <cstdint>
#include <span>

namespace zmt::geom::reference {

void sweep_cutter(float x1, float y1, float z1, float x2, float y2, float z2, int cutter_index);
void sweep_polyline(int count, std::span<const float> x, std::span<const float> y,
                    std::span<const float> z, int cutter_index);
void stamp_cutter(float x, float y, float z, int cutter_index);

// Cells tested under painted triangles since the last reset.
std::int64_t cell_visits();
void reset_cell_visits();

}  // namespace zmt::geom::reference
