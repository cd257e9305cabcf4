#include "airtrim/relink.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "airtrim/htable.h"
#include "airtrim/toolprofile.h"
#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "stockgeom/zbuffer.h"
#include "system/units.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

constexpr float escape_distance = 3.0f;
constexpr float escape_pi = 3.1416f;
constexpr float free_above_last = 0.1f;
constexpr float same_place2 = 1e-6f;
// The link query widens the tool by this, the grid step on top.
constexpr float link_widening = 4.0f;
// An escape move rises this much when the link passes higher.
constexpr float escape_rise = 2.0f;
// The collision disc is the tool less the sampling step less this.
constexpr float collision_inset = 1.0f;
constexpr float collision_slack = 0.0001f;

}  // namespace

std::vector<EscapeProbe> direction_table(int n) {
  n = std::clamp(n, 1, escape_table_limit);
  const int step = 360 / n;
  std::vector<EscapeProbe> probes(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const float angle = static_cast<float>(i * step) * escape_pi / 180.0f;
    probes[static_cast<std::size_t>(i - 1)] = {escape_distance * std::cos(angle),
                                               escape_distance * std::sin(angle), 0.0f};
  }
  return probes;
}

int widest_free_run(const std::vector<bool>& free) {
  const int n = static_cast<int>(free.size());
  int best_first = 0, best_last = 0, best_length = -1;
  for (int i = 0; i < n; ++i) {
    if (!free[static_cast<std::size_t>(i)]) continue;
    const int first = i;
    while (i + 1 < n && free[static_cast<std::size_t>(i + 1)]) ++i;
    if (i - first > best_length) {
      best_length = i - first;
      best_first = first + 1;
      best_last = i + 1;
    }
  }
  return best_length < 0 ? 0 : (best_first + best_last) / 2;
}

void cut_stock_at(const TrimSetup& setup, const Point& q) {
  zbuf_cut(q.x, q.y, q.z - setup.cut_shift, setup.cut);
}

int cut_stock_along_toolpath(const TrimSetup& setup, const std::string& name) {
  constexpr int unit = 10;
  int status = 0;
  sys::openseq(unit, name, 1, status);
  if (status != sys::opensq_ok) return -1;
  ToolpathLines in(unit);
  float radius = 0.0f;
  std::int32_t integer = 0;
  LineRead read = in.header(radius, integer) == LineRead::move ? LineRead::move : LineRead::bad;
  for (Move m; read == LineRead::move && (read = in.move(m)) == LineRead::move;) {
    if (!is_sentinel(m)) cut_stock_at(setup, {m.x, m.y, m.z});
  }
  rio::close(unit);
  return read == LineRead::end ? 0 : -1;
}

Trimmer::Trimmer(const TrimSetup& setup, MoveWriter write)
    : setup_(setup), write_(std::move(write)), probes_(direction_table(escape_directions)) {}

float Trimmer::stock_under(int slot, float x, float y) const {
  return zbuf_stock_under_tool(x, y, slot);
}

// The height of a link from `from` to q: the stock under the tool widened by
// 4 (and a grid step) along the link, plus the safety distance and the
// corner radius, and at least the safety distance above both ends.
float Trimmer::link_height(const Point& from, const Point& q) const {
  const float over_stock =
      geom::zbuf_max_along_segment(from.x, from.y, q.x, q.y, setup_.radius + link_widening) +
      setup_.safety + setup_.corner;
  return std::max(over_stock, std::max(last_.z, q.z) + setup_.safety);
}

float Trimmer::escape_stock(float x, float y) const {
  return stock_under(setup_.escape, x, y) + setup_.cut_shift;
}

// The stock that the escape profile meets on the move from the last kept
// point to the probe: at the probe, then back towards the point at steps of
// at most a grid step, until some stock lies above the limit. The tool at
// the point itself, where every move starts, is `at_last`.
float Trimmer::stock_along_escape(const EscapeProbe& p, float at_last, float limit) const {
  float highest = std::max(at_last, escape_stock(last_.x + p.dx, last_.y + p.dy));
  const int steps = static_cast<int>(std::ceil(escape_distance / geom::zbuf_step()));
  for (int k = steps - 1; k > 0 && highest <= limit; --k) {
    const float t = static_cast<float>(k) / static_cast<float>(steps);
    highest = std::max(highest, escape_stock(last_.x + t * p.dx, last_.y + t * p.dy));
  }
  return highest;
}

