// Link sequencing of a level whose contours are in machining order: where
// the tool enters each contour, which consecutive contours an S-link joins,
// how special contours are taken, and the order in which they are written.
#pragma once

#include <vector>

#include "levellinker/niveau.h"
#include "levellinker/runvalues.h"
#include "levellinker/util.h"

namespace zmt::ll {

// Marks a contour as sequenced in the used table.
inline constexpr int kUsed = -1;
// choose_next_contour's answer when a special contour is to come next.
inline constexpr int kSpecialNext = -3;

// The contour to machine after `current`, measured from `point`: its index,
// -1 when none is left, kSpecialNext (index in special_index) when the
// current chain has ended and the nearest contour left is special. near is 1
// when the contour lies one step d from the point.
int choose_next_contour(const Niveau& level, int n, const std::vector<int>& used, Point2 point,
                        float d, int current, int& near, int& special_index);

// Sequences a level of three or more contours into link_sequence[0 .. m];
// used is the ordering table, reused as used marks. The lateral step of the
// run values is both the lead size and the step between contours; the
// drilling point (drill_x, drill_y) is where the first contour is entered.
void link_contours(Niveau& level, int n, std::vector<int>& used, int& m,
                   std::vector<int>& link_sequence, const RunValues& values);
// Sequences a level of one or two contours, the lateral step as lead size;
// the link margin widens the reach of a special contour's partner.
void link_few_contours(Niveau& level, int n, std::vector<int>& used, int& m,
                       std::vector<int>& link_sequence, const RunValues& values);

}  // namespace zmt::ll
