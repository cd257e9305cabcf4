/*
 * Sends each message through a function pointer held in one shared state, which starts with the
 * default routines. Those read the quiet and verbose flags of the same state at every call, so a
 * mode change takes effect with the next message.
 */
#include "system/hooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zmt::sys {
namespace {

struct HookState {
  MessageRoutine warning = default_warning;
  MessageRoutine fatal = default_fatal;
  MessageRoutine information = default_information;
  bool quiet = false;
  bool verbose = false;
};

HookState& hook_state() {
  static HookState state;  // trivially destructible: usable until the very end
  return state;
}

void print_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

bool set_quiet(bool flag) {
  // The previous state is returned so that a caller can restore it afterwards.
  const bool previous = hook_state().quiet;
  hook_state().quiet = flag;
  return previous;
}

bool set_verbose(bool flag) {
  const bool previous = hook_state().verbose;
  hook_state().verbose = flag;
  return previous;
}

void default_warning(std::string_view text) {
  // Verbose is tested first and so wins over quiet: with both set, the warning still appears, on
  // standard output.
  if (hook_state().verbose) {
    print_line(stdout, text);
  } else if (!hook_state().quiet) {
    print_line(stderr, text);
  }
}

void default_fatal(std::string_view text) {
  // Quiet mode has no say here.
  print_line(hook_state().verbose ? stdout : stderr, text);
  std::exit(-1);
}

void default_information(std::string_view text) {
  if (hook_state().verbose) print_line(stdout, text);
}

void warning(std::string_view text) { hook_state().warning(text); }

void fatal(std::string_view text) {
  hook_state().fatal(text);
  std::exit(-1);  // a fatal routine never returns to the library
}

void information(std::string_view text) { hook_state().information(text); }

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The measuring call uses up its argument list, so it gets a copy and args stays fresh for the
  // real write. An empty result or a format error leaves the text empty.
  std::va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (needed > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<std::size_t>(needed));
  }
  va_end(args);
  return text;
}

void reset_hooks() { hook_state() = HookState{}; }

}  // namespace zmt::sys
