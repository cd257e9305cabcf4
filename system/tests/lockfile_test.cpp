// Lock files between processes: creation, waiting, stale locks, validity,
// release by the holder only, the older lock forms.
#include "system/lockfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/child.h"
#include "platform/console.h"
#include "platform/filestat.h"
#include "platform/fs.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using testkit::ScratchDir;

std::string own_pid() { return std::to_string(platform::process_id()); }

long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now() - since).count();
}

// Short delays keep the default run fast; the protocol is the same.
LockTiming fast_timing() {
  LockTiming timing;
  timing.poll_ms = 20;
  timing.stale_ms = 400;
  timing.callback_interval_ms = 100;
  timing.waitless_give_up_ms = 200;
  return timing;
}

std::int64_t mtime_seconds(const std::string& path) {
  return *platform::modification_time(path) / 1000000000LL;
}

// Makes a file that looks an hour old.
void write_aged(const std::string& path, const std::string& content) {
  testkit::write_file(path, content);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  platform::set_modification_time(
      path, std::chrono::duration_cast<std::chrono::seconds>(now).count() - 3600);
}

TEST(LockAcquire, CreatesLockHoldingPidAndNul) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  int result = -1;
  std::int64_t stamp = lock_acquire(name, result);
  EXPECT_EQ(result, lock_taken);
  EXPECT_EQ(testkit::read_file(name), own_pid() + std::string(1, '\0'));
  EXPECT_EQ(stamp, mtime_seconds(name));
  EXPECT_EQ(lock_verify(name, platform::process_id()), stamp);
  EXPECT_EQ(lock_verify(name, platform::process_id() + 1), 0);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lock_acquire(name, result), stamp);  // already ours
  EXPECT_EQ(result, lock_taken);
  EXPECT_LT(elapsed_ms(start), 150);
}

// Locks left behind in every form are taken after the stale delay of the
// wait (the file's age does not count) and then hold this process's id.
TEST(LockAcquire, LeftoverLocksOfEveryFormAreTakenWhenStale) {
  const std::vector<std::string> leftovers = {std::string("99999\0", 6), "4242", ""};
  for (const std::string& content : leftovers) {
    ScratchDir dir;
    std::string name = dir / "outil3.lck";
    write_aged(name, content);
    lock_set_timing(fast_timing());
    EXPECT_EQ(lock_try(name), -1) << content.size();
    auto start = std::chrono::steady_clock::now();
    int result = -1;
    std::int64_t stamp = lock_acquire(name, result);
    EXPECT_EQ(result, lock_taken_after_stale);
    EXPECT_GE(elapsed_ms(start), fast_timing().stale_ms);
    EXPECT_NE(stamp, 0);
    EXPECT_EQ(testkit::read_file(name), own_pid() + std::string(1, '\0'));
  }
}

// Whatever does not look like a lock is never removed by the stale rule.
TEST(LockAcquire, NeverRemovesWhatIsNotALock) {
  struct Case {
    const char* what;
    void (*make)(const std::string& name, const std::string& dir);
  };
  const Case cases[] = {
      {"directory", [](const std::string& n, const std::string&) { testkit::make_dirs(n); }},
      {"large file",
       [](const std::string& n, const std::string&) { write_aged(n, std::string(100, '7')); }},
      {"text", [](const std::string& n, const std::string&) { write_aged(n, "notes"); }},
      {"link",
       [](const std::string& n, const std::string& d) {
         write_aged(d + "/target", "123");
         std::filesystem::create_symlink(d + "/target", n);
       }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string name = dir / "zone.lck";
    c.make(name, dir.path());
    lock_set_timing(fast_timing());
    int result = -1;
    EXPECT_EQ(lock_acquire(name, result), 0) << c.what;
    EXPECT_EQ(result, lock_failed) << c.what;
    EXPECT_TRUE(platform::path_exists(name)) << c.what;
  }
}

TEST(LockAcquire, MissingDirectoryFailsAtOnce) {
  ScratchDir dir;
  auto start = std::chrono::steady_clock::now();
  int result = -1;
  EXPECT_EQ(lock_acquire(dir / "absent/zone.lck", result), 0);
  EXPECT_EQ(result, lock_failed);
  EXPECT_LT(elapsed_ms(start), 150);
  EXPECT_EQ(lock_try(dir / "absent/zone.lck"), -2);
}

struct CallbackLog {
  std::vector<int> seconds;
  int answer = 0;
};

int log_callback(void* user, const std::string&, int seconds) {
  auto* log = static_cast<CallbackLog*>(user);
  log->seconds.push_back(seconds);
  return seconds < 0 ? 0 : log->answer;
}

TEST(LockAcquire, CallbackCancelsAndIsToldTheResult) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  testkit::write_file(name, "1");
  lock_set_timing(fast_timing());
  CallbackLog log;
  log.answer = 1;
  lock_set_wait_callback(log_callback, &log);
  auto start = std::chrono::steady_clock::now();
  int result = -1;
  EXPECT_EQ(lock_acquire(name, result), 0);
  EXPECT_EQ(result, lock_cancelled);
  EXPECT_LT(elapsed_ms(start), fast_timing().stale_ms);
  ASSERT_EQ(log.seconds.size(), 2u);
  EXPECT_GE(log.seconds[0], 0);
  EXPECT_EQ(log.seconds[1], -lock_cancelled);
  EXPECT_EQ(testkit::read_file(name), "1");
}

