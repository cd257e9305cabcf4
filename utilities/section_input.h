// Input of the section utilities (freeends, secfilter): every failure to read
// an input ends the run with numbered error 100 naming the file, its
// variables expanded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "airtrim/section.h"

namespace zmt::util {

inline constexpr int section_run_error = 100;

// The name with its variables expanded, as the messages show it.
std::string expanded_name(std::string_view name);
// Ends the run with the message "<what> <expanded name>".
[[noreturn]] void fail_on_file(std::string_view what, std::string_view name);

// Opens a section file to read on the unit; a file that is missing or
// cannot be read ends the run.
void open_section_input(int unit, std::string_view name);
// The header record of the open section file; a damaged one ends the run.
void read_section_input_header(int unit, std::string_view name, std::int32_t& h1, std::int32_t& h2);
// The one real of a text file in free format, read on the unit, which is
// closed again; a missing file or one without a number ends the run.
float read_number_file(int unit, std::string_view name);

// The next section of the open section file. A section above the capacity
// or a damaged file ends the run, after discard_outputs has removed what the
// run wrote so far.
air::SectionResult read_checked_section(int unit, std::string_view name, air::PointArray& points,
                                        int& end_flag, std::size_t capacity,
                                        const std::function<void()>& discard_outputs);

}  // namespace zmt::util
