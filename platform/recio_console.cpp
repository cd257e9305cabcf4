// The stop, the pause, the command line and the layer's own runtime stop.
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/recio_detail.h"

namespace zmt::platform::rio {

void init_arguments(int argc, const char* const* argv) {
  auto& arguments = detail::state().arguments;
  arguments.assign(argv, argv + argc);
}

int arg_count() {
  auto& arguments = detail::state().arguments;
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

void arg_text(int n, FixedText& field) {
  auto& arguments = detail::state().arguments;
  if (n < 0 || static_cast<std::size_t>(n) >= arguments.size()) return;
  field = arguments[static_cast<std::size_t>(n)];
}

void stop() {
  close_all();
  std::fputs("Stop - Program terminated.\n", stdout);
  std::fflush(stdout);
  std::exit(stop_status);
}

void pause() {
  std::fputs("Pause - Please enter a blank line (to continue) or a DOS command.\n", stdout);
  std::fflush(stdout);
  // Only an operator at a terminal is asked: a run from a script goes on at
  // once, even when its standard input is a pipe left open.
  if (!stdin_is_terminal()) return;
  std::string line;
  if (detail::read_line(console, line, "pause") != Io::ok) return;
  if (trimmed_length(line) != 0) run_shell(line);
}

void runtime_stop(std::string_view operation, int unit, std::string_view reason) {
  std::string where = detail::describe_unit(unit);
  std::fflush(stdout);
  std::fprintf(stderr, "*** I/O error: %.*s %s: %.*s\n", static_cast<int>(operation.size()),
               operation.data(), where.c_str(), static_cast<int>(reason.size()), reason.data());
  close_all();
  std::exit(1);
}

}  // namespace zmt::platform::rio