// The try made after a cancelled wait may still take the lock: the result
// then says that it is held, so that the holder releases it.
TEST(LockAcquire, LockTakenAfterTheCancelIsReportedHeld) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  testkit::write_file(name, "1");
  lock_set_timing(fast_timing());
  int calls = 0;
  lock_set_wait_callback(
      [](void* user, const std::string& lock, int) {
        if ((*static_cast<int*>(user))++ > 0) return 0;  // the call at the end
        platform::remove_file(lock);                     // the other holder leaves just then
        return 1;
      },
      &calls);
  int result = -1;
  std::int64_t stamp = lock_acquire(name, result);
  EXPECT_EQ(result, lock_taken);
  ASSERT_TRUE(platform::path_exists(name));
  EXPECT_EQ(stamp, mtime_seconds(name));
  EXPECT_EQ(testkit::read_file(name), own_pid() + std::string(1, '\0'));
  EXPECT_EQ(calls, 2);
}

TEST(LockValid, FollowsStampOwnerAndExistence) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  int result = -1;
  std::int64_t stamp = lock_acquire(name, result);
  EXPECT_EQ(lock_valid(name, stamp), 1);
  EXPECT_EQ(lock_valid(name, 0), 0);
  platform::set_modification_time(name, stamp + 5);
  EXPECT_EQ(lock_valid(name, stamp), 1);
  platform::set_modification_time(name, stamp + 6);  // re-created later
  EXPECT_EQ(lock_valid(name, stamp), 0);
  testkit::write_file(name, "1");  // taken by another process meanwhile
  platform::set_modification_time(name, stamp);
  EXPECT_EQ(lock_valid(name, stamp), 0);
  platform::remove_file(name);
  EXPECT_EQ(lock_valid(name, stamp), 0);
}

TEST(LockRelease, RemovesOnlyThisProcessLock) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  int result = 0;
  lock_release(name, result);
  EXPECT_EQ(result, 2);  // already gone

  testkit::write_file(name, std::string("1\0", 2));
  lock_release(name, result);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(platform::path_exists(name));
  platform::remove_file(name);

  lock_acquire(name, result);
  lock_release(name, result);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(platform::path_exists(name));
}

// A lock named in a directory that does not exist never reaches a file of
// the same name in the current directory.
TEST(LockRelease, NoFallbackToCurrentDirectory) {
  ScratchDir dir;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  int result = -1;
  std::int64_t stamp = lock_acquire(dir / "zone.lck", result);
  ASSERT_EQ(result, lock_taken);
  lock_release(dir / "absent/zone.lck", result);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(lock_valid(dir / "absent/zone.lck", stamp), 0);
  EXPECT_TRUE(platform::path_exists(dir / "zone.lck"));
  std::filesystem::current_path(previous);
}

TEST(LockWaitRemoval, RemovesAStaleLockAfterTheTimeout) {
  ScratchDir dir;
  std::string name = dir / "x.lck";
  testkit::write_file(name, "77");
  lock_set_timing(fast_timing());
  int result = -1;
  lock_wait_removal(name, result, 0);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(platform::path_exists(name));
  testkit::write_file(name, "a text that is not a lock");
  lock_wait_removal(name, result, 0);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(platform::path_exists(name));
}

// A child holds the lock for a while; the parent gets it once released. The
// child says it is releasing just before it does, so the parent's turn is
// told by that and not by a time, which a loaded machine stretches.
TEST(LockProcesses, WaiterGetsTheLockWhenReleased) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  std::string ready = dir / "ready";
  std::string releasing = dir / "releasing";
  int child = platform::fork_child([&] {
    int r = -1;
    lock_acquire(name, r);
    testkit::write_file(ready, "");
    platform::sleep_ms(400);
    testkit::write_file(releasing, "");
    lock_release(name, r);
    return r == 1 ? 0 : 1;
  });
  while (!platform::path_exists(ready)) platform::sleep_ms(5);
  LockTiming timing = fast_timing();
  timing.stale_ms = 60000;  // the child's lock is never taken as stale here
  lock_set_timing(timing);
  int result = -1;
  lock_acquire(name, result);
  EXPECT_EQ(result, lock_taken);
  EXPECT_TRUE(platform::path_exists(releasing));
  EXPECT_EQ(platform::wait_child(child), 0);
  EXPECT_EQ(testkit::read_file(name), own_pid() + std::string(1, '\0'));
}

