// Contour linking geometry: opening contours at entry points, S-shaped links
// from one contour to the next with the lap that carries the tool round to
// the link, and the lead-in, exit and transition curves.
#pragma once

#include <array>

#include "levellinker/niveau.h"
#include "levellinker/util.h"

namespace zmt::ll {

// L0, L1 on the contour being left (L1 the link-out point), L2, L3 on the
// contour being entered (L2 the link-in point).
using LinkPoints = std::array<Point2, 4>;

// Point searches.
// Nearest projection onto the lines of the chords, skipping curves where it
// falls beyond the end; `nearest` and `flag` (-1 before the start, 0 inside)
// are left as they were when every projection falls beyond.
int nearest_projection(const Contour& contour, Point2 point, Point2& nearest, int& flag);
// Nearest point on the curves (chords, cubics flattened within 0.1); -1 when
// none qualifies.
int nearest_point_on_contour(const Contour& contour, Point2 point, Point2& nearest, int& flag);
int nearest_point_on_contour(const Contour& contour, Point2 point, Point2& nearest, int& flag,
                             float& distance);
// Index of the curve whose chord holds the nearest projection strictly
// inside it, -1 when none does.
int nearest_chord_inside(const Contour& contour, Point2 point, Point2& nearest);
// Share of the flattened curve's length before the point (0 for a curve of
// no length, 1 when the point lies beyond every segment).
float arc_fraction(const Courbe& curve, float x, float y);
// The point at arc length d after (x, y) along the curve (held at its end)
// and the unit direction of the segment there.
void point_along_from(const Courbe& curve, float d, float x, float y, Point2& point,
                      Point2& direction);
// The point near arc length d from the curve's start (see the unit's notes)
// and the unit direction to the end of its segment.
void point_along_start(const Courbe& curve, float d, Point2& point, Point2& direction);
// Advances index cyclically to the next curve whose chord is longer than d;
// false (index unchanged) when none is within count steps.
bool skip_short_curves(const Contour& contour, float d, int& index);

// Contour opening.
void open_contour_at(Contour& contour, float x, float y, int index);
void open_contour_between(Contour& contour, float x1, float y1, float x2, float y2, int index,
                          int back);
void open_contour_at_longest(Contour& contour);

// Link construction.
// Sets L0 and L1 on `contour` d of arc length back from its point nearest to
// L2; the index of L1's curve, -1 when none (or the contour is too short).
int link_out_point(const Contour& contour, LinkPoints& link, float d);

// Entry data carried from one S-link to the next.
struct LinkState {
  Point2 current_point;     // where the tool is on the current contour
  int link_out_index = 0;   // curve of the current contour to leave from
  Point2 entry_point;       // where the current contour was entered
  int entry_index = 0;      // its curve
  int entered_by_link = 0;  // 1 when the previous S-link entered it
};

// Builds the S-link from `current` (closed) to `next`: opens and laps the
// current contour and appends the link curve; when the lap past the entry up
// to the link-out point would be longer than a quarter of the contour and two
// tool diameters, the contour is only opened at its entry and no link curve
// is appended (the writer links to next by an ordinary link move). 1 with the
// state set for next, 0 when no link could be made (the state then points at
// the start of next).
int link_to_next(Contour& current, const Contour& next, float d, LinkState& state);

// Lead-in, exit and transition curves (x is their size).
void add_curved_lead_in(Contour& contour, float x);
void add_straight_lead_in(Contour& contour, float x);
// Kind 0 curved, any other straight.
void add_lead_in(Contour& contour, float x, int kind);
void add_exit_loop(Contour& contour, float x);
void transition_start_to_start(const Contour& a, Contour& b, float x);
void transition_end_to_start(const Contour& a, Contour& b, float x);
void transition_parallel(const Contour& a, Contour& b, float x);

}  // namespace zmt::ll
