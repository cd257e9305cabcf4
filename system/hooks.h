// The three message hooks of the library (warning, fatal, information) and
// the quiet and verbose modes that the default routines obey.
#pragma once

#include <string>
#include <string_view>

namespace zmt::sys {

using MessageRoutine = void (*)(std::string_view text);

// Sets quiet mode (warnings suppressed); returns the previous state.
bool set_quiet(bool flag);
// Sets verbose mode (all messages on standard output, information shown);
// returns the previous state.
bool set_verbose(bool flag);

void default_warning(std::string_view text);
// Prints the text and ends the process with exit status -1.
[[noreturn]] void default_fatal(std::string_view text);
void default_information(std::string_view text);

// The library's way to report: through the hook routines in force.
void warning(std::string_view text);
[[noreturn]] void fatal(std::string_view text);
void information(std::string_view text);

// printf-style text (C formats of the library's messages).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Modes back to their start state (tests).
void reset_hooks();

}  // namespace zmt::sys
