/*
 * Sorts a command line into help, run or refused, then prints the usage on the stream that fits
 * and returns the matching exit status.
 */
#include "system/usage.h"

#include <cstdio>
#include <string_view>

namespace zmt::sys {

namespace {

constexpr int usage_refused_status = 2;

}  // namespace

CommandLine check_command_line(int argc, const char* const* argv, bool accepted) {
  // Index 0 is the program name; a help argument wins even when accepted is false.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") return CommandLine::help;
  }
  return accepted ? CommandLine::run : CommandLine::refused;
}

int show_usage(CommandLine line, std::string_view usage) {
  std::FILE* out = line == CommandLine::help ? stdout : stderr;
  std::fwrite(usage.data(), 1, usage.size(), out);
  std::fflush(out);
  return line == CommandLine::help ? 0 : usage_refused_status;
}

}  // namespace zmt::sys
