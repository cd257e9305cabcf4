#include "system/lockfile.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/console.h"
#include "platform/filestat.h"
#include "platform/fs.h"
#include "system/profile.h"

namespace zmt::sys {
namespace {

constexpr int valid_seconds = 6;        // a lock re-created later is no longer ours
constexpr std::size_t owner_read = 19;  // bytes read to find the owner of a lock
constexpr std::size_t verify_read = 256;
constexpr std::int64_t largest_lock = 20;  // a stale lock is removed only when this small

struct LockState {
  std::optional<LockForm> form;  // set by tests; else the profile's
  LockTiming timing;
  LockCallback wait_callback = nullptr;
  void* wait_user = nullptr;
  LockCallback vanish_callback = nullptr;
  void* vanish_user = nullptr;
  bool verbose = false;
};

LockState& lock_state() {
  static LockState state;
  return state;
}

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Modification time in nanoseconds: the stale rule watches it for any change.
std::optional<std::int64_t> mtime_ns(const std::string& name) {
  return platform::modification_time(name);
}

std::int64_t seconds_of(std::int64_t ns) { return ns / 1000000000LL; }

std::string lock_content(LockForm form) {
  std::string pid = std::to_string(static_cast<unsigned long>(platform::process_id()));
  switch (form) {
    case LockForm::pid_and_nul: return pid + std::string(1, '\0');
    case LockForm::pid_only: return pid;
    case LockForm::empty: return {};
  }
  return {};
}

// The leading decimal number of a lock's content (0 when there is none).
unsigned long leading_number(const std::string& content) {
  unsigned long value = 0;
  for (char c : content) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}

bool holds_pid(const std::string& name, int pid, std::size_t bytes) {
  auto content = platform::read_file_head(name, bytes);
  return content && leading_number(*content) == static_cast<unsigned long>(pid);
}

// This process's lock: its id in the file, or an empty file where this
// process's form writes no id.
bool is_own_lock(const std::string& name) {
  if (lock_form() == LockForm::empty) {
    auto size = platform::file_size(name);
    return platform::is_plain_file(name) && size && *size == 0;
  }
  return holds_pid(name, platform::process_id(), owner_read);
}

// Only a small regular file of digits (with at most one NUL) is a lock that
// may be removed as stale; anything else at the lock's name is left alone.
bool looks_like_lock(const std::string& name) {
  auto size = platform::file_size(name);
  if (!platform::is_plain_file(name) || !size || *size > largest_lock) return false;
  auto content = platform::read_file_head(name, largest_lock + 1);
  if (!content) return false;
  int nuls = 0;
  for (char c : *content) {
    if (c == '\0') {
      ++nuls;
    } else if (c < '0' || c > '9' || nuls > 0) {
      return false;
    }
  }
  return nuls <= 1;
}

// Removes a stale lock, re-checking just before that it is the same file.
bool remove_stale(const std::string& name, std::int64_t seen_ns) {
  if (!looks_like_lock(name) || mtime_ns(name) != seen_ns) return false;
  return platform::remove_file(name);
}

template <typename... Args>
void trace(const char* format, Args... args) {
  if (lock_state().verbose) std::printf(format, args...);
}

// Rate-limits a wait's callback: the first call only starts its clock.
class CallbackClock {
 public:
  bool due(std::int64_t now) {
    if (!started_) {
      started_ = true;
      last_ = now;
      return false;
    }
    if (now - last_ < lock_state().timing.callback_interval_ms) return false;
    last_ = now;
    return true;
  }

 private:
  bool started_ = false;
  std::int64_t last_ = 0;
};

// Waits for one lock; keeps the clocks of the stale rule.
class LockWait {
 public:
  explicit LockWait(const std::string& name) : name_(name) {
    seen_ns_ = mtime_ns(name_).value_or(0);
    t0_ = t1_ = now_ms();
  }

  std::int64_t run(int& result) {
    result = lock_taken;
    bool held = false;
    while (!held) {
      int tried = lock_try(name_);
      if (tried >= 0) {
        held = confirm();
        if (!held && ended_) break;
        continue;
      }
      if (ended_) break;
      if (tried == -2 && !older_form_retry()) {
        result_ = lock_failed;
        break;
      }
      if (tried == -1) watch_stale();
      if (!ended_) ask_callback();
      if (!ended_) platform::sleep_ms(lock_state().timing.poll_ms);
    }
    // A lock taken by the try after the end is held: the result says so.
    if (held && (result_ == lock_failed || result_ == lock_cancelled))
      result_ = removed_stale_ ? lock_taken_after_stale : lock_taken;
    result = result_;
    LockState& state = lock_state();
    if (state.wait_callback) state.wait_callback(state.wait_user, name_, -result);
    return held ? stamp_ : 0;
  }

 private:
  // Another process may have removed our new lock as stale and taken it.
  bool confirm() {
    if (lock_form() == LockForm::empty) {
      stamp_ = seconds_of(mtime_ns(name_).value_or(0));
      return true;
    }
    std::int64_t verified = lock_verify(name_, platform::process_id());
    if (verified == 0) return false;
    stamp_ = verified;
    return true;
  }

