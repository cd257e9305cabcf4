// secfilter: copies the sections of $TMP/bin.res to $TMP/diff.res, dropping
// every section whose two ends agree within the tolerance of $TMP/eps in z
// and in one plan coordinate (x when the header's second integer is 1, y
// when it is 0). With $TMP/dbug.dat present each dropped section is shown.
#pragma once

#include <cstdint>

#include "airtrim/section.h"

namespace zmt::util {

inline constexpr std::size_t max_filter_points = 10000;

// Whether a section from `first` to `last` is kept: its ends differ by more
// than eps in the compared plan coordinate or in z.
bool section_is_kept(const air::Point& first, const air::Point& last, std::int32_t h2, float eps);

// The whole run after the run-marker start; returns the exit status.
int run_secfilter();

}  // namespace zmt::util
