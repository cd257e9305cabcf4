// The stock grid: a regular grid of cells over the part's XY box, enlarged by
// a margin, holding in each cell the height of the top of the stock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zmt::geom {

// The process's one grid. Cell (i, j) is cells[i + j * nx]; its centre is
// (x0 + i * step, y0 + j * step). Code that writes cells itself, rather
// than through the operations below, says so with zbuf_cells_changed.
struct ZBuffer {
  float xmin = 0.0f;  // the box given at creation
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;
  float x0 = 0.0f;  // centre of cell column 0
  float y0 = 0.0f;  // centre of cell row 0
  float step = 0.0f;
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::vector<float> cells;

  bool contains(std::int64_t i, std::int64_t j) const {
    return i >= 0 && i < nx && j >= 0 && j < ny;
  }
  float& at(std::int64_t i, std::int64_t j) { return cells[static_cast<std::size_t>(i + j * nx)]; }
  float at(std::int64_t i, std::int64_t j) const {
    return cells[static_cast<std::size_t>(i + j * nx)];
  }
  // Column and row of a coordinate by the cell mapping; may lie outside.
  std::int64_t column_of(float x) const;
  std::int64_t row_of(float y) const;
};

// The grid of this process, for the layers built on it.
ZBuffer& zbuf_grid();
// Back to the state before any creation: no cells, every field 0 (for tests).
void zbuf_reset();

// How many times the cells (or the grid's shape) have changed by the
// operations of this library, its sweeps and the code that says so; it only
// grows, so that a layer that keeps an index of the cells, kept up to date
// by its own writes, can tell when the index is stale.
std::uint64_t zbuf_changes();
void zbuf_cells_changed();

// Height returned by the queries when no cell lies under them.
inline constexpr float kNoStock = -99999.0f;

// Nearest integer, halves away from zero; saturates outside the int range
// and gives the lowest int for NaN.
int zbuf_round(float value);

// 0, or -1 when the step is not positive, the box is inverted or not finite,
// or the cells cannot be allocated (the grid is then empty).
int zbuf_create(float step, float xmin, float xmax, float ymin, float ymax, float margin,
                float initial_z);
// The cells zbuf_create would make for these values, before any is
// allocated; -1 when it would make none.
std::int64_t zbuf_cell_count(float step, float xmin, float xmax, float ymin, float ymax,
                             float margin);
// Sets the cells from the cell of (xmin, ymin) to that of (xmax, ymax) to z.
void zbuf_fill(float z);
// Highest cell whose centre lies within r + step of (x, y), or kNoStock.
float zbuf_max_in_disc(float x, float y, float r);
// Highest cell under the disc of radius r + step moved along the segment.
float zbuf_max_along_segment(float x1, float y1, float x2, float y2, float r);
void zbuf_raise_cell(float x, float y, float z);
void zbuf_lower_cell(float x, float y, float z);
// Raises the cells along the 3-D segment to its height, sampled every half step.
void zbuf_deposit_segment(float x1, float y1, float z1, float x2, float y2, float z2);

// Grid file: 0, or -1 when the file cannot be written (or read), or when a
// loaded file is not a whole grid; a failed load leaves the grid unchanged.
int zbuf_save(const std::string& path);
int zbuf_load(const std::string& path);

// Text dumps; a file that cannot be created is reported on standard output.
void zbuf_dump_mesh(const std::string& path);
void zbuf_dump_mesh_window(const std::string& path, float xmin, float xmax, float ymin, float ymax);
// kind 1: columns, 2: rows, 3: rows then columns; any other: header only.
void zbuf_dump_res(const std::string& path, int kind, int pen_code);
void zbuf_dump_res_window(const std::string& path, float xmin, float xmax, float ymin, float ymax,
                          int kind, int pen_code);

void zbuf_get_extent(float& xmin, float& xmax, float& ymin, float& ymax);
void zbuf_set_step(float step);
float zbuf_step();
void zbuf_free();

// By-reference forms for the numeric layers. A path is a fixed-length text
// and its length, taken without trailing blanks and control characters;
// results go into the last argument.
std::string trimmed_path(const char* text, int length);
void wf_create_grid(const float& step, const float& xmin, const float& xmax, const float& ymin,
                    const float& ymax, const float& margin, const float& initial_z, int& status);
void wf_fill_grid(const float& z);
void wf_deposit_segment(const float& x1, const float& y1, const float& z1, const float& x2,
                        const float& y2, const float& z2);
void wf_max_in_disc(const float& x, const float& y, const float& r, float& result);
void wf_max_along_segment(const float& x1, const float& y1, const float& x2, const float& y2,
                          const float& r, float& result);
void wf_save_grid(const char* path, const int& length, int& status);
void wf_load_grid(const char* path, const int& length, int& status);
void wf_dump_mesh_window(const char* path, const int& length, const float& xmin, const float& xmax,
                         const float& ymin, const float& ymax);
void wf_get_extent(float& xmin, float& xmax, float& ymin, float& ymax);
void wf_grid_step(float& step);
void wf_set_grid_step(const float& step);
void wf_free_grid();

}  // namespace zmt::geom
