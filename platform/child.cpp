/*
 * Runs a function in a forked child, which leaves through _exit with the low eight bits of the
 * result for wait_child.
 */
#include "platform/child.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace zmt::platform {

int fork_child(const std::function<int()>& body) {
  std::fflush(nullptr);  // no buffered output is written twice
  pid_t child = ::fork();
  if (child != 0) return static_cast<int>(child);
  int status = body();
  std::fflush(nullptr);
  ::_exit(status & 0xff);
}

int wait_child(int child) {
  int status = 0;
  while (::waitpid(static_cast<pid_t>(child), &status, 0) < 0) {
    // A caught signal only interrupts the wait; other errors, such as an unknown child, give -1.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void kill_child(int child) { ::kill(static_cast<pid_t>(child), SIGKILL); }

}  // namespace zmt::platform
