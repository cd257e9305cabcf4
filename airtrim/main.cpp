// airtrim: removes the air moves from the current tool's roughing toolpath.
// An optional argument gives the stock height, or "dbug" for a console
// probe of the stock.
#include <string_view>

#include "airtrim/airtrim.h"
#include "airtrim/runsetup.h"
#include "platform/recio.h"
#include "system/usage.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: airtrim [HEIGHT | dbug]\n"
    "Removes the air moves from the current tool's roughing toolpath\n"
    "$ZMTZONE/outil<N>.res against the stock and writes $ZMTZONE/airtrim.res.\n"
    "HEIGHT: the height of a block of stock (0 without it) when the zone has no\n"
    "brutx.bin; dbug: a console probe of the stock instead of a run.\n"
    "Needs ZMTZONE (the zone), ZMTTMPDIR (its $TMP; or ZMTTMP and ZMTCONF) and\n"
    "ZMTUNITS, or a configuration in ZMTHOME that defines them.\n";

}  // namespace

int main(int argc, char** argv) {
  zmt::platform::rio::init_arguments(argc, argv);
  const zmt::sys::CommandLine line =
      zmt::sys::check_command_line(argc, argv, zmt::air::arguments_accepted());
  if (line != zmt::sys::CommandLine::run) return zmt::sys::show_usage(line, kUsage);
  return zmt::air::run_airtrim();
}
