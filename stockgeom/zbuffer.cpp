/*
 * Keeps one process-wide grid of heights over an x-y box, with point and segment updates, maximum
 * queries, a binary file and text dumps. Coordinates go through column_of and row_of to 64-bit
 * cell indices, which are clipped to the grid or tested with contains before a cell is touched.
 * The grid holds cells only after a successful create or load; without them loops run over empty
 * ranges. Operations that change the grid add to a counter. The wf_ functions at the end unpack
 * references and paths and call the zbuf_ ones.
 */
#include "stockgeom/zbuffer.h"

#include "stockgeom/c_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace zmt::geom {

namespace {

ZBuffer& grid_state() {
  static ZBuffer grid;
  return grid;
}

// The changes made to the cells so far (see zbuf_changes).
struct ChangeCount {
  // Only goes up; a caller that remembers a value can tell later whether the cells may have
  // changed.
  std::uint64_t count = 0;
};

ChangeCount& changes() {
  static ChangeCount state;
  return state;
}

// Integer part of a value, saturated to the 64-bit range; NaN gives the
// lowest value, which every grid test treats as outside.
std::int64_t saturating_trunc(double v) {
  // Just under 2^63, about 9.22e18: converting a double beyond the target range is undefined, so
  // such values must not reach the cast.
  constexpr double kLimit = 9.2e18;
  if (std::isnan(v) || v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v);
}

// Works in double because 0.49999997f + 0.5f rounds to 1 in single precision and would put the
// value in the next cell.
std::int64_t round_half_away(float value) {
  const double v = value;
  return saturating_trunc(v < 0.0 ? v - 0.5 : v + 0.5);
}

// An inclusive range of columns or rows.
struct IndexRange {
  std::int64_t first;
  std::int64_t last;
};

// Does not reorder the ends: with 5 cells, -3..9 becomes 0..4, while 8..9 becomes 8..4, an empty
// range that loops skip. A count of 0 gives last = -1, so an empty grid yields empty ranges.
IndexRange clip(std::int64_t first, std::int64_t last, std::int32_t count) {
  return {std::max<std::int64_t>(first, 0), std::min<std::int64_t>(last, count - 1)};
}

// The cells of the grid under the window, by the cell mapping of its bounds.
struct Window {
  IndexRange columns;
  IndexRange rows;

