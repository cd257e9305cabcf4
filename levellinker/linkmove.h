// Link moves of levellinker: from the end of one contour (or of the previous
// level) to the start of the next, a direct move when the way is free at the
// working height, otherwise a retract, a rise to a safe height taken from the
// stock grid and the path base, a rounded hop across, a rounded descent and a
// curved approach. Every straight stretch of a link is swept through the
// stock grid with the registered cutter.
#pragma once

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "levellinker/passes.h"
#include "levellinker/region.h"
#include "levellinker/runvalues.h"
#include "levellinker/util.h"
#include "partdata/toolpath.h"

namespace zmt::ll {

// The text toolpath file being written, its lines made in one buffer. A
// failed write is remembered so that the run can report it instead of
// counting it as success.
class ToolpathOut {
 public:
  explicit ToolpathOut(std::FILE* file) : file_(file) {}
  void header(float radius);
  void move(float x, float y, float z, int code);
  void path_break();
  bool failed() const { return failed_; }
  std::FILE* file() const { return file_; }

 private:
  void put(std::string_view line);

  std::FILE* file_;
  data::CLineBuffer line_;
  bool failed_ = false;
};

// What the writer carries from contour to contour and from level to level.
struct WriterState {
  float x = 0.0f;  // last written point
  float y = 0.0f;
  float z = 0.0f;
  float dx = 0.0f;  // unit direction of the last written segment
  float dy = 0.0f;
  float jx = 0.0f;  // horizontal direction of the last hop
  float jy = 0.0f;
};

// Lead curve kinds and their move codes.
inline constexpr int kLeadApproach = 1;  // -1002
inline constexpr int kLeadRetract = 2;   // -1003
inline constexpr int kLeadHopUp = 3;     // -1001
inline constexpr int kLeadHopDown = 4;   // -1001

// Writes the inner flattened points of one rounded lead curve of size e at
// (x, y, z): t is the horizontal direction of an approach or a retract, u
// that of a hop.
void write_lead_move(ToolpathOut& out, float x, float y, float z, float e, float tx, float ty,
                     float ux, float uy, int kind, float tolerance);

// 1 with the points at distance t from each end when the segment is longer
// than 2t + 2m; 0 otherwise.
int trim_link_segment(float x1, float y1, float x2, float y2, float t, float m, Point2& a,
                      Point2& b);

// The start of the contour a link leads to.
struct LinkTarget {
  Point2 start;             // first point of its first curve
  Point2 second;            // second point of that curve (gives the direction)
  float z = 0.0f;           // height at which the contour is written
  float lead = 0.0f;        // lead length e
  float tolerance = 0.01f;  // flattening tolerance of the lead curves
};

// A contour of the level flattened as it is written: its points in order.
struct FlatContour {
  std::vector<Point2> points;
  // An ordinary closed contour that runs counter-clockwise round the region
  // it bounds (closed from its last point back to its first).
  bool bounds_region = false;
};

// The level-wide inputs of a link: the end of the previous level and the
// state of the level being written.
struct LinkLevel {
  float last_x = 0.0f;  // position after the previous level
  float last_y = 0.0f;
  int first_level = 1;  // 1 until a level has linked to a contour
  int first_move = 1;   // 1 until the first link of the level is written
  // The contours of the level, flattened: an approach never starts beyond
  // one of them, a retract never ends beyond those that bound the region
  // (none given: approaches and retracts are not shortened).
  const std::vector<FlatContour>* contours = nullptr;
  // The stretches of those contours filed for near searches (none: each
  // search goes over them all).
  const LevelPasses* contour_index = nullptr;
  // Lead length of the previous level's end; the first link of a level
  // retracts with it.
  float final_lead_length = 0.0f;
  // Size of that retract where it is shorter than the lead length (the
  // lead length would leave the region the level's contours bound).
  float final_retract = std::numeric_limits<float>::infinity();
  // The part's material as the level's contours bound it (none: not known);
  // every link, approach and retract keeps clear of it.
  const LevelRegion* region = nullptr;
  // Direction of that retract, where it is not the last cut's (0, 0: the
  // last cut's).
  Point2 final_direction = {};
  // Top of the stock the level's own cut takes off: the tool's lowest point
  // on the level before (none on the first level but the material's top).
  float layer_top = std::numeric_limits<float>::infinity();
  // The cuts written at the level's height so far, and those of the level
  // before (none: not known): stock may stand between them where the stock
  // grid, between its nodes, sees none.
  const LevelPasses* cuts = nullptr;
  const LevelPasses* previous_cuts = nullptr;
};

// What passes from one level to the next, owned by main for the whole run:
// where the tool is and how it got there (the writer state), and the link
// state that the next level starts from.
struct LevelHandover {
  WriterState state;
  LinkLevel link;

  // After a level: until one has linked to a contour nothing has moved the
  // tool, and the next level is entered from above as the first one.
  void end_level() {
    if (link.first_move == 0) link.first_level = 0;
  }
};

// The approach size of a link to a contour starting at p in direction s:
// the lead length e, shortened to the first crossing of the segment from p
// back to p - e s with a contour of the level beyond p.
float approach_size(const LinkLevel& level, Point2 p, Point2 s, float e);

// A horizontal lead at the end of a contour: the unit direction from the
// contour point to its far end, and its size.
struct Lead {
  Point2 direction;
  float size = 0.0f;
};
// The approach onto p, whose contour goes on along s: from p - e s where
// the approach fits there (approach_size, clear of the level's material and
// of stock above the level's own layer); otherwise from the direction
// nearest to it in which it fits whole, turned by 15 degrees at a time
// either way; otherwise the longest it can be.
Lead approach_lead(const LinkLevel& level, const RunValues& values, Point2 p, Point2 s, float e);
// The retract of size e off p, where the last cut went along w: along w
// where it fits (retract_size, clear of the level's material and of stock
// above the level's own layer), otherwise turned as an approach is when
// `turn`, shortened when not.
Lead retract_lead(const LinkLevel& level, const RunValues& values, Point2 p, Point2 w, float e,
                  bool turn);

// The size of a retract of lead length e from p (where a contour ends) along
// w: e, unless its end lies outside every contour that bounds the level's
// region while p lies in it or on it: then the distance to where it leaves
// that region, 0 when it leaves at p itself (a convex corner).
float retract_size(const LinkLevel& level, Point2 p, Point2 w, float e);

// Lowest height of the reference point of the run's tool standing at p over
// the stock grid, below minus the separator threshold when no cell lies under
// the tool; stock above material_top is taken at that height, and the stock
// of each node as reaching `spread` from it towards the tool (half a cell's
// diagonal: anywhere in its cell).
float tool_rest_height(const RunValues& values, Point2 p, float material_top, float spread = 0.0f);

// Writes the link from the writer state's last point to the target and
// sweeps it; clears level.first_move after the first link of a level.
void write_link_move(ToolpathOut& out, const RunValues& values, WriterState& state,
                     const LinkTarget& target, LinkLevel& level);

}  // namespace zmt::ll
