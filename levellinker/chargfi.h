// Level input and output of levellinker: the loader that turns the records
// of one level of the level stream into a Niveau, and the level writer that
// writes a linked level to the toolpath file as link moves and cutting
// passes, sweeping the cutter through the stock grid along what it cuts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "levellinker/linkmove.h"
#include "levellinker/niveau.h"
#include "levellinker/passes.h"
#include "levellinker/runvalues.h"
#include "levellinker/ugvstream.h"
#include "levellinker/util.h"

namespace zmt::ll {

// How a call of load_level ended when it returned 0.
struct LoadEnd {
  StreamEnd how = StreamEnd::none;  // what stopped the stream
  bool partial_level = false;       // records of an unfinished level were read
};

// Reads the records of one level into `level` (expected empty): 1 when a
// record `e` ended the level, 0 when the input ended first; the stream is
// then closed. Curves of fewer than two points and contours without curves
// are left out of the level.
int load_level(std::FILE* stream, Niveau& level);
int load_level(std::FILE* stream, Niveau& level, LoadEnd& end);
// The older whole-file loader: every level of "c_bin" in the working
// directory gathered into one level; returns 0, or -1 when c_bin cannot be
// opened (nurbsbin_open_failure gives the stop).
int load_all_levels(Niveau& level);

// The machining window: the sides that open contours are extended through.
struct WindowBox {
  float xmin = 0.0f;
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;
};

// True when stock lies under the contour more than min(level_step / 5, 0.25)
// above `tip`, the height of the tool's lowest point (always for special
// contours).
bool contour_has_stock(const Contour& contour, float tool_radius, float tip, float level_step);
// The outward direction of the first window side (x = xmin, y = ymax,
// x = xmax, y = ymin) that the point lies within 0.5 of; false when none.
bool box_side_direction(const WindowBox& box, Point2 point, Point2& direction);
// The outward direction of the nearest window side.
void nearest_box_side(const WindowBox& box, Point2 point, Point2& direction);
// Extends an open contour whose ends lie on window sides outward by `length`:
// the start always, the end unless both is 1. The number of curves prepended.
int extend_to_box(const WindowBox& box, Contour& contour, float length, int both);
// Prepends a straight lead from the nearest window side when no part lies
// under the tool there. The number of curves prepended.
int lead_in_from_box(const WindowBox& box, Contour& contour, float length);

// Writes the contours of a linked level with the run values, carrying the
// writer state and the link state through the handover from level to level.
class LevelWriter {
 public:
  LevelWriter(ToolpathOut& out, const RunValues& values, LevelHandover& handover,
              const WindowBox& box);

  // The whole level in the order of link_sequence[0 .. m]; the handover's
  // last point becomes the position after the level's final retract, its
  // final lead length and retract those of this level's end. The links keep
  // clear of the material that `region` (none: not known) bounds.
  void write_level(Niveau& level, int m, const std::vector<int>& link_sequence, float lead_length,
                   int has_drill_point, const LevelRegion* region = nullptr);

  // The contour writers; `height` is the working height.
  void write_contour(const Contour& contour, float height, float tolerance);
  void write_contour_pass(const Contour& contour, float height, float tolerance,
                          int first_curve = 0);
  void write_contour_pass_directed(const Contour& contour, float height, float tolerance,
                                   int reverse);
  void write_stepped_closed(const Contour& contour, float z, float tolerance);
  void write_stepped_open(const Contour& contour, float z, float tolerance);
  void write_ramp_closed(const Contour& contour, float z, float tolerance);
  // first_curve is the number of lead curves before the contour proper;
  // search_lap_end whether the lap end is looked for.
  void write_ramp_entry(const Contour& contour, float z, float tolerance, int first_curve,
                        bool search_lap_end);
  void write_ramp_special(const Contour& contour, float z, float tolerance);

  // Level-wide link values (set by write_level; exposed for tests).
  LinkLevel& link_level() { return link_; }
  float lead_length() const { return lead_; }
  void set_lead_length(float lead) { lead_ = lead; }

 private:
  struct Ramp;
  void begin_pass();
  void cut(Point2 p, float z, bool swept = true);
  void end_pass();
  void link_to(const Contour& contour, float height, float tolerance, float lead);
  void neighbour_test(const Contour& contour, const Contour* other);
  void keep_lead_in_clear(Contour& contour, float tolerance) const;
  bool leaves_stock_uncut(const Contour& contour, float tolerance) const;
  bool write_special(Contour& c, const Contour* next, int g, float z, float tolerance);
  void write_curves(const std::vector<std::vector<Point2>>& curves, float height, float tolerance);
  void write_stepped(const Contour& contour, float z, float tolerance, bool open);
  void write_ramp(const Contour& contour, float z, float tolerance, const Ramp& ramp);
  void lap_to_crossing(const Contour& contour, float height, float tolerance, const Ramp& ramp,
                       Point2 crossing_vertex, Point2 crossing);

  ToolpathOut& out_;
  const RunValues& v_;
  WriterState& state_;  // the handover's
  LinkLevel& link_;     // the handover's
  WindowBox box_;
  std::vector<FlatContour> level_contours_;  // the level's contours, flattened
  LevelPasses contour_index_;                // their stretches, for near searches
  float level_z_ = 0.0f;
  LevelPasses passes_;           // what the level's cuts at its own height have cleared
  LevelPasses previous_passes_;  // those of the last level that cut
  float lead_ = 0.0f;
  std::vector<float> sweep_x_, sweep_y_, sweep_z_;
};

// Trace writers kept for inspecting levels; the program does not call them.
// Curves of the level as pen lines into o1.res.
void trace_level_curves(const Niveau& level);
// The level as a toolpath (rapid entry, plunge, cut, end mark) into `name`
// ("o2.res" or "o3.res").
void trace_level_toolpath(const Niveau& level, const std::string& name);
// trace_level_toolpath into o2.res, then the stock grid as piece.res.
void trace_level_and_grid(const Niveau& level);
// Sweeps the cutter along the toolpath file `name`; when dump is set the grid
// is then written as piece.res over the window enlarged by `margin`.
int replay_toolpath(const std::string& name, int dump, float margin);
// The older contour writer: its own rapid entry above the start, then the
// contour at `height`, swept.
void write_contour_plain(ToolpathOut& out, WriterState& state, const Contour& contour, float height,
                         float tolerance);

}  // namespace zmt::ll