  // The older forms keep trying a lock that can neither be created nor
  // examined, for a while.
  bool older_form_retry() {
    if (lock_form() == LockForm::pid_and_nul) return false;
    std::int64_t now = now_ms();
    if (unusable_since_ < 0) unusable_since_ = now;
    return now - unusable_since_ <= lock_state().timing.waitless_give_up_ms;
  }

  void watch_stale() {
    auto m = mtime_ns(name_);
    if (!m) return;  // it just disappeared
    unusable_since_ = -1;
    if (seen_ns_ == 0) seen_ns_ = *m;
    if (*m != seen_ns_) {
      trace("[Lock %s] %d -> %d\n", name_.c_str(), static_cast<int>(seconds_of(seen_ns_)),
            static_cast<int>(seconds_of(*m)));
      seen_ns_ = *m;
      t0_ = now_ms();
      return;
    }
    t1_ = now_ms();
    if (t1_ - t0_ < lock_state().timing.stale_ms) return;
    trace("TIME OUT [Lock %s] (%d , %d)\n", name_.c_str(), static_cast<int>(seconds_of(seen_ns_)),
          static_cast<int>(seconds_of(*m)));
    if (remove_stale(name_, *m)) {
      result_ = lock_taken_after_stale;
      removed_stale_ = true;
      t0_ = now_ms();
    } else if (platform::path_exists(name_)) {
      result_ = lock_failed;
      ended_ = true;
    }
  }

  void ask_callback() {
    LockState& state = lock_state();
    if (!state.wait_callback || !clock_.due(now_ms())) return;
    int seconds = static_cast<int>((t1_ - t0_) / 1000);
    if (state.wait_callback(state.wait_user, name_, seconds) != 0) {
      result_ = lock_cancelled;
      ended_ = true;
    }
  }

  std::string name_;
  std::int64_t seen_ns_ = 0;
  std::int64_t stamp_ = 0;
  std::int64_t t0_ = 0, t1_ = 0;
  std::int64_t unusable_since_ = -1;
  CallbackClock clock_;
  int result_ = lock_taken;
  bool removed_stale_ = false;
  bool ended_ = false;
};

}  // namespace

int lock_try(const std::string& name) {
  switch (platform::create_exclusive(name, lock_content(lock_form()))) {
    case platform::CreateResult::created: return 0;
    case platform::CreateResult::exists: break;
    case platform::CreateResult::failed: return -2;
  }
  return holds_pid(name, platform::process_id(), owner_read) ? 0 : -1;
}

std::int64_t lock_verify(const std::string& name, int pid) {
  auto m = mtime_ns(name);
  if (!m) {
    trace("\nstat error : nomfic = %s\n\n", name.c_str());
    return 0;
  }
  auto content = platform::read_file_head(name, verify_read);
  if (!content) {
    trace("\nopen error : handle = %d , nomfic = %s\n\n", -1, name.c_str());
    return 0;
  }
  if (content->empty()) {
    trace("\nread error : nblu = %d\n\n", 0);
    return 0;
  }
  if (leading_number(*content) != static_cast<unsigned long>(pid)) {
    trace("\nverif error : startpid = %lu , lockpid = %s\n\n", static_cast<unsigned long>(pid),
          content->c_str());
    return 0;
  }
  return seconds_of(*m);
}

std::int64_t lock_acquire(const std::string& name, int& result) {
  LockWait wait(name);
  return wait.run(result);
}

void lock_release(const std::string& name, int& result) {
  result = is_own_lock(name) && platform::remove_file(name) ? 1 : 2;
}

int lock_valid(const std::string& name, std::int64_t stamp) {
  if (stamp == 0) return 0;
  auto m = mtime_ns(name);
  if (!m || seconds_of(*m) - stamp >= valid_seconds) return 0;
  return is_own_lock(name) ? 1 : 0;
}

void lock_wait_removal(const std::string& name, int& result, int timeout_seconds) {
  LockState& state = lock_state();
  result = 0;
  std::int64_t timeout_ms = (timeout_seconds < 0 ? 10 : timeout_seconds) * 1000LL;
  std::int64_t start = now_ms();
  CallbackClock clock;
  while (platform::path_exists(name)) {
    std::int64_t waited = now_ms() - start;
    if (waited >= timeout_ms) {
      auto m = mtime_ns(name);
      result = m && remove_stale(name, *m) ? 1 : 2;
      if (result == 2) break;
      continue;
    }
    if (state.vanish_callback && clock.due(now_ms()) &&
        state.vanish_callback(state.vanish_user, name, static_cast<int>(waited / 1000)) != 0) {
      result = lock_cancelled;
      break;
    }
    platform::sleep_ms(state.timing.poll_ms);
  }
  if (state.vanish_callback) state.vanish_callback(state.vanish_user, name, -result);
}

void lock_set_wait_callback(LockCallback callback, void* user) {
  lock_state().wait_callback = callback;
  lock_state().wait_user = user;
}

void lock_set_vanish_callback(LockCallback callback, void* user) {
  lock_state().vanish_callback = callback;
  lock_state().vanish_user = user;
}

void lock_verbose(int flag) { lock_state().verbose = flag != 0; }
void lock_set_form(LockForm form) { lock_state().form = form; }
LockForm lock_form() { return lock_state().form.value_or(profile().lock_form); }
void lock_set_timing(const LockTiming& timing) { lock_state().timing = timing; }
void lock_reset() { lock_state() = LockState{}; }

}  // namespace zmt::sys
