// Lock files: the one exclusion between processes working on a zone. A lock
// is a small file created exclusively beside the file it guards; its content
// is the owner's process id in decimal (followed by a NUL in the current form).
#pragma once

#include <cstdint>
#include <string>

namespace zmt::sys {

// The content a process writes into the lock files it creates. Older builds
// of some programs write other forms; every form counts as held by another
// process for a reader whose own id it does not hold.
enum class LockForm { pid_and_nul, pid_only, empty };

// Results of a wait (lock_acquire, lock_wait_removal).
constexpr int lock_taken = 0;
constexpr int lock_taken_after_stale = 1;
constexpr int lock_failed = 2;
constexpr int lock_cancelled = 3;

// Told the seconds waited, at most once a second; non-zero cancels the wait.
// Called once more at the end of the wait with minus the result.
using LockCallback = int (*)(void* user, const std::string& name, int seconds);

// Delays of the protocol; tests shorten them.
struct LockTiming {
  int poll_ms = 200;                // pause between two tries
  int stale_ms = 10000;             // unchanged this long while waiting: stale
  int callback_interval_ms = 1000;  // callbacks at most this often
  int waitless_give_up_ms = 2000;   // older forms: neither created nor examined
};

// 0 or more: the lock is held by this process (created now or holding this
// process's id); -1 held by another process; -2 it cannot be created.
int lock_try(const std::string& name);
// The lock file's modification time (seconds) when it holds the process id.
std::int64_t lock_verify(const std::string& name, int pid);
// Waits for the lock; returns its time stamp (0 unless held); result 0 to 3.
std::int64_t lock_acquire(const std::string& name, int& result);
// Removes the lock when it is this process's; result 1 removed, 2 not.
void lock_release(const std::string& name, int& result);
// 1 while the lock is this process's and its time lies within 6 s of stamp.
int lock_valid(const std::string& name, std::int64_t stamp);
// Waits until the file disappears, removing it after timeout_seconds (a
// negative timeout means 10 s); result 0 gone, 1 removed, 2 not, 3 cancelled.
void lock_wait_removal(const std::string& name, int& result, int timeout_seconds);
void lock_set_wait_callback(LockCallback callback, void* user);
void lock_set_vanish_callback(LockCallback callback, void* user);
void lock_verbose(int flag);

// The form of the locks this process creates: its profile's, unless set here.
void lock_set_form(LockForm form);
LockForm lock_form();
void lock_set_timing(const LockTiming& timing);
// Back to the state at start (tests).
void lock_reset();

}  // namespace zmt::sys
