// The tool heights of the projection kernel over its windowed path base
// (inibase.h): the set-up that hands over the tool's two values, a dump of
// the windowed copy, and the point and segment heights, as the library's
// heights over the zone's path base (partdata/toolz.h) but on entries
// already in CALCUL.
#pragma once

namespace zmt::drill {

// Fetches the unit factor and stores a (the corner value to which each query
// adds its allowance) and b (the flat radius). It loads no tool view: the
// kernel defines CALCUL itself.
void outinit2(const float& a, const float& b);

}  // namespace zmt::drill