  std::int64_t column_count() const {
    return std::max<std::int64_t>(0, columns.last - columns.first + 1);
  }
  std::int64_t row_count() const { return std::max<std::int64_t>(0, rows.last - rows.first + 1); }
};

Window map_window(const ZBuffer& g, float xmin, float xmax, float ymin, float ymax) {
  return {clip(g.column_of(xmin), g.column_of(xmax), g.nx),
          clip(g.row_of(ymin), g.row_of(ymax), g.ny)};
}

Window whole_grid(const ZBuffer& g) { return {{0, g.nx - 1}, {0, g.ny - 1}}; }

// Points outside the grid leave best alone, so a caller starting from kNoStock gets it back when
// no sample hits.
void raise_max(const ZBuffer& g, float x, float y, float& best) {
  const std::int64_t i = g.column_of(x);
  const std::int64_t j = g.row_of(y);
  if (g.contains(i, j)) best = std::max(best, g.at(i, j));
}

// Advances a running loop value; false when the step no longer changes it,
// which would otherwise loop for ever.
bool advance(float& t, float step) {
  // At t = 16777216 a step of 1 is lost to rounding, and a step of 0 never moves. NaN compares
  // unequal and is stored, after which the caller's <= test ends the loop.
  const float next = t + step;
  if (next == t) return false;
  t = next;
  return true;
}

bool all_finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Cell counts of a new grid along one axis: origin and number of cells.
bool axis_cells(float low, float high, float t, float step, float& origin, std::int32_t& count) {
  origin = low - t;
  const float span = (high + t - origin) / step;
  // The negated test catches NaN as well as the negative span of a strongly negative margin. The
  // upper test must come before the cast; the largest float below 2^31 is 2147483520, so adding 1
  // still fits.
  if (!(span >= 0.0f) || span >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  count = static_cast<std::int32_t>(span) + 1;
  return true;
}

// Origin and cell counts of a new grid; false when the step, the box or the
// margin give none.
bool grid_shape(float step, float xmin, float xmax, float ymin, float ymax, float margin, float& x0,
                float& y0, std::int32_t& nx, std::int32_t& ny) {
  if (!all_finite({step, xmin, xmax, ymin, ymax, margin}) || !(step > 0.0f) || xmin > xmax ||
      ymin > ymax) {
    return false;
  }
  // The grid reaches margin plus one step past the box on each side: step 1, margin 0 and box
  // 0..10 give origin -1, span 12 and 13 cells.
  const float t = margin + step;
  return axis_cells(xmin, xmax, t, step, x0, nx) && axis_cells(ymin, ymax, t, step, y0, ny);
}

}  // namespace

// Cell i is centred at x0 + i * step and takes x within half a step of that. With x0 = -1 and step
// 0.5, x = 0.3 gives 2.6 and so column 3, centred at 0.5. The result may lie outside the grid;
// callers clip it or test it with contains.
std::int64_t ZBuffer::column_of(float x) const {
  const float q = (x - x0) / step;
  return round_half_away(q);
}

std::int64_t ZBuffer::row_of(float y) const {
  const float q = (y - y0) / step;
  return round_half_away(q);
}

// Hands out the live grid; cells written through it are not counted unless the writer calls
// zbuf_cells_changed.
ZBuffer& zbuf_grid() { return grid_state(); }
void zbuf_reset() {
  grid_state() = ZBuffer{};
  zbuf_cells_changed();
}

std::uint64_t zbuf_changes() { return changes().count; }
void zbuf_cells_changed() { ++changes().count; }

int zbuf_round(float value) {
  return static_cast<int>(std::clamp<std::int64_t>(
      round_half_away(value), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int zbuf_create(float step, float xmin, float xmax, float ymin, float ymax, float margin,
                float initial_z) {
  ZBuffer& g = grid_state();
  // Counted before the checks, because the old cells are gone even when creation fails.
  zbuf_cells_changed();
  g.cells.clear();
  // clear alone keeps the memory; shrink_to_fit asks for its release before the new block is
  // allocated, so that two large grids need not coexist.
  g.cells.shrink_to_fit();
  g.nx = 0;
  g.ny = 0;
  float x0 = 0.0f;
  float y0 = 0.0f;
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  if (!grid_shape(step, xmin, xmax, ymin, ymax, margin, x0, y0, nx, ny)) return -1;
  try {
    g.cells.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), initial_z);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  // The counts are set only once the cells exist, so a failure above leaves a grid of 0 by 0
  // cells. The step, origin and box then keep their earlier values.
  g.nx = nx;
  g.ny = ny;
  g.x0 = x0;
  g.y0 = y0;
  g.step = step;
  g.xmin = xmin;
  g.xmax = xmax;
  g.ymin = ymin;
  g.ymax = ymax;
  return 0;
}

std::int64_t zbuf_cell_count(float step, float xmin, float xmax, float ymin, float ymax,
                             float margin) {
  float x0 = 0.0f;
  float y0 = 0.0f;
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  if (!grid_shape(step, xmin, xmax, ymin, ymax, margin, x0, y0, nx, ny)) return -1;
  return static_cast<std::int64_t>(nx) * ny;
}

void zbuf_fill(float z) {
  ZBuffer& g = grid_state();
  zbuf_cells_changed();
  const Window w = map_window(g, g.xmin, g.xmax, g.ymin, g.ymax);
  for (std::int64_t j = w.rows.first; j <= w.rows.last; ++j) {
    for (std::int64_t i = w.columns.first; i <= w.columns.last; ++i) g.at(i, j) = z;
  }
}

float zbuf_max_in_disc(float x, float y, float r) {
  const ZBuffer& g = grid_state();
  // The reach is one step more than r, which takes in cells whose centre lies just outside the
  // disc. The window only limits the search; the distance test below decides.
  const float radius = r + g.step;
  const float radius2 = radius * radius;
  const Window w = map_window(g, x - radius, x + radius, y - radius, y + radius);
  float best = kNoStock;
  float yc = g.y0 + static_cast<float>(w.rows.first) * g.step;
  for (std::int64_t j = w.rows.first; j <= w.rows.last; ++j, yc += g.step) {
    const float dy = yc - y;
    float xc = g.x0 + static_cast<float>(w.columns.first) * g.step;
    for (std::int64_t i = w.columns.first; i <= w.columns.last; ++i, xc += g.step) {
      const float dx = xc - x;
      if (dx * dx + dy * dy <= radius2) best = std::max(best, g.at(i, j));
    }
  }
  return best;
}

float zbuf_max_along_segment(float x1, float y1, float x2, float y2, float r) {
  const ZBuffer& g = grid_state();
  if (!all_finite({x1, y1, x2, y2, r})) return kNoStock;
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float length2 = dx * dx + dy * dy;
  // The squared length is compared with the step itself: short links are
  // answered by one disc at their middle.
  if (length2 <= g.step) return zbuf_max_in_disc((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, r);
  const float length = std::sqrt(length2);
  const float ux = dx / length;
  const float uy = dy / length;
  // (nx, ny) is the unit direction turned a quarter to the left, not a cell count.
  const float nx = -uy;
  const float ny = ux;
  const float radius = r + g.step;
  float best = kNoStock;
  // End caps: half discs behind the start and beyond the end, sampled
  // along chords across the segment's direction.
  for (float t = 0.0f; t <= radius;) {
    // Half the chord at distance t from the end: radius 2 and t = 1 give h = 1.732, sampled from
    // -1.732 upwards in whole steps. At t = 0 the chord has full width, and at t = radius it
    // shrinks to a point.
    const float h = std::sqrt(radius * radius - t * t);
    const float p1x = x1 - t * ux;
    const float p1y = y1 - t * uy;
    const float p2x = x2 + t * ux;
    const float p2y = y2 + t * uy;
    for (float s = -h; s <= h;) {
      raise_max(g, p1x + s * nx, p1y + s * ny, best);
      raise_max(g, p2x + s * nx, p2y + s * ny, best);
      if (!advance(s, g.step)) break;
    }
    if (!advance(t, g.step)) break;
  }
  // Band: chords across the segment from its start to its end.
  for (float t = 0.0f; t <= length;) {
    const float cx = x1 + t * ux;
    const float cy = y1 + t * uy;
    for (float s = -radius; s <= radius;) {
      raise_max(g, cx + s * nx, cy + s * ny, best);
      if (!advance(s, g.step)) break;
    }
    if (!advance(t, g.step)) break;
  }
  return best;
}

void zbuf_raise_cell(float x, float y, float z) {
  ZBuffer& g = grid_state();
  const std::int64_t i = g.column_of(x);
  const std::int64_t j = g.row_of(y);
  // Counts a change only when the height really rises, so repeated passes at the same height leave
  // the counter still.
  if (g.contains(i, j) && g.at(i, j) < z) {
    g.at(i, j) = z;
    zbuf_cells_changed();
  }
}

void zbuf_lower_cell(float x, float y, float z) {
  ZBuffer& g = grid_state();
  const std::int64_t i = g.column_of(x);
  const std::int64_t j = g.row_of(y);
  if (g.contains(i, j) && g.at(i, j) > z) {
    g.at(i, j) = z;
    zbuf_cells_changed();
  }
}

void zbuf_deposit_segment(float x1, float y1, float z1, float x2, float y2, float z2) {
  const float step = grid_state().step;
  zbuf_raise_cell(x1, y1, z1);
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float dz = z2 - z1;
  // One sample per half step of length in space, z included: length 10 at step 1 gives n = 20, and
  // so 19 samples between the end points.
  const float samples = std::sqrt(dx * dx + dy * dy + dz * dz) / (step / 2.0f);
  // A segment of more half steps than any grid spans is garbage (or a
  // step of 0): its middle is not sampled rather than looping for ages.
  constexpr float kMaxSamples = 1 << 26;
  // The comparison is false for infinity and NaN too, so both give 0.
  const std::int64_t n = samples < kMaxSamples ? saturating_trunc(samples) : 0;
  if (n > 1) {
    const float fn = static_cast<float>(n);
    const float ix = dx / fn;
    const float iy = dy / fn;
    const float iz = dz / fn;
    float px = x1;
    float py = y1;
    float pz = z1;
    // Stops at n - 1 because the end point is raised separately with its exact coordinates, free
    // of the rounding in the running sums.
    for (std::int64_t k = 1; k < n; ++k) {
      px += ix;
      py += iy;
      pz += iz;
      zbuf_raise_cell(px, py, pz);
    }
  }
  zbuf_raise_cell(x2, y2, z2);
}

// ---- grid file -----------------------------------------------------------

namespace {

// Seven floats and two 32-bit counts of 4 bytes each.
constexpr std::size_t kHeaderSize = 36;

// Shifting puts the low byte first whatever the machine's byte order: 1.0f has the bits 3f800000
// and is stored as 00 00 80 3f.
void put_u32(unsigned char* out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(v >> (8 * k));
}

std::uint32_t get_u32(const unsigned char* in) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(in[k]) << (8 * k);
  return v;
}

void put_float(unsigned char* out, float f) {
  std::uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  put_u32(out, v);
}

float get_float(const unsigned char* in) {
  const std::uint32_t v = get_u32(in);
  float f = 0.0f;
  std::memcpy(&f, &v, 4);
  return f;
}

std::vector<unsigned char> encode_grid(const ZBuffer& g) {
  std::vector<unsigned char> bytes(kHeaderSize + 4 * g.cells.size());
  // zbuf_load reads the fields in this order, so both lists must change together.
  const float header[] = {g.xmin, g.xmax, g.ymin, g.ymax, g.x0, g.y0, g.step};
  for (std::size_t k = 0; k < 7; ++k) put_float(&bytes[4 * k], header[k]);
  put_u32(&bytes[28], static_cast<std::uint32_t>(g.nx));
  put_u32(&bytes[32], static_cast<std::uint32_t>(g.ny));
  for (std::size_t k = 0; k < g.cells.size(); ++k)
    put_float(&bytes[kHeaderSize + 4 * k], g.cells[k]);
  return bytes;
}

// The file's length, or -1 when it cannot be told.
long file_length(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace

int zbuf_save(const std::string& path) {
  // Encoded before the file is opened, since opening with wb empties an existing file.
  const std::vector<unsigned char> bytes = encode_grid(grid_state());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return -1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered and can fail where fwrite did not. It runs in either
  // case, so the handle is released.
  const bool closed = std::fclose(f) == 0;
  return written && closed ? 0 : -1;
}

int zbuf_load(const std::string& path) {
  CFile f = open_c_file(path, "rb");
  if (!f) return -1;
  const long length = file_length(f.get());
  unsigned char header[kHeaderSize];
  if (length < static_cast<long>(kHeaderSize) ||
      std::fread(header, 1, kHeaderSize, f.get()) != kHeaderSize) {
    return -1;
  }
  // Filled apart from the live grid, which is replaced only after the last read; a refused file
  // leaves grid and counter untouched.
  ZBuffer loaded;
  float* fields[] = {&loaded.xmin, &loaded.xmax, &loaded.ymin, &loaded.ymax,
                     &loaded.x0,   &loaded.y0,   &loaded.step};
  for (std::size_t k = 0; k < 7; ++k) *fields[k] = get_float(&header[4 * k]);
  loaded.nx = static_cast<std::int32_t>(get_u32(&header[28]));
  loaded.ny = static_cast<std::int32_t>(get_u32(&header[32]));
  // The counts come from the file: they must be positive and describe
  // exactly the cells that follow, and the step must map coordinates.
  if (loaded.nx <= 0 || loaded.ny <= 0 || !std::isfinite(loaded.step) || !(loaded.step > 0.0f)) {
    return -1;
  }
  const std::uint64_t count =
      static_cast<std::uint64_t>(loaded.nx) * static_cast<std::uint64_t>(loaded.ny);
  const std::uint64_t body = static_cast<std::uint64_t>(length) - kHeaderSize;
  // Ties the allocation below to the file's real size: 44 bytes leave a body of 8, so the counts
  // must multiply to 2. Both are below 2^31, so their 64-bit product cannot overflow.
  if (body % 4 != 0 || body / 4 != count) return -1;
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(4 * count);
    loaded.cells.resize(count);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return -1;
  for (std::size_t k = 0; k < count; ++k) loaded.cells[k] = get_float(&bytes[4 * k]);
  grid_state() = std::move(loaded);
  zbuf_cells_changed();
  return 0;
}

// ---- text dumps ----------------------------------------------------------

namespace {

CFile open_dump(const std::string& path) {
  CFile f = open_c_file(path, "w");
  if (!f) std::printf("\a*** Cannot open file %s\n", path.c_str());
  return f;
}

// Centre of the window's first cell; successive centres are running sums.
float first_centre(float origin, std::int64_t index, float step) {
  return origin + static_cast<float>(index) * step;
}

void write_mesh(const std::string& path, const Window& w) {
  const CFile f = open_dump(path);
  if (!f) return;
  const ZBuffer& g = grid_state();
  std::fprintf(f.get(), "1 0 * mesh\n");
  // Rows come before columns here, and the points follow row by row.
  std::fprintf(f.get(), "%d %d\n", static_cast<int>(w.row_count()),
               static_cast<int>(w.column_count()));
  float y = first_centre(g.y0, w.rows.first, g.step);
  for (std::int64_t j = w.rows.first; j <= w.rows.last; ++j, y += g.step) {
    float x = first_centre(g.x0, w.columns.first, g.step);
    for (std::int64_t i = w.columns.first; i <= w.columns.last; ++i, x += g.step) {
      std::fprintf(f.get(), "%f %f %f\n", x, y, g.at(i, j));
    }
  }
}

void write_move(std::FILE* f, float x, float y, float z, int code) {
  // Fixed fields of 10, 10, 10 and 6 characters; 99999.000 still fits with a leading blank.
  std::fprintf(f, "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
}

void write_polyline_end(std::FILE* f) { write_move(f, 99999.0f, 99999.0f, 99999.0f, 9999); }

void write_res_rows(std::FILE* f, const Window& w, int pen_code) {
  const ZBuffer& g = grid_state();
  float y = first_centre(g.y0, w.rows.first, g.step);
  for (std::int64_t j = w.rows.first; j <= w.rows.last; ++j, y += g.step) {
    float x = first_centre(g.x0, w.columns.first, g.step);
    for (std::int64_t i = w.columns.first; i <= w.columns.last; ++i, x += g.step) {
      write_move(f, x, y, g.at(i, j), pen_code);
    }
    write_polyline_end(f);
  }
}

void write_res_columns(std::FILE* f, const Window& w, int pen_code) {
  const ZBuffer& g = grid_state();
  float x = first_centre(g.x0, w.columns.first, g.step);
  for (std::int64_t i = w.columns.first; i <= w.columns.last; ++i, x += g.step) {
    // y restarts for each column, so the points of the row pass come out in the other order.
    float y = first_centre(g.y0, w.rows.first, g.step);
    for (std::int64_t j = w.rows.first; j <= w.rows.last; ++j, y += g.step) {
      write_move(f, x, y, g.at(i, j), pen_code);
    }
    write_polyline_end(f);
  }
}

void write_res(const std::string& path, const Window& w, int kind, int pen_code) {
  const CFile f = open_dump(path);
  if (!f) return;
  std::fprintf(f.get(), "%10.3f%10d%10d%6d\n", 99999.0, 0, 0, 0);
  // Kind 2 writes rows, 1 columns, 3 both with rows first; other kinds leave a file with the
  // header alone.
  if (kind == 2 || kind == 3) write_res_rows(f.get(), w, pen_code);
  if (kind == 1 || kind == 3) write_res_columns(f.get(), w, pen_code);
}

}  // namespace

void zbuf_dump_mesh(const std::string& path) { write_mesh(path, whole_grid(grid_state())); }

void zbuf_dump_mesh_window(const std::string& path, float xmin, float xmax, float ymin,
                           float ymax) {
  write_mesh(path, map_window(grid_state(), xmin, xmax, ymin, ymax));
}

void zbuf_dump_res(const std::string& path, int kind, int pen_code) {
  write_res(path, whole_grid(grid_state()), kind, pen_code);
}

void zbuf_dump_res_window(const std::string& path, float xmin, float xmax, float ymin, float ymax,
                          int kind, int pen_code) {
  write_res(path, map_window(grid_state(), xmin, xmax, ymin, ymax), kind, pen_code);
}

// The box as passed to zbuf_create or read from a file, without the margin.
void zbuf_get_extent(float& xmin, float& xmax, float& ymin, float& ymax) {
  const ZBuffer& g = grid_state();
  xmin = g.xmin;
  xmax = g.xmax;
  ymin = g.ymin;
  ymax = g.ymax;
}

void zbuf_set_step(float step) {
  // Origin, counts and cells stay, so the cell centres move: with x0 = -1, cell 3 goes from 2 to 5
  // when the step changes from 1 to 2. That is why it counts as a change.
  grid_state().step = step;
  zbuf_cells_changed();
}
float zbuf_step() { return grid_state().step; }

// Without cells the grid has no columns or rows, so that no later call can
// index the released cells.
void zbuf_free() {
  ZBuffer& g = grid_state();
  zbuf_cells_changed();
  g.cells.clear();
  g.cells.shrink_to_fit();
  g.nx = 0;
  g.ny = 0;
}

// ---- by-reference forms --------------------------------------------------

std::string trimmed_path(const char* text, int length) {
  if (text == nullptr || length <= 0) return {};
  // Ends at a NUL or at length, whichever comes first, so text need not be terminated. The loop
  // then strips blanks and control characters; the unsigned cast keeps bytes above 127 from
  // looking negative.
  std::string path(text, std::find(text, text + length, '\0'));
  while (!path.empty() && static_cast<unsigned char>(path.back()) <= ' ') path.pop_back();
  return path;
}

void wf_create_grid(const float& step, const float& xmin, const float& xmax, const float& ymin,
                    const float& ymax, const float& margin, const float& initial_z, int& status) {
  status = zbuf_create(step, xmin, xmax, ymin, ymax, margin, initial_z);
}

void wf_fill_grid(const float& z) { zbuf_fill(z); }

void wf_deposit_segment(const float& x1, const float& y1, const float& z1, const float& x2,
                        const float& y2, const float& z2) {
  zbuf_deposit_segment(x1, y1, z1, x2, y2, z2);
}

void wf_max_in_disc(const float& x, const float& y, const float& r, float& result) {
  result = zbuf_max_in_disc(x, y, r);
}

void wf_max_along_segment(const float& x1, const float& y1, const float& x2, const float& y2,
                          const float& r, float& result) {
  result = zbuf_max_along_segment(x1, y1, x2, y2, r);
}

// path must offer length readable characters or a NUL before that; padding after the name is
// dropped.
void wf_save_grid(const char* path, const int& length, int& status) {
  status = zbuf_save(trimmed_path(path, length));
}

void wf_load_grid(const char* path, const int& length, int& status) {
  status = zbuf_load(trimmed_path(path, length));
}

void wf_dump_mesh_window(const char* path, const int& length, const float& xmin, const float& xmax,
                         const float& ymin, const float& ymax) {
  zbuf_dump_mesh_window(trimmed_path(path, length), xmin, xmax, ymin, ymax);
}

void wf_get_extent(float& xmin, float& xmax, float& ymin, float& ymax) {
  zbuf_get_extent(xmin, xmax, ymin, ymax);
}

void wf_grid_step(float& step) { step = zbuf_step(); }
void wf_set_grid_step(const float& step) { zbuf_set_step(step); }
void wf_free_grid() { zbuf_free(); }

}  // namespace zmt::geom
