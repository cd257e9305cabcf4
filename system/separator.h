// Separator records of point lists: a point whose coordinate is a separator
// value ends a polyline or stands for no point. Writers put separator_value;
// readers take any value from separator_threshold on (in size, where the
// value may be negative) as a separator.
#pragma once

namespace zmt::sys {

inline constexpr float separator_value = 99999.0f;
inline constexpr float separator_threshold = 90000.0f;

}  // namespace zmt::sys
