// compmark: cutter-compensation markers in a curve-machining toolpath.
#include <string_view>

#include "platform/recio.h"
#include "system/profile.h"
#include "system/runmark.h"
#include "system/usage.h"
#include "utilities/compmark/compmark.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: compmark\n"
    "Marks cutter compensation in the current tool's curve-machining toolpath\n"
    "$ZMTZONE/outil<N>.res and writes the marked toolpath $TMP/outil.res.\n"
    "No arguments. Needs ZMTZONE (the zone), ZMTTMPDIR (its $TMP; or ZMTTMP and ZMTCONF) and\n"
    "ZMTUNITS, or a configuration in ZMTHOME that defines them.\n";

}  // namespace

int main(int argc, char** argv) {
  // The line is accepted only when argc is 1. A line with --help or any other argument ends at the
  // next statement, before errstart, so it leaves neither a run marker nor an output.
  const zmt::sys::CommandLine line = zmt::sys::check_command_line(argc, argv, argc == 1);
  if (line != zmt::sys::CommandLine::run) return zmt::sys::show_usage(line, kUsage);
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::compmark);
  zmt::sys::set_identification("@(#)compmark\t1.1 10/7/98 ZEMTRA  VERSION \"");
  // The run marker must be started before run_compmark, which takes it as present: its errend
  // closes a run that ends well, and a failed run leaves the marker behind.
  zmt::sys::errstart(0);
  return zmt::util::run_compmark();
}
