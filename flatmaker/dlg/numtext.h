// Number text in the C rules whatever the process locale (a toolkit may switch
// it): the "%f" scans of text lines, the whole-text number of an edit box and
// the fixed and general edits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zmt::dlg {

// Reads up to `wanted` numbers from the start of a line as a C scan of
// "%f %f ..." does (white space before each, none needed between them);
// gives how many were read before the first that is not a number.
int scan_floats(std::string_view line, float* values, int wanted);

// The number that the whole text is, blanks around it allowed, as strtod
// reads it; none when any other character is left.
std::optional<double> parse_number(std::string_view text);

// "%*.*f": the value with `precision` decimals, right-justified in `width`.
std::string format_fixed(double value, int width, int precision);
// "%.*g" with `precision` significant digits.
std::string format_general(double value, int precision);

}  // namespace zmt::dlg
