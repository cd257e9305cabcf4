/*
 * Wraps process services of the platform and keeps one process-wide registry of exit handlers. The
 * first registration hooks run_exit_handlers into the process exit. A direct call before that runs
 * the handlers early and leaves the exit nothing to do, unless others were registered since.
 */
#include "platform/console.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <map>

namespace zmt::platform {
namespace {

struct ExitRegistry {
  std::multimap<int, std::function<void()>> handlers;
  bool installed = false;
  bool ran = false;
};

ExitRegistry& exit_registry() {
  static ExitRegistry* registry = new ExitRegistry;  // alive during exit
  return *registry;
}

void run_at_exit() { run_exit_handlers(); }

}  // namespace

int process_id() { return static_cast<int>(::getpid()); }

void sleep_ms(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec request{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in request, so the loop sleeps only the rest.
  while (::nanosleep(&request, &request) != 0) {
  }
}

LocalTime local_time() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void register_exit_handler(ExitStage stage, std::function<void()> handler) {
  ExitRegistry& registry = exit_registry();
  if (!registry.installed) {
    std::atexit(run_at_exit);
    registry.installed = true;
  }
  // A handler registered after a run makes the registry due again.
  registry.ran = false;
  registry.handlers.emplace(static_cast<int>(stage), std::move(handler));
}

void run_exit_handlers() {
  ExitRegistry& registry = exit_registry();
  if (registry.ran) return;
  registry.ran = true;
  // Moved out first, so that a handler may register another without changing the map being walked.
  // Equal stages run in order of registration.
  auto handlers = std::move(registry.handlers);
  registry.handlers.clear();
  for (auto& [stage, handler] : handlers) handler();
}

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

int run_shell(const std::string& command_line) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zmt::platform
