#include "airtrim/toolprofile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "airtrim/profile_grid.h"
#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "stockgeom/c_file.h"
#include "stockgeom/zbuffer.h"
#include "system/separator.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

// ---- the stock under a tool, by block maxima -------------------------------
//
// The stock query is the largest cell + T over the tool's square, T the
// table's entry at the cell's squared distance from the axis, and the cut
// lowers each cell to z - T. A rounded sum never falls as either term grows,
// so over cells that share one entry the largest cell gives the largest sum,
// and over a block of cells whose entries lie within a range of the table
// the block's largest cell plus the largest entry of the range bounds every
// sum of the block. The largest cells of the grid by square blocks of 2, 4,
// 8, ... cells a side, kept exact by the cut, let the query take a block of
// one entry (the flat of a tool, the cells beyond it) whole and leave out
// every block that cannot beat what it has found, and let the cut leave out
// the blocks it cannot lower: both reach single cells only near the rim of
// the tool's flat or where a cell may count, so that their cost grows with
// the radius rather than with its square.

// The table's entries split into runs along which no entry rises above the
// one before it (an entry equal in value but not in its bits, such as -0
// after +0, or a NaN, starts a run): the largest entry of a range within a
// run is its first, and a range within a run whose ends hold the same bits
// holds one entry. The index just past the table stands for every index
// beyond it, whose entry is beyond_tool.
struct EntryRuns {
  std::vector<std::int64_t> starts;  // increasing, from 0

  static EntryRuns of(const std::vector<float>& table) {
    EntryRuns runs;
    const auto past = static_cast<std::int64_t>(table.size());
    runs.starts.push_back(0);
    for (std::int64_t k = 1; k <= past; ++k) {
      const float before = at(table, k - 1);
      const float entry = at(table, k);
      if (!(entry < before) && std::memcmp(&entry, &before, sizeof entry) != 0)
        runs.starts.push_back(k);
    }
    return runs;
  }

  static float at(const std::vector<float>& table, std::int64_t k) {
    return k < static_cast<std::int64_t>(table.size()) ? table[static_cast<std::size_t>(k)]
                                                       : beyond_tool;
  }

  // The largest entry of indices first..last (NaN entries, which no sum
  // with them can make count, left out; -infinity when all are NaN).
  float largest(const std::vector<float>& table, std::int64_t first, std::int64_t last) const {
    float best = -std::numeric_limits<float>::infinity();
    const float head = at(table, first);
    if (head > best) best = head;
    for (auto s = std::upper_bound(starts.begin(), starts.end(), first);
         s != starts.end() && *s <= last; ++s) {
      const float entry = at(table, *s);
      if (entry > best) best = entry;
    }
    return best;
  }

