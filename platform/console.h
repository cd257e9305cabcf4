// Process services: identity, time, sleeping, terminal and the ordered exit.
#pragma once

#include <functional>
#include <string>

namespace zmt::platform {

int process_id();
void sleep_ms(int milliseconds);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime local_time();

// Exit handlers run once, at exit, in ascending stage order whatever the
// order of registration: tool journals before the zone information file,
// both before the record files, then the file units, and last the files
// written beside results that the run did not put in place.
enum class ExitStage { journals = 10, zone = 20, record_files = 30, units = 40, beside_files = 50 };
void register_exit_handler(ExitStage stage, std::function<void()> handler);
// Runs the registered handlers now (once); also done by the process exit.
void run_exit_handlers();

bool stdin_is_terminal();
// Runs an operator's command line through /bin/sh -c; returns its status.
int run_shell(const std::string& command_line);

}  // namespace zmt::platform
