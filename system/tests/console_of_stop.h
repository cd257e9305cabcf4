// Runs a statement that must stop the run in a forked child whose console
// goes to a file; the child must end with status 1, as a stop does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/testkit.h"

namespace zmt::sys::test_support {

// What the statement printed before the stop; `out` is the console file.
template <typename Body>
std::string console_of_stop(const std::string& out, Body body) {
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(3);
        body();
        std::_Exit(4);  // the statement was expected to stop the run
      },
      testing::ExitedWithCode(1), "");
  return testkit::read_file(out);
}

}  // namespace zmt::sys::test_support