  // True when indices first..last all hold the same entry.
  bool one_entry(const std::vector<float>& table, std::int64_t first, std::int64_t last) const {
    const auto s = std::upper_bound(starts.begin(), starts.end(), first);
    if (s != starts.end() && *s <= last) return false;
    const float a = at(table, first);
    const float b = at(table, last);
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

// A cell's key in the block maxima: NaN cells, which neither the query nor
// the cut lets count, weigh nothing.
float key(float cell) { return cell == cell ? cell : -std::numeric_limits<float>::infinity(); }

float larger(float a, float b) { return b > a ? b : a; }

// The largest key of the grid's cells by blocks of 2^L x 2^L cells, for L
// from 1 up, block (i, j) of level L covering columns i 2^L to (i + 1) 2^L
// - 1 and rows likewise, within the grid; made for one grid as it stood
// after a given count of its changes.
class BlockMaxima {
 public:
  // Makes the maxima again unless they stand for the grid as it is.
  void refresh(const geom::ZBuffer& g) {
    if (changes_ == geom::zbuf_changes() && cells_ == g.cells.data() && nx_ == g.nx &&
        ny_ == g.ny && !levels_.empty()) {
      return;
    }
    cells_ = g.cells.data();
    nx_ = g.nx;
    ny_ = g.ny;
    changes_ = geom::zbuf_changes();
    levels_.clear();
    for (int level = 1; blocks(nx_, level - 1) > 1 || blocks(ny_, level - 1) > 1; ++level) {
      Level& l = levels_.emplace_back();
      l.width = blocks(nx_, level);
      l.height = blocks(ny_, level);
      l.largest.resize(static_cast<std::size_t>(l.width * l.height));
      for (std::int64_t b = 0; b < l.height; ++b) {
        for (std::int64_t a = 0; a < l.width; ++a) update(level, a, b);
      }
    }
  }

  int top() const { return static_cast<int>(levels_.size()); }

  // The largest key of block (i, j) of a level; level 0 is the cell.
  float largest(int level, std::int64_t i, std::int64_t j) const {
    if (level == 0) return key(cells_[i + j * nx_]);
    const Level& l = levels_[static_cast<std::size_t>(level - 1)];
    return l.largest[static_cast<std::size_t>(i + j * l.width)];
  }

  // Makes block (i, j) of a level (>= 1) again from the four below it.
  void update(int level, std::int64_t i, std::int64_t j) {
    Level& l = levels_[static_cast<std::size_t>(level - 1)];
    l.largest[static_cast<std::size_t>(i + j * l.width)] =
        level == 1 ? largest_of_four(cells_, nx_, ny_, i, j, key)
                   : largest_of_four(levels_[static_cast<std::size_t>(level - 2)].largest.data(),
                                     levels_[static_cast<std::size_t>(level - 2)].width,
                                     levels_[static_cast<std::size_t>(level - 2)].height, i, j,
                                     [](float v) { return v; });
  }

  // Makes the blocks of levels 1 to `level` within block (i, j) of that
  // level again, from its cells up.
  void update_within(int level, std::int64_t i, std::int64_t j) {
    if (level >= 1 && ((i + 1) << level) <= nx_ && ((j + 1) << level) <= ny_) {
      update_whole(level, i, j);
      return;
    }
    for (int l = 1; l <= level; ++l) {
      const int down = level - l;
      Level& up = levels_[static_cast<std::size_t>(l - 1)];
      const std::int64_t i1 = std::min(((i + 1) << down) - 1, up.width - 1);
      const std::int64_t j1 = std::min(((j + 1) << down) - 1, up.height - 1);
      if (l == 1) {
        for (std::int64_t b = j << down; b <= j1; ++b) {
          for (std::int64_t a = i << down; a <= i1; ++a) {
            up.largest[static_cast<std::size_t>(a + b * up.width)] =
                largest_of_four(cells_, nx_, ny_, a, b, key);
          }
        }
        continue;
      }
      const Level& below = levels_[static_cast<std::size_t>(l - 2)];
      for (std::int64_t b = j << down; b <= j1; ++b) {
        for (std::int64_t a = i << down; a <= i1; ++a) {
          up.largest[static_cast<std::size_t>(a + b * up.width)] = largest_of_four(
              below.largest.data(), below.width, below.height, a, b, [](float v) { return v; });
        }
      }
    }
  }

  // update_within for a block that lies whole within the grid: its first
  // level is made from pairs of rows of its cells, each next one from the
  // level below, with no test of the grid's edge.
  void update_whole(int level, std::int64_t i, std::int64_t j) {
    const std::int64_t side = std::int64_t{1} << level;
    {
      Level& up = levels_[0];
      const std::int64_t half = side / 2;
      for (std::int64_t b = 0; b < half; ++b) {
        const float* low = cells_ + (2 * (j * half + b)) * nx_ + i * side;
        const float* high = low + nx_;
        float* out = up.largest.data() + (j * half + b) * up.width + i * half;
        for (std::int64_t a = 0; a < half; ++a) {
          out[a] = larger(larger(key(low[2 * a]), key(low[2 * a + 1])),
                          larger(key(high[2 * a]), key(high[2 * a + 1])));
        }
      }
    }
    for (int l = 2; l <= level; ++l) {
      const Level& below = levels_[static_cast<std::size_t>(l - 2)];
      Level& up = levels_[static_cast<std::size_t>(l - 1)];
      const std::int64_t half = side >> l;
      for (std::int64_t b = 0; b < half; ++b) {
        const float* low = below.largest.data() + (2 * (j * half + b)) * below.width + 2 * i * half;
        const float* high = low + below.width;
        float* out = up.largest.data() + (j * half + b) * up.width + i * half;
        for (std::int64_t a = 0; a < half; ++a) {
          out[a] = larger(larger(low[2 * a], low[2 * a + 1]), larger(high[2 * a], high[2 * a + 1]));
        }
      }
    }
  }

  static std::int64_t blocks(std::int64_t cells, int level) {
    return (cells + (std::int64_t{1} << level) - 1) >> level;
  }

 private:
  struct Level {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<float> largest;
  };

  // The largest of the keys of the up to four values (2i..2i+1, 2j..2j+1)
  // of a width x height table below.
  template <typename Key>
  static float largest_of_four(const float* below, std::int64_t width, std::int64_t height,
                               std::int64_t i, std::int64_t j, Key key_of) {
    const float* row = below + 2 * j * width + 2 * i;
    const bool right = 2 * i + 1 < width;
    float best = key_of(row[0]);
    if (right) best = larger(best, key_of(row[1]));
    if (2 * j + 1 < height) {
      best = larger(best, key_of(row[width]));
      if (right) best = larger(best, key_of(row[width + 1]));
    }
    return best;
  }

  std::uint64_t changes_ = 0;
  const float* cells_ = nullptr;
  std::int64_t nx_ = 0;
  std::int64_t ny_ = 0;
  std::vector<Level> levels_;
};

// Squared offsets of the square's columns (or rows) from the axis, as the
// scan forms them: the running centres less the axis, squared. The offsets
// grow along the square, so the squares fall to a least one and grow again:
// the largest over a range lies at one of its ends, the least at an end or
// about the turn.
class SquaredOffsets {
 public:
  void make(const GridSpan& span, float step, float axis) {
    first_ = span.first;
    values_.resize(static_cast<std::size_t>(span.last - span.first + 1));
    turn_ = span.last + 1;
    float centre = span.first_centre;
    for (std::size_t k = 0; k < values_.size(); ++k) {
      const float d = centre - axis;
      values_[k] = d * d;
      if (d >= 0.0f && turn_ > span.last) turn_ = first_ + static_cast<std::int64_t>(k);
      centre += step;
    }
  }
  const float& at(std::int64_t k) const { return values_[static_cast<std::size_t>(k - first_)]; }
  float largest(std::int64_t a, std::int64_t b) const { return std::max(at(a), at(b)); }
  float least(std::int64_t a, std::int64_t b) const {
    if (b < turn_) return at(b);
    if (a >= turn_) return at(a);
    return std::min(at(turn_ - 1), at(turn_));
  }

 private:
  std::int64_t first_ = 0;
  std::int64_t turn_ = 0;  // the first column whose offset is not negative
  std::vector<float> values_;
};

// The table index of a scaled squared distance q, as table_entry takes it;
// the index past the table for every q beyond it.
std::int64_t index_of(float q, std::int64_t past) {
  const double index = static_cast<double>(q) + 0.5;
  return index < static_cast<double>(past) ? static_cast<std::int64_t>(index) : past;
}

// A block of a level, clipped to the tool's square, with what the square's
// offsets and the maxima tell of it.
struct Block {
  int level;
  std::int64_t i, j;                    // the block
  std::int64_t col0, col1, row0, row1;  // its cells within the square
  bool whole;                           // all its cells lie within the square
  float largest;                        // its largest cell
  std::int64_t first, last;             // the range of table indices of its cells
};

// The blocks a square starts from: at most four along each side.
struct FirstBlocks {
  std::array<Block, 16> blocks;
  int count = 0;
  const Block* begin() const { return blocks.data(); }
  const Block* end() const { return blocks.data() + count; }
};

// A tool at (x, y) over the grid with its maxima: the square, its offsets
// (made in the tables given), and the blocks over it.
class ToolOverGrid {
 public:
  ToolOverGrid(geom::ZBuffer& g, const BlockMaxima& maxima, const RadialProfile& p,
               const EntryRuns& runs, const CellSquare& square, float x, float y,
               SquaredOffsets& columns, SquaredOffsets& rows)
      : g_(g),
        maxima_(maxima),
        table_(p.table),
        runs_(runs),
        square_(square),
        columns_(columns),
        rows_(rows) {
    columns_.make(square.columns, g.step, x);
    rows_.make(square.rows, g.step, y);
  }

  // The blocks of the coarsest level at which the square spans at most four
  // of them along each side (the top level is one block).
  FirstBlocks first_blocks() const {
    int level = 0;
    while (level < maxima_.top() &&
           ((square_.columns.last >> level) - (square_.columns.first >> level) > 3 ||
            (square_.rows.last >> level) - (square_.rows.first >> level) > 3)) {
      ++level;
    }
    FirstBlocks out;
    for (std::int64_t j = square_.rows.first >> level; j <= square_.rows.last >> level; ++j) {
      for (std::int64_t i = square_.columns.first >> level; i <= square_.columns.last >> level;
           ++i) {
        out.blocks[static_cast<std::size_t>(out.count++)] = block(level, i, j);
      }
    }
    return out;
  }

  // The blocks of the level below a block's that lie within the square.
  int children(const Block& b, std::array<Block, 4>& out) const {
    int n = 0;
    const int level = b.level - 1;
    for (std::int64_t j = 2 * b.j; j <= 2 * b.j + 1; ++j) {
      if (j < b.row0 >> level || j > b.row1 >> level) continue;
      for (std::int64_t i = 2 * b.i; i <= 2 * b.i + 1; ++i) {
        if (i < b.col0 >> level || i > b.col1 >> level) continue;
        out[static_cast<std::size_t>(n++)] = block(level, i, j);
      }
    }
    return n;
  }

  float largest_entry(const Block& b) const { return runs_.largest(table_, b.first, b.last); }
  bool one_entry(const Block& b) const { return runs_.one_entry(table_, b.first, b.last); }
  float entry(std::int64_t index) const { return EntryRuns::at(table_, index); }
  // Calls visit(cell, entry) for every cell of a block within the square,
  // the entry taken as the scan takes it.
  template <typename Visit>
  void each_cell(const Block& b, Visit&& visit) const {
    const float* dx2 = &columns_.at(b.col0);
    for (std::int64_t j = b.row0; j <= b.row1; ++j) {
      const float dy2 = rows_.at(j);
      float* row = g_.cells.data() + j * g_.nx + b.col0;
      for (std::int64_t k = 0; k <= b.col1 - b.col0; ++k) {
        visit(row[k], table_entry(table_, (dx2[k] + dy2) * profile_index_scale, beyond_tool));
      }
    }
  }

 private:
  Block block(int level, std::int64_t i, std::int64_t j) const {
    Block b{level, i, j, 0, 0, 0, 0, false, 0.0f, 0, 0};
    const std::int64_t c0 = i << level;
    const std::int64_t c1 = std::min(((i + 1) << level) - 1, std::int64_t{g_.nx} - 1);
    const std::int64_t r0 = j << level;
    const std::int64_t r1 = std::min(((j + 1) << level) - 1, std::int64_t{g_.ny} - 1);
    b.col0 = std::max(c0, square_.columns.first);
    b.col1 = std::min(c1, square_.columns.last);
    b.row0 = std::max(r0, square_.rows.first);
    b.row1 = std::min(r1, square_.rows.last);
    b.whole = b.col0 == c0 && b.col1 == c1 && b.row0 == r0 && b.row1 == r1;
    b.largest = maxima_.largest(level, i, j);
    const float near = columns_.least(b.col0, b.col1) + rows_.least(b.row0, b.row1);
    const float far = columns_.largest(b.col0, b.col1) + rows_.largest(b.row0, b.row1);
    const auto past = static_cast<std::int64_t>(table_.size());
    b.first = index_of(near * profile_index_scale, past);
    b.last = index_of(far * profile_index_scale, past);
    return b;
  }

  geom::ZBuffer& g_;
  const BlockMaxima& maxima_;
  const std::vector<float>& table_;
  const EntryRuns& runs_;
  const CellSquare& square_;
  SquaredOffsets& columns_;
  SquaredOffsets& rows_;
};

// Blocks of this level or below are taken cell by cell.
constexpr int kCellLevel = 3;

// The query over the blocks, the most promising first: a block that cannot
// beat the best sum found is left out, a whole block of one entry gives its
// largest cell plus that entry, and a small block gives its cells' sums.
void best_over(const ToolOverGrid& t, const Block& b, float& best) {
  if (!(b.largest + t.largest_entry(b) > best)) return;
  if (b.whole && t.one_entry(b)) {
    best = b.largest + t.entry(b.first);
    return;
  }
  if (b.level <= kCellLevel) {
    t.each_cell(b, [&best](float& cell, float entry) {
      const float v = cell + entry;
      if (v > best) best = v;
    });
    return;
  }
  std::array<Block, 4> below;
  const int n = t.children(b, below);
  std::array<float, 4> bound;
  for (int k = 0; k < n; ++k) bound[k] = below[k].largest + t.largest_entry(below[k]);
  for (int round = 0; round < n; ++round) {
    int pick = -1;
    for (int k = 0; k < n; ++k) {
      if (bound[k] == bound[k] && (pick < 0 || bound[k] > bound[pick])) pick = k;
    }
    if (pick < 0) return;
    best_over(t, below[pick], best);
    bound[pick] = std::numeric_limits<float>::quiet_NaN();
  }
}

// The cut over the blocks: a block whose largest cell lies at or below z
// less its largest entry keeps every cell; the maxima of the blocks it
// lowers are made again on the way up.
void cut_over(const ToolOverGrid& t, BlockMaxima& maxima, const Block& b, float z) {
  if (b.largest <= z - t.largest_entry(b)) return;
  if (b.level <= kCellLevel) {
    bool lowered = false;
    t.each_cell(b, [z, &lowered](float& cell, float entry) {
      const float v = z - entry;
      if (v < cell) {
        cell = v;
        lowered = true;
      }
    });
    if (lowered) maxima.update_within(b.level, b.i, b.j);
    return;
  }
  std::array<Block, 4> below;
  const int n = t.children(b, below);
  for (int k = 0; k < n; ++k) cut_over(t, maxima, below[k], z);
  maxima.update(b.level, b.i, b.j);
}

// The registry of the process, the block maxima of its grid and the tables
// of a square's offsets.
struct ToolRegistry {
  ProfileSlots profiles;
  std::array<EntryRuns, profile_slots> runs;
  BlockMaxima maxima;
  SquaredOffsets columns;
  SquaredOffsets rows;
  // The sweep takes the grid step once, at its first call of the run.
  bool sweep_step_taken = false;
  float sweep_step = 0.0f;
};

ToolRegistry& registry() {
  static ToolRegistry state;
  return state;
}

// Writes entries first..last that lie in the table.
template <typename Entry>
void fill(std::vector<float>& table, std::int64_t first, std::int64_t last, Entry entry) {
  last = std::min<std::int64_t>(last, static_cast<std::int64_t>(table.size()) - 1);
  for (std::int64_t i = std::max<std::int64_t>(first, 0); i <= last; ++i) {
    table[static_cast<std::size_t>(i)] = entry(static_cast<double>(i) / 1000.0);
  }
}

// The depth of the tool surface below its reference point: 0 on a flat
// end; on the corner arc of centre distance `flat` from the axis and radius
// c, sqrt(c^2 - (rho - flat)^2).
void fill_tool(std::vector<float>& table, float corner, float radius) {
  if (corner == 0.0f) {
    fill(table, 0, squared_index(radius), [](double) { return 0.0f; });
    return;
  }
  const double c = corner;
  if (radius == 0.0f) {
    fill(table, 0, squared_index(corner),
         [c](double rho2) { return static_cast<float>(std::sqrt(std::fabs(c * c - rho2))); });
    return;
  }
  const double flat = static_cast<double>(radius) - c;
  fill(table, 0, squared_index(radius - corner), [corner](double) { return corner; });
  fill(table, squared_index(radius - corner), squared_index(radius), [c, flat](double rho2) {
    const double across = std::sqrt(rho2) - flat;
    return static_cast<float>(std::sqrt(std::fabs(c * c - across * across)));
  });
}

CellSquare tool_square(const geom::ZBuffer& g, float x, float y, float radius) {
  return cell_square(g, x - radius, x + radius, y - radius, y + radius);
}

// The most promising first: by the bound of their sums, those with none last.
void order_by_bound(const ToolOverGrid& t, FirstBlocks& first) {
  std::array<float, 16> bound;
  for (int k = 0; k < first.count; ++k) {
    const Block& b = first.blocks[static_cast<std::size_t>(k)];
    const float v = b.largest + t.largest_entry(b);
    bound[static_cast<std::size_t>(k)] = v == v ? v : -std::numeric_limits<float>::infinity();
  }
  for (int k = 1; k < first.count; ++k) {
    for (int m = k;
         m > 0 && bound[static_cast<std::size_t>(m)] > bound[static_cast<std::size_t>(m - 1)];
         --m) {
      std::swap(bound[static_cast<std::size_t>(m)], bound[static_cast<std::size_t>(m - 1)]);
      std::swap(first.blocks[static_cast<std::size_t>(m)],
                first.blocks[static_cast<std::size_t>(m - 1)]);
    }
  }
}

// A segment of more steps than any grid spans is garbage: only its ends are
// cut rather than looping for ages.
constexpr float max_sweep_steps = 1 << 26;

void write_move(std::FILE* f, float x, float y, float z, int code) {
  std::fprintf(f, "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
}

void write_polyline_end(std::FILE* f) {
  const float s = sys::separator_value;
  write_move(f, s, s, s, data::move_polyline_end);
}

// Columns (or rows, when `by_rows`) of the cells from first to last.
void write_lines(std::FILE* f, const geom::ZBuffer& g, const CellSquare& w, bool by_rows,
                 int pen_code) {
  const GridSpan& outer = by_rows ? w.rows : w.columns;
  const GridSpan& inner = by_rows ? w.columns : w.rows;
  float a = outer.first_centre;
  for (std::int64_t o = outer.first; o <= outer.last; ++o, a += g.step) {
    float b = inner.first_centre;
    for (std::int64_t k = inner.first; k <= inner.last; ++k, b += g.step) {
      if (by_rows) {
        write_move(f, b, a, g.at(k, o), pen_code);
      } else {
        write_move(f, a, b, g.at(o, k), pen_code);
      }
    }
    write_polyline_end(f);
  }
}

void write_dump(const std::string& path, const CellSquare& w, int kind, int pen_code) {
  const geom::CFile f = geom::open_c_file(path, "w");
  if (!f) return;
  std::fprintf(f.get(), "%10.3f%10d%10d%6d\n", 10.0, 0, 0, 0);
  if (w.empty()) return;
  const geom::ZBuffer& g = geom::zbuf_grid();
  if (kind == 1 || kind == 3) write_lines(f.get(), g, w, false, pen_code);
  if (kind == 2 || kind == 3) write_lines(f.get(), g, w, true, pen_code);
}

// The window's cells, the running centres starting at its first cell.
CellSquare window_cells(const geom::ZBuffer& g, float xmin, float xmax, float ymin, float ymax) {
  const auto span = [&g](std::int64_t first, std::int64_t last, std::int32_t count, float origin) {
    return grid_span(std::max<std::int64_t>(first, 0), last, count, origin, g.step);
  };
  return {span(g.column_of(xmin), g.column_of(xmax), g.nx, g.x0),
          span(g.row_of(ymin), g.row_of(ymax), g.ny, g.y0)};
}

}  // namespace

OffsetTool offset_radii(float corner, float radius, float offset) {
  if (radius == 0.0f) return {std::max(0.0f, corner + offset), 0.0f, 0.0f};
  const float c = corner + offset;
  if (c > 0.0f) return {c, radius + offset, 0.0f};
  const float r = radius + corner + offset;
  if (r > 0.0f) return {0.0f, r, corner + offset};
  rio::write_free(rio::console, {"offset impossible"});
  return {0.0f, 0.0f, 0.0f};
}

std::int32_t profile_table_size(float radius, float step) {
  const float reach = radius * 1.4142135f + step;
  return geom::zbuf_round(reach * reach * profile_index_scale);
}

int zbuf_add_tool(float corner, float radius) {
  ProfileSlots& slots = registry().profiles;
  if (!grid_exists() || slots.full()) return -1;
  const float reach = radius == 0.0f && corner != 0.0f ? corner : radius;
  RadialProfile profile;
  if (!allocate_table(profile.table, profile_table_size(reach, geom::zbuf_step()), beyond_tool)) {
    return -1;
  }
  fill_tool(profile.table, corner, radius);
  profile.radius = reach;
  registry().runs[static_cast<std::size_t>(slots.count)] = EntryRuns::of(profile.table);
  return slots.add(std::move(profile));
}

void zbuf_cut(float x, float y, float z, int slot) {
  ToolRegistry& r = registry();
  const RadialProfile* p = r.profiles.live(slot);
  if (p == nullptr || z != z) return;  // z NaN lowers no cell
  geom::ZBuffer& g = geom::zbuf_grid();
  const CellSquare square = tool_square(g, x, y, p->radius);
  if (square.empty()) return;
  r.maxima.refresh(g);
  const ToolOverGrid t(g, r.maxima, *p, r.runs[static_cast<std::size_t>(slot)], square, x, y,
                       r.columns, r.rows);
  const FirstBlocks blocks = t.first_blocks();
  for (const Block& b : blocks) cut_over(t, r.maxima, b, z);
  // The blocks above those cut are made again from them.
  for (int level = blocks.blocks[0].level + 1; level <= r.maxima.top(); ++level) {
    for (std::int64_t j = square.rows.first >> level; j <= square.rows.last >> level; ++j) {
      for (std::int64_t i = square.columns.first >> level; i <= square.columns.last >> level; ++i)
        r.maxima.update(level, i, j);
    }
  }
}

float zbuf_stock_under_tool(float x, float y, int slot) {
  ToolRegistry& r = registry();
  const RadialProfile* p = r.profiles.live(slot);
  if (p == nullptr) return no_stock;
  geom::ZBuffer& g = geom::zbuf_grid();
  const CellSquare square = tool_square(g, x, y, p->radius);
  if (square.empty()) return no_stock;
  r.maxima.refresh(g);
  const ToolOverGrid t(g, r.maxima, *p, r.runs[static_cast<std::size_t>(slot)], square, x, y,
                       r.columns, r.rows);
  FirstBlocks blocks = t.first_blocks();
  order_by_bound(t, blocks);
  float best = no_stock;
  for (const Block& b : blocks) best_over(t, b, best);
  return best;
}

void zbuf_sweep(float x1, float y1, float z1, float x2, float y2, float z2, int slot) {
  ToolRegistry& r = registry();
  if (!r.sweep_step_taken) {
    r.sweep_step = geom::zbuf_step();
    r.sweep_step_taken = true;
  }
  float dx = x2 - x1;
  float dy = y2 - y1;
  float dz = z2 - z1;
  const float steps = std::sqrt(dx * dx + dy * dy + dz * dz) / r.sweep_step;
  const std::int64_t k = steps < max_sweep_steps ? static_cast<std::int64_t>(steps) : 1;
  if (k > 1) {
    const float fk = static_cast<float>(k);
    dx /= fk;
    dy /= fk;
    dz /= fk;
  }
  float x = x1;
  float y = y1;
  float z = z1;
  zbuf_cut(x, y, z, slot);
  for (std::int64_t n = std::max<std::int64_t>(k, 1); n > 0; --n) {
    x += dx;
    y += dy;
    z += dz;
    zbuf_cut(x, y, z, slot);
  }
}

void zbuf_free_tool(int slot) { registry().profiles.release(slot); }

int profile_count() { return registry().profiles.count; }
const std::vector<float>& profile_table(int slot) { return registry().profiles.at(slot).table; }
float profile_radius(int slot) { return registry().profiles.at(slot).radius; }
void reset_profiles() { registry() = ToolRegistry{}; }

void zbuf1_dump_res_window(const std::string& path, float xmin, float xmax, float ymin, float ymax,
                           int kind, int pen_code) {
  write_dump(path, window_cells(geom::zbuf_grid(), xmin, xmax, ymin, ymax), kind, pen_code);
}

void zbuf1_dump_res(const std::string& path, int kind, int pen_code) {
  const geom::ZBuffer& g = geom::zbuf_grid();
  write_dump(
      path,
      {grid_span(0, g.nx - 1, g.nx, g.x0, g.step), grid_span(0, g.ny - 1, g.ny, g.y0, g.step)},
      kind, pen_code);
}

void wf_add_tool(const float& corner, const float& radius, int& slot) {
  slot = zbuf_add_tool(corner, radius);
}

void wf_cut(const float& x, const float& y, const float& z, const int& slot) {
  zbuf_cut(x, y, z, slot);
}

void wf_stock_under_tool(const float& x, const float& y, const int& slot, float& height) {
  height = zbuf_stock_under_tool(x, y, slot);
}

void wf_sweep(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
              const float& z2, const int& slot) {
  zbuf_sweep(x1, y1, z1, x2, y2, z2, slot);
}

void wf_free_tool(const int& slot) { zbuf_free_tool(slot); }

void wf_dump_res_window(const char* path, const int& length, const float& xmin, const float& xmax,
                        const float& ymin, const float& ymax, const int& kind,
                        const int& pen_code) {
  zbuf1_dump_res_window(geom::trimmed_path(path, length), xmin, xmax, ymin, ymax, kind, pen_code);
}

void wf_dump_res(const char* path, const int& length, const int& kind, const int& pen_code) {
  zbuf1_dump_res(geom::trimmed_path(path, length), kind, pen_code);
}

}  // namespace zmt::air
