#include "levellinker/sequence.h"

#include <algorithm>
#include <cmath>

#include "levellinker/ranger.h"
#include "levellinker/relie_ct.h"
#include "system/hooks.h"

namespace zmt::ll {

namespace {

bool is_used(const std::vector<int>& used, int i) {
  return used[static_cast<std::size_t>(i)] == kUsed;
}

int first_unused(const std::vector<int>& used, int n, int from = 0) {
  for (int i = from; i < n; ++i)
    if (!is_used(used, i)) return i;
  return n;
}

Point2 start_point(const Contour& c) { return c.is_empty() ? Point2{} : first_point(c.front()); }

// The state machine of link_contours over one level.
class Sequencer {
 public:
  Sequencer(Niveau& level, int n, std::vector<int>& used, std::vector<int>& sequence,
            const RunValues& values)
      : level_(level),
        n_(n),
        used_(used),
        sequence_(sequence),
        d_(values.lateral_step),
        step_(values.lateral_step),
        tool_radius_(values.tool_radius) {}

  void run(Point2 drill) {
    take(0);
    current_ = 0;
    if (!open_level()) state_.current_point = drill;
    enter_first_contour();
    step_all();
    finish();
    take_leftovers();
  }

  void run_few(float link_margin) {
    take(0);
    current_ = 0;
    const int s = contour(0).status();
    const int g = level_.geometry_type();
    if (is_special(contour(0)) && g != 3) {
      while (current_ + 1 < n_ && is_special(contour(current_))) {
        ++current_;
        take(current_);
      }
    } else if (is_special(contour(0)) && g == 3) {
      few_special_pair(s, link_margin);
    } else if (s == 1 && g == 1) {
      few_ordinary_pair();
    }
    take_leftovers_unlinked();
  }

 private:
  Contour& contour(int i) { return *level_.at(i); }
  bool valid(int i) const { return i >= 0 && i < n_; }
  bool special(int i) { return valid(i) && is_special(contour(i)); }
  bool chain_end(int i) { return valid(i) && is_chain_end(contour(i)); }

  void take(int i) {
    used_[static_cast<std::size_t>(i)] = kUsed;
    sequence_.push_back(i);
  }

  // The sequencing opened contour i itself at p: it is entered there.
  void entered_at(Point2 p) {
    state_.current_point = p;
    state_.entry_point = p;
    state_.entry_index = 0;
    state_.link_out_index = 0;
    state_.entered_by_link = 0;
  }

  // Opens contour i at its point nearest p; the opening point, or its start
  // when none is found.
  Point2 open_nearest(int i, Point2 p, bool straight_only) {
    float nx = 0.0f;
    float ny = 0.0f;
    Contour& c = contour(i);
    const int index =
        straight_only ? nearest_line(c, p.x, p.y, nx, ny) : nearest_curve(c, p.x, p.y, nx, ny);
    if (index < 0) return start_point(c);
    open_contour_at(c, nx, ny, index);
    return start_point(c);
  }

  // Closes the lap of a contour entered by an S-link at its entry point.
  void open_at_entry(int i) {
    if (state_.entered_by_link != 1) return;
    const Point2 e = state_.entry_point;
    open_contour_at(contour(i), e.x, e.y, state_.entry_index);
    state_.entered_by_link = 0;  // now open at its entry
  }

  // The lead-in pending for contour i, or the parallel transition from the
  // contour saved by the geometry-3 opening.
  void give_lead(int i) { give_lead(i, first_lead_ && lead_kind_ == 0 ? tool_radius_ : d_); }
  void give_lead(int i, float size) {
    if (!lead_pending_) return;
    if (lead_kind_ == 1 && saved_ >= 0 && chain_flag_ && found_on_entry_) {
      transition_parallel(contour(saved_), contour(i), d_);
      saved_ = -1;
    } else {
      add_lead_in(contour(i), size, lead_kind_);
    }
    first_lead_ = false;
    lead_pending_ = false;
  }

