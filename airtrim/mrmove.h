// Moving a file to another name: `mrmove` on names as given, and the section
// library's file move, which first expands both names by the file search.
#pragma once

#include <string_view>

namespace zmt::air {

// Moves the source file to the target name, replacing a target file that
// exists; both names are cut after their last non-blank character. False when
// the file could not be moved: the target is then left as it was.
bool mrmove(std::string_view source, std::string_view target);

// Expands both names by the file search and moves the first file to the
// second. 0; the search's error for the source, or for the target when it is
// anything but "not found" (-21); -1 when the move fails.
int move_file(std::string_view source, std::string_view target);

}  // namespace zmt::air
