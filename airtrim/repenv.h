// Choice of an axis system by name for airtrim: the keywords "CAD", "CAO" and
// "MACHINE" name the system's own axis systems, any other name is resolved by
// the file search into the path of an axis-system file.
#pragma once

#include <cstddef>
#include <string_view>

namespace zmt::air {

// Longest name, trailing blanks and control characters removed, that the
// by-reference entries accept; a longer one gets expand_no_room (-42).
inline constexpr std::size_t axis_name_limit = 131;
// The slot stored back when a free slot is asked for and systems 4 to 8 are
// all in use.
inline constexpr int no_free_axis_slot = 9;

// Defines axis system `slot` (1 to 8) from the name; 0, the error of the file
// search, or the error of the definition. Keywords compare case-sensitively.
int axis_system_by_name(int slot, std::string_view name);
// The same, the system scaled by `scale`.
int axis_system_by_name_scaled(int slot, double scale, std::string_view name);

// By-reference entries for the numeric layers. Slot 1 is never redefined and
// the status is then left as it was; slot 0 takes the first free system of
// 4 to 8, stored back into slot (status -1 and slot 9 when none is free). The
// name loses its trailing blanks and control characters.
void repenv_select(int& slot, std::string_view name, int& status);
void repenv_select_scaled(int& slot, const float& scale, std::string_view name, int& status);

}  // namespace zmt::air
