// The command line of a console program against the arguments it takes:
// -h or --help asks for the usage, any argument that the program does not
// take refuses the run. Both end the program before it reads or writes the
// zone or makes the run marker.
#pragma once

#include <string_view>

namespace zmt::sys {

enum class CommandLine { run, help, refused };

// help when an argument is -h or --help; else run when the program takes
// the arguments (`accepted`), refused when it does not.
CommandLine check_command_line(int argc, const char* const* argv, bool accepted);

// Prints the usage, on standard output for help, on standard error for a
// refused command line; returns the exit status: 0 for help, 2 for refused.
int show_usage(CommandLine line, std::string_view usage);

}  // namespace zmt::sys
