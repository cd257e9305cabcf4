// freeends: writes the ends of sections that lie on no contour.
//
// The contours come from $TMP/bin.res; the sections of $TMP/diff1.res and
// then of $TMP/diff2.res are tested end by end against every contour segment
// in plan, with the squared tolerance of $TMP/distance.tmp. First points on
// no contour go to $TMP/bordx1 ($TMP/bordy1 in the second pass), last points
// to $TMP/bordx2 ($TMP/bordy2).
#pragma once

#include <string>
#include <vector>

#include "airtrim/section.h"

namespace zmt::util {

// Contour points held in one array with the table of contour ends:
// ends[0] = 0, ends[k] = number of the last point of contour k.
struct Contours {
  air::PointArray points;
  std::vector<int> ends{0};
  int count() const { return static_cast<int>(ends.size()) - 1; }
};

inline constexpr std::size_t max_section_points = 100000;
inline constexpr int max_contours = 1000;

// Squared plan distance of P to the segment AB; 999 when P lies outside the
// plan box of A and B widened by 1.0. A segment shorter than 0.1 is measured
// to B.
float segment_distance2(const air::Point& a, const air::Point& b, const air::Point& p);
float point_distance2(const air::Point& p, const air::Point& q);

// Each flag becomes 1 when its point lies within the squared tolerance
// (strictly) of a segment of some contour.
void ends_near_contours(const air::Point& first, const air::Point& last, const Contours& contours,
                        float tolerance, int& first_flag, int& last_flag);

// Reads the contours of $TMP/bin.res; stops the run on a capacity error or a
// file that cannot be read.
void lecture(Contours& contours);
// One pass: the sections of `input` against the contours.
void check_section_ends(const Contours& contours, const std::string& input,
                        const std::string& first_output, const std::string& last_output);

// The whole run after the run-marker start; returns the exit status.
int run_freeends();

}  // namespace zmt::util