Escape Trimmer::escape_direction(const Point& q, Point& e) {
  e = last_;
  if (plan_distance2(q, last_) < same_place2) return Escape::same_place;
  const float limit = last_.z + free_above_last;
  // A direction is free only when the whole move is: with stock about the
  // tool where it stands, none is.
  const float at_last = escape_stock(last_.x, last_.y);
  std::vector<bool> free(probes_.size());
  int free_count = 0;
  for (std::size_t i = 0; i < probes_.size(); ++i) {
    EscapeProbe& p = probes_[i];
    p.z = at_last <= limit ? stock_along_escape(p, at_last, limit) : at_last;
    free[i] = p.z <= limit;
    free_count += free[i];
  }
  if (free_count == 0) return Escape::none_free;
  if (free_count == static_cast<int>(probes_.size())) return Escape::all_free;
  const EscapeProbe& k = probes_[static_cast<std::size_t>(widest_free_run(free) - 1)];
  e = {last_.x + k.dx, last_.y + k.dy, last_.z};
  return Escape::some_free;
}

PointResult Trimmer::handle_point(const Point& q) {
  const float zd =
      geom::zbuf_max_in_disc(q.x, q.y, setup_.radius - setup_.sampling - collision_inset);
  if (q.z - setup_.cut_shift + collision_slack < zd) {
    collision_ = {q, q.z - setup_.cut_shift - zd};
    return PointResult::collision;
  }
  return handle_point_without_collision_test(q);
}

PointResult Trimmer::handle_point_without_collision_test(const Point& q) {
  if (q.z >= stock_under(setup_.air, q.x, q.y) + setup_.air_shift) return PointResult::dropped;
  if (!started_) {
    // The first kept point of the run is reached from the safe height.
    started_ = true;
    const float zb = stock_under(setup_.clear, q.x, q.y);
    write_(q.x, q.y, setup_.safe_height, data::move_rapid);
    if (q.z < zb) write_(q.x, q.y, zb, data::move_rapid);
  } else {
    Point e;
    float zl = 0.0f;
    if (escape_direction(q, e) == Escape::some_free) {
      zl = link_height(e, q);
      const float rise = last_.z + escape_rise;
      write_(e.x, e.y, rise < zl ? rise : last_.z, data::move_cut);
      write_(e.x, e.y, zl, data::move_rapid);
    } else {
      // No way out sideways, or no need of one: the link rises where the
      // tool stands. A sample straight above or below it is linked so too.
      zl = link_height(last_, q);
      write_(last_.x, last_.y, zl, data::move_rapid);
    }
    write_(q.x, q.y, zl, data::move_rapid);
    const float zb = stock_under(setup_.clear, q.x, q.y);
    if (zb < zl) write_(q.x, q.y, zb, data::move_rapid);
  }
  write_(q.x, q.y, q.z, data::move_cut);
  cut_stock_at(setup_, q);
  ++updates_;
  last_ = q;
  return PointResult::kept;
}

bool is_new_point(const Point& p) {
  std::int32_t before = 0, after = 0, number = 0;
  htable_count(before);
  htable_find_or_insert(p.x, p.y, p.z, number);
  if (number == -1) {
    rio::write_free(rio::console, {" pb htable"});
    return true;
  }
  htable_count(after);
  return after > before;
}

PointResult Trimmer::visit_points(const PointArray& samples) {
  for (const Point& p : samples) {
    if (is_new_point(p) && handle_point(p) == PointResult::collision) return PointResult::collision;
  }
  return PointResult::kept;
}

LevelStatus process_level(const Level& level, Trimmer& trimmer, PointArray& samples) {
  const int n = level.count();
  for (int pos = 1; pos < n;) {
    const CutRun run = next_cut_run(level, pos);
    if (run.end < run.start) break;
    int start = run.start;
    std::int32_t code = level.code(start + 1);
    for (;;) {
      const int end = next_code_change(level, start, run.end, code);
      if (!resample_run(level, start, end, trimmer.setup().sampling, samples)) {
        return LevelStatus::too_many_samples;
      }
      if (trimmer.visit_points(samples) == PointResult::collision) return LevelStatus::collision;
      if (end >= run.end) break;
      start = end;  // the next piece begins at this piece's last point
    }
    pos = run.end + 1;
  }
  return LevelStatus::done;
}

}  // namespace zmt::air
