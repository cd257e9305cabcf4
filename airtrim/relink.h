// The per-sample decision of airtrim and the relinking of what it keeps:
// a sample where the tool would enter the stock ends the run (a collision),
// one where it would cut no material is dropped, and every other one is
// linked from the last kept point (leaving it sideways through the widest
// free direction of a ring of escape probes when there is one, rising over
// the stock, coming down over the sample), cut and cut out of the stock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "airtrim/level.h"
#include "airtrim/section.h"

namespace zmt::air {

// The run values the relinking reads, set up once for the run.
struct TrimSetup {
  float radius = 0.0f;       // R: the tool radius
  float corner = 0.0f;       // rcoin: the corner radius
  float sampling = 0.0f;     // echantil: the sampling step of the pieces
  float safety = 0.0f;       // added above the stock to every link height
  float safe_height = 0.0f;  // height of the first approach
  int cut = -1;              // the profile slots
  int clear = -1;
  int air = -1;
  int escape = -1;         // the tool at its full radius
  float cut_shift = 0.0f;  // height shifts of the cut and air profiles
  float air_shift = 0.0f;
};

// The probes around the last kept point: 3 from it, direction i at angle
// i x (360 / n) degrees (pi taken as 3.1416), with the stock height that
// decided the last escape test of the direction: the highest met by the
// tool moving from the point to the probe, up to the first above the limit.
struct EscapeProbe {
  float dx = 0.0f;
  float dy = 0.0f;
  float z = 0.0f;
};
inline constexpr int escape_directions = 36;
inline constexpr int escape_table_limit = 200;
std::vector<EscapeProbe> direction_table(int n);

// The middle (integer mean of its first and last, numbered from 1) of the
// first longest run of consecutive free directions, runs not wrapping from
// the last direction to the first; 0 when none is free.
int widest_free_run(const std::vector<bool>& free);

enum class Escape {
  same_place = -1,  // the sample lies at the last kept point in XY
  none_free = 0,
  some_free = 1,
  all_free = 2,
};

enum class PointResult { kept, dropped, collision };

// A sample where the tool would enter the stock.
struct Collision {
  Point at;
  float depth = 0.0f;  // the tool's height less the stock's, negative
};

// Receives every move written: x, y, z and the move code.
using MoveWriter = std::function<void(float, float, float, std::int32_t)>;

// Cuts the stock with the cut profile at a kept point.
void cut_stock_at(const TrimSetup& setup, const Point& q);
// Cuts the stock so at every point of a toolpath file (called by no
// program); sentinel lines are no points. 0, or -1 when the file cannot be
// opened or its header or a line cannot be read.
int cut_stock_along_toolpath(const TrimSetup& setup, const std::string& name);

// The relinking state of a run: the started flag, the last kept point and
// the number of points kept, carried from level to level.
class Trimmer {
 public:
  Trimmer(const TrimSetup& setup, MoveWriter write);

  // Collision test, air test, link, output and cut of one sample.
  PointResult handle_point(const Point& q);
  // The same without the collision test (the earlier form, called by no
  // program).
  PointResult handle_point_without_collision_test(const Point& q);
  // How to leave the last kept point towards q; e is where the link rises.
  // A direction is free when the escape profile, moved at the point's height
  // from the point to the probe, meets no stock above 0.1 over the point.
  Escape escape_direction(const Point& q, Point& e);
  // Hands every sample new to the point table to handle_point; stops at a
  // collision.
  PointResult visit_points(const PointArray& samples);

  const TrimSetup& setup() const { return setup_; }
  bool started() const { return started_; }
  const Point& last_kept() const { return last_; }
  std::int32_t updates() const { return updates_; }
  const Collision& collision() const { return collision_; }
  const std::vector<EscapeProbe>& probes() const { return probes_; }

 private:
  float link_height(const Point& from, const Point& q) const;
  float stock_under(int slot, float x, float y) const;
  float escape_stock(float x, float y) const;
  float stock_along_escape(const EscapeProbe& p, float at_last, float limit) const;

  const TrimSetup& setup_;
  MoveWriter write_;
  std::vector<EscapeProbe> probes_;
  bool started_ = false;
  Point last_{0.0f, 0.0f, 0.0f};
  std::int32_t updates_ = 0;
  Collision collision_;
};

// True when the point is new to the process's point table (or the table
// failed, which the console reports), false when it was met before.
bool is_new_point(const Point& p);

enum class LevelStatus { done, collision, too_many_samples };

// Every run of the level, every piece of a run resampled and its samples
// visited, in order.
LevelStatus process_level(const Level& level, Trimmer& trimmer, PointArray& samples);

}  // namespace zmt::air
