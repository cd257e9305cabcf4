// Toolpath lines as the writer tests read them back, and the stock grid and
// cutter those tests run over.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "levellinker/linkmove.h"
#include "levellinker/runvalues.h"
#include "partdata/toolpath.h"
#include "stockgeom/cutter.h"
#include "stockgeom/zbuffer.h"

namespace zmt::ll::test {

// Move codes of the toolpath lines, under the short names the tests use.
inline constexpr int kRapid = data::move_rapid;
inline constexpr int kPlunge = data::move_plunge;
inline constexpr int kCut = data::move_cut;
inline constexpr int kBreak = data::move_path_break;

struct Move {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  int code = 0;
};

inline std::vector<Move> parse_moves(const std::string& text, bool skip_header = false) {
  std::istringstream in(text);
  std::vector<Move> moves;
  std::string line;
  if (skip_header) std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Move m;
    if (fields >> m.x >> m.y >> m.z >> m.code) moves.push_back(m);
  }
  return moves;
}

// A toolpath file in memory for the writers.
class MoveSink {
 public:
  MoveSink() : file_(std::tmpfile()), out_(file_) {}
  ~MoveSink() { std::fclose(file_); }
  MoveSink(const MoveSink&) = delete;
  MoveSink& operator=(const MoveSink&) = delete;
  ToolpathOut& out() { return out_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string all;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) all.append(buffer, n);
    return all;
  }
  std::vector<Move> moves() { return parse_moves(text()); }

 private:
  std::FILE* file_;
  ToolpathOut out_;
};

// A flat cutter of radius 3 over a 100 x 100 grid of step 1 holding material
// up to `stock` (the stock top a level step above it, as a run sets it), and
// the run values of a tool with lateral step 5, level step 2, clearance 10,
// safety distance 2 and no hop.
inline void flat_tool_over_stock(float stock) {
  reset_run_values();
  geom::zbuf_reset();
  geom::reset_cutter_registry();
  ASSERT_EQ(geom::zbuf_create(1.0f, 0.0f, 100.0f, 0.0f, 100.0f, 10.0f, -20.0f), 0);
  geom::zbuf_fill(stock);
  RunValues& v = run_values();
  v.tool_radius = 3.0f;
  v.corner_radius = 0.0f;
  v.lateral_step = 5.0f;
  v.half_lateral_step = 2.5f;
  v.level_step = 2.0f;
  v.clearance = 10.0f;
  v.safety_distance = 2.0f;
  v.ramp_angle = 5.0f;
  v.stock_top = stock + v.level_step;
  v.material_top = stock;
  v.cutter_index = geom::zbuf_add_cutter(0.0f, 3.0f, 30.0f, 0.1f);
  ASSERT_GE(v.cutter_index, 0);
}

inline void expect_move(const Move& got, float x, float y, float z, int code) {
  EXPECT_NEAR(got.x, x, 0.0015f);
  EXPECT_NEAR(got.y, y, 0.0015f);
  EXPECT_NEAR(got.z, z, 0.0015f);
  EXPECT_EQ(got.code, code);
}

}  // namespace zmt::ll::test