// Four processes add one to a counter file under the lock, many times: any
// lapse of the exclusion loses an increment.
TEST(LockProcesses, FourProcessesCountExactly) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  std::string counter = dir / "counter";
  testkit::write_file(counter, "0");
  const int rounds = 40;
  std::vector<int> children;
  for (int i = 0; i < 4; ++i) {
    LockForm form = i == 2 ? LockForm::pid_only : LockForm::pid_and_nul;
    children.push_back(platform::fork_child([&, form] {
      lock_set_form(form);
      lock_set_timing(LockTiming{5, 10000, 1000, 2000});
      for (int k = 0; k < rounds; ++k) {
        int r = -1;
        lock_acquire(name, r);
        if (r != lock_taken) return 1;
        int value = std::atoi(testkit::read_file(counter).c_str());
        testkit::write_file(counter, std::to_string(value + 1));
        lock_release(name, r);
        if (r != 1) return 2;
      }
      return 0;
    }));
  }
  for (int child : children) EXPECT_EQ(platform::wait_child(child), 0);
  EXPECT_EQ(testkit::read_file(counter), std::to_string(4 * rounds));
  EXPECT_FALSE(platform::path_exists(name));
}

// The older forms (id without NUL, empty file) exclude the current one and
// are excluded by it.
TEST(LockProcesses, OlderFormsInteroperate) {
  for (LockForm form : {LockForm::pid_only, LockForm::empty}) {
    ScratchDir dir;
    std::string name = dir / "zone.lck";
    std::string ready = dir / "ready";
    int child = platform::fork_child([&] {
      lock_set_form(form);
      int r = -1;
      lock_acquire(name, r);
      std::string content = testkit::read_file(name);
      testkit::write_file(ready, "");
      platform::sleep_ms(300);
      lock_release(name, r);
      std::string expected = form == LockForm::empty ? "" : std::to_string(platform::process_id());
      return r == 1 && content == expected ? 0 : 1;
    });
    while (!platform::path_exists(ready)) platform::sleep_ms(5);
    EXPECT_EQ(lock_try(name), -1);
    int result = -1;
    lock_acquire(name, result);
    EXPECT_EQ(result, lock_taken);
    EXPECT_EQ(platform::wait_child(child), 0);
  }
}

// A holder killed without releasing leaves its lock, which a waiter takes
// once it has not changed for the stale delay.
TEST(LockProcesses, LockOfKilledProcessIsTakenWhenStale) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  int child = platform::fork_child([&] {
    int r = -1;
    lock_acquire(name, r);
    for (;;) platform::sleep_ms(1000);
    return 0;
  });
  while (testkit::read_file(name).empty()) platform::sleep_ms(5);
  platform::kill_child(child);
  EXPECT_EQ(platform::wait_child(child), -1);
  lock_set_timing(fast_timing());
  int result = -1;
  lock_acquire(name, result);
  EXPECT_EQ(result, lock_taken_after_stale);
  EXPECT_EQ(testkit::read_file(name), own_pid() + std::string(1, '\0'));
}

// A lock that keeps being re-created is not stale: the delay counts from its
// last change.
TEST(LockProcesses, ReCreationRestartsTheStaleDelay) {
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  testkit::write_file(name, "1");
  std::int64_t base = mtime_seconds(name);
  const int changes = 5, every_ms = 200;
  int child = platform::fork_child([&] {
    for (int k = 1; k <= changes; ++k) {
      platform::sleep_ms(every_ms);
      platform::set_modification_time(name, base + k);
    }
    return 0;
  });
  lock_set_timing(fast_timing());
  auto start = std::chrono::steady_clock::now();
  int result = -1;
  lock_acquire(name, result);
  EXPECT_EQ(result, lock_taken_after_stale);
  EXPECT_GE(elapsed_ms(start), changes * every_ms + fast_timing().stale_ms - 50);
  EXPECT_EQ(platform::wait_child(child), 0);
}

// The real delays, run apart: ZMT_SLOW_TESTS=1.
TEST(SlowLock, KilledHolderTakenAfterTenSeconds) {
  if (!std::getenv("ZMT_SLOW_TESTS")) GTEST_SKIP() << "set ZMT_SLOW_TESTS=1";
  ScratchDir dir;
  std::string name = dir / "zone.lck";
  write_aged(name, std::string("99999\0", 6));
  auto start = std::chrono::steady_clock::now();
  int result = -1;
  lock_acquire(name, result);
  EXPECT_EQ(result, lock_taken_after_stale);
  EXPECT_GE(elapsed_ms(start), 10000);
  EXPECT_LT(elapsed_ms(start), 11500);
}

}  // namespace
}  // namespace zmt::sys