  // Step 2: the geometry-3 openings and the leading special pairs. True
  // when it set the current point.
  bool open_level() {
    const int s = contour(0).status();
    const bool g3 = level_.geometry_type() == 3;
    if (g3 && s == -1 && n_ > 2) {
      Point2 p = start_point(contour(0));
      take(1);
      Point2 n;
      int flag = 0;
      const int index = nearest_point_on_contour(contour(1), p, n, flag);
      if (index >= 0) {
        open_contour_at(contour(1), n.x, n.y, index);
        p = n;
      } else {
        p = start_point(contour(1));
      }
      add_exit_loop(contour(1), d_);
      add_lead_in(contour(1), d_, lead_kind_);
      take(2);
      current_ = 2;
      entered_at(p);
      first_lead_ = false;
      chain_flag_ = true;
      return true;
    }
    if (g3 && s == -2 && n_ > 2) {
      open_contour_at_longest(contour(2));
      Point2 p = start_point(contour(2));
      Point2 n0;
      int flag = 0;
      float distance = 0.0f;
      const int index0 = nearest_point_on_contour(contour(0), p, n0, flag, distance);
      const bool found0 = index0 >= 0;
      p = found0 ? n0 : start_point(contour(0));
      take(1);
      Point2 n1;
      const int index1 = nearest_point_on_contour(contour(1), p, n1, flag, distance);
      if (index1 >= 0 && distance < 2.0f * d_) {
        if (found0) open_contour_at(contour(0), n0.x, n0.y, index0);
        open_contour_at(contour(1), n1.x, n1.y, index1);
        p = n1;
      } else {
        p = start_point(contour(1));
      }
      transition_start_to_start(contour(0), contour(1), d_ / 4.0f);
      saved_ = 1;
      take(2);
      current_ = 2;
      entered_at(p);
      lead_kind_ = 1;
      chain_flag_ = true;
      return true;
    }
    if (is_special(contour(0)) && !g3) {
      if (s == -2) lead_kind_ = 2;
      while (special(current_)) {
        if (current_ + 2 >= n_) {
          // Only the partner follows the last special: every
          // contour is taken and none is left to enter.
          if (current_ + 1 < n_) take(current_ + 1);
          current_ = n_;
          break;
        }
        take(current_ + 1);
        take(current_ + 2);
        current_ += 2;
      }
    }
    return false;
  }

  // Step 3: the current contour is opened at its point nearest the current
  // point (not with a straight lead kind).
  void enter_first_contour() {
    if (!valid(current_)) return;
    Point2 n;
    int flag = 0;
    const Point2 p = state_.current_point;
    const int index = nearest_point_on_contour(contour(current_), p, n, flag);
    found_on_entry_ = index >= 0;
    const Point2 entry = (found_on_entry_ && lead_kind_ != 1) ? n : start_point(contour(current_));
    if (found_on_entry_ && lead_kind_ != 1) open_contour_at(contour(current_), n.x, n.y, index);
    entered_at(entry);
  }

  // Step 4, until no contour is left (bounded by the number of contours).
  void step_all() {
    for (int guard = 0; guard <= 2 * n_ + 2; ++guard) {
      if (!valid(current_)) return;
      if (current_ + 1 < n_ && special(current_ + 1)) {
        if (!special_after_current()) return;
        continue;
      }
      int near = 0;
      int special_index = -1;
      const int k = choose_next_contour(level_, n_, used_, state_.current_point, step_, current_,
                                        near, special_index);
      if (k == -1) return;
      if (k == kSpecialNext || special(k)) {
        leave_current();
        last_near_ = false;
        if (!special_run(k == kSpecialNext ? special_index : k, false)) return;
        continue;
      }
      used_[static_cast<std::size_t>(k)] = kUsed;
      if (near == 1 && !(chain_end(current_) && chain_end(k)) && link_near(k)) {
        sequence_.push_back(k);
        continue;
      }
      leave_current();
      enter_not_near(k);
      sequence_.push_back(k);
    }
  }

  // An S-link from the current contour into k.
  bool link_near(int k) {
    LinkState next = state_;
    if (link_to_next(contour(current_), contour(k), step_, next) == 0) return false;
    state_ = next;
    give_lead(current_);
    current_ = k;
    last_near_ = true;
    return true;
  }

