// Makes a stop of the run inside a test visible. The numeric layers end the
// process with status 0, which would read as a passing test; while armed, an
// exit turns into status 1 with a line on standard error.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zmt::sys::testing_support {

inline bool& stop_guard_armed() {
  static bool armed = false;
  return armed;
}

inline void exit_while_armed() {
  if (!stop_guard_armed()) return;
  std::fputs("the run stopped inside a test\n", stderr);
  std::_Exit(1);
}

// In SetUp.
inline void arm_stop_guard() {
  static bool registered = (std::atexit(exit_while_armed), true);
  (void)registered;
  stop_guard_armed() = true;
}

// In TearDown, and first thing in a child that is expected to stop.
inline void disarm_stop_guard() { stop_guard_armed() = false; }

}  // namespace zmt::sys::testing_support
