// Linked into every test executable. The programs' stops end the process
// with status 0, which the test runner would read as a passed test; an exit
// of the test process while a test is running becomes status 1 instead.
// Forked children (death tests, multi-process tests) have another process id
// and exit as they please.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {

pid_t running_test_pid = 0;

void exit_during_test() {
  if (running_test_pid == 0 || running_test_pid != ::getpid()) return;
  std::fputs("the process exited inside a running test\n", stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

class ExitGuard : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { running_test_pid = ::getpid(); }
  void OnTestEnd(const testing::TestInfo&) override { running_test_pid = 0; }
};

const bool installed = [] {
  std::atexit(exit_during_test);
  testing::UnitTest::GetInstance()->listeners().Append(new ExitGuard);
  return true;
}();

}  // namespace
