// Child processes made by forking the current one (multi-process tests of the
// lock protocol).
#pragma once

#include <functional>

namespace zmt::platform {

// Forks; the child runs body and ends with its result as exit status without
// running the parent's exit handlers. Returns the child's id, or -1.
int fork_child(const std::function<int()>& body);
// Waits for a child; its exit status 0..255, or -1 when a signal ended it.
int wait_child(int child);
// Ends a child at once (SIGKILL), as a crash would.
void kill_child(int child);

}  // namespace zmt::platform