  // The current contour is left without a link: its lap closes at its
  // entry and a pending lead-in is given.
  void leave_current() {
    open_at_entry(current_);
    // The closed lap ends at its start: the tool leaves from there.
    state_.current_point = start_point(contour(current_));
    give_lead(current_);
  }

  // k is entered on its own at its straight point nearest the tool.
  void enter_not_near(int k) {
    const Point2 p = open_nearest(k, state_.current_point, true);
    current_ = k;
    entered_at(p);
    lead_pending_ = true;
    if (chain_end(k)) {
      add_lead_in(contour(k), d_, lead_kind_);
      lead_pending_ = false;
    }
    last_near_ = false;
  }

  // Takes the special contours from `first` on and the ordinary contour
  // after them; that contour gets an exit loop and a transition from the
  // last special. Returns the index of that ordinary contour, -1 when none.
  int take_special_group(int first, bool from_end) {
    int last = first;
    take(first);
    while (last + 1 < n_ && special(last + 1)) {
      ++last;
      if (!is_used(used_, last)) take(last);
    }
    const int partner = last + 1;
    if (!valid(partner)) return -1;
    if (!is_used(used_, partner)) take(partner);
    const Contour& s = contour(last);
    const Point2 from = from_end ? last_point(s.back()) : start_point(s);
    const Point2 opened = open_nearest(partner, from, false);
    add_exit_loop(contour(partner), d_);
    if (from_end)
      transition_end_to_start(contour(last), contour(partner), d_);
    else
      transition_start_to_start(contour(last), contour(partner), d_);
    state_.current_point = opened;
    special_status_ = contour(first).status();
    return partner;
  }

  // A special run reached from the current contour (the -3 answer): after
  // its partner the tool goes on to the contour two places on, or the first
  // one left, entered at its nearest straight point.
  bool special_run(int first, bool from_end) {
    int partner = take_special_group(first, from_end);
    while (partner >= 0) {
      int next = partner + 1;
      if (!valid(next) || is_used(used_, next)) next = first_unused(used_, n_);
      if (!valid(next)) return false;
      if (special(next)) {
        chain_flag_ = true;
        partner = take_special_group(next, from_end);
        continue;
      }
      const Point2 p = open_nearest(next, state_.current_point, true);
      take(next);
      current_ = next;
      entered_at(p);
      lead_pending_ = true;
      if (chain_end(next) && special_status_ == -1) {
        add_lead_in(contour(next), d_, lead_kind_);
        lead_pending_ = false;
      }
      last_near_ = false;
      return true;
    }
    return false;
  }

  // Step 4.2: a special contour follows the current one.
  bool special_after_current() {
    if (lead_pending_)
      give_lead(current_);
    else
      open_at_entry(current_);
    last_near_ = false;
    return special_run(current_ + 1, true);
  }

  // Step 5.
  void finish() {
    if (!valid(current_)) return;
    if (last_near_)
      open_at_entry(current_);
    else
      give_lead(current_, d_);  // the level's last lead-in has the lead size
  }

  // Contours the links left out are written on their own, with a lead-in.
  void take_leftovers() {
    for (int i = first_unused(used_, n_); i < n_; i = first_unused(used_, n_, i + 1)) {
      sys::warning(sys::format_text(" Warning: contour %d of the level at Z %.3f was not linked", i,
                                    static_cast<double>(level_.z())));
      open_nearest(i, state_.current_point, true);
      add_lead_in(contour(i), d_, lead_kind_);
      take(i);
    }
  }

  void take_leftovers_unlinked() {
    for (int i = first_unused(used_, n_); i < n_; i = first_unused(used_, n_, i + 1)) take(i);
  }

