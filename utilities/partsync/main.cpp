// partsync: the part parameter block of the zone against the part database.
#include <string_view>

#include "platform/recio.h"
#include "system/profile.h"
#include "system/usage.h"
#include "utilities/partsync/partsync.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: partsync\n"
    "Keeps the part parameter block of the zone (entry 32 of $ZMTZONE/zone.inf) in\n"
    "step with record 2 of the part database $ZMTZONE/basepart.bas.\n"
    "No arguments. Needs ZMTZONE, or a configuration in ZMTHOME that defines it.\n";

}  // namespace

int main(int argc, char** argv) {
  // Any argument keeps the run from starting, so zone.inf is not touched: the tests expect status
  // 0 for --help and 2 for -x.
  const zmt::sys::CommandLine line = zmt::sys::check_command_line(argc, argv, argc == 1);
  if (line != zmt::sys::CommandLine::run) return zmt::sys::show_usage(line, kUsage);
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::partsync);
  // The result is the exit status: 0 once entry 32 is stored, 1 when the database cannot be read
  // or the entry cannot be stored.
  return zmt::util::run_partsync();
}