  // A geometry-3 level of a special contour and its partner.
  void few_special_pair(int s, float link_margin) {
    if (n_ < 2) return;
    const Point2 start = start_point(contour(0));
    take(1);
    Point2 n;
    int flag = 0;
    float distance = 0.0f;
    const int index = nearest_point_on_contour(contour(1), start, n, flag, distance);
    const float limit = s == -1 ? d_ + 2.0f * link_margin / 3.0f : 2.0f * d_;
    if (index >= 0 && distance <= limit) open_contour_at(contour(1), n.x, n.y, index);
    float size = d_;
    if (index >= 0 && distance < d_) size = distance;
    add_exit_loop(contour(1), size);
    if (s == -2)
      transition_start_to_start(contour(0), contour(1), size);
    else
      add_lead_in(contour(1), size, 0);
  }

  // Two ordinary contours of geometry type 1, joined by one S-link; a
  // single one is opened at its longest curve and machined once.
  void few_ordinary_pair() {
    open_contour_at_longest(contour(0));
    if (n_ < 2) return;
    entered_at(start_point(contour(0)));
    if (link_to_next(contour(0), contour(1), d_, state_) == 1) {
      const Point2 p = state_.current_point;
      open_contour_at(contour(1), p.x, p.y, state_.link_out_index);
    }
    take(1);
  }

  Niveau& level_;
  int n_;
  std::vector<int>& used_;
  std::vector<int>& sequence_;
  float d_;
  float step_;
  float tool_radius_;
  int current_ = 0;
  LinkState state_;
  int lead_kind_ = 0;
  bool lead_pending_ = true;
  bool first_lead_ = true;
  bool chain_flag_ = false;
  bool found_on_entry_ = false;
  bool last_near_ = false;
  int saved_ = -1;
  int special_status_ = 0;
};

void prepare(const Niveau& level, int& n, std::vector<int>& used, std::vector<int>& sequence) {
  n = std::min(n, level.count());
  if (static_cast<int>(used.size()) < n) used.resize(static_cast<std::size_t>(n), 0);
  sequence.clear();
}

}  // namespace

int choose_next_contour(const Niveau& level, int n, const std::vector<int>& used, Point2 point,
                        float d, int current, int& near, int& special_index) {
  n = std::min({n, level.count(), static_cast<int>(used.size())});
  auto distance = [&](int i) { return distance_to_contour_curves(*level.at(i), point.x, point.y); };
  near = 1;
  if (current + 1 < n && !is_used(used, current + 1) &&
      std::fabs(d - distance(current + 1)) <= 0.1f)
    return current + 1;

  // Only the first contour not yet used of each chain is measured.
  int best = -1;
  float best_distance = 99999.0f;
  float last = 0.0f;
  for (int i = first_unused(used, n); i < n;) {
    last = distance(i);
    if (last < best_distance) {
      if (std::fabs(d - last) <= 0.1f) return i;
      best = i;
      best_distance = last;
    }
    while (!is_chain_end(*level.at(i)) && i + 1 < n && !is_used(used, i + 1)) ++i;
    i = first_unused(used, n, i + 1);
    if (i < n && is_special(*level.at(i))) break;
  }
  if (best < 0) return -1;
  const bool current_ends_chain =
      current >= 0 && current < level.count() && is_chain_end(*level.at(current));
  if (!current_ends_chain) {
    near = (std::fabs(d - last) <= 0.1f || best == current + 1) ? 1 : 0;
    return best;
  }
  near = 0;
  if (is_special(*level.at(best))) {
    special_index = best;
    return kSpecialNext;
  }
  return best;
}

void link_contours(Niveau& level, int n, std::vector<int>& used, int& m,
                   std::vector<int>& link_sequence, const RunValues& values) {
  prepare(level, n, used, link_sequence);
  m = 0;
  if (n <= 0) return;
  Sequencer(level, n, used, link_sequence, values).run({values.drill_x, values.drill_y});
  m = static_cast<int>(link_sequence.size()) - 1;
}

void link_few_contours(Niveau& level, int n, std::vector<int>& used, int& m,
                       std::vector<int>& link_sequence, const RunValues& values) {
  prepare(level, n, used, link_sequence);
  m = 0;
  if (n <= 0) return;
  Sequencer(level, n, used, link_sequence, values).run_few(values.link_margin);
  m = static_cast<int>(link_sequence.size()) - 1;
}

}  // namespace zmt::ll
