// secfilter: drops the sections whose two ends agree within a tolerance.
#include <string_view>

#include "platform/recio.h"
#include "system/profile.h"
#include "system/runmark.h"
#include "system/usage.h"
#include "utilities/secfilter/secfilter.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: secfilter\n"
    "Drops the sections of $TMP/bin.res whose two ends agree within the tolerance\n"
    "of $TMP/eps and writes the others to $TMP/diff.res.\n"
    "No arguments. Needs ZMTTMPDIR (or ZMTZONE, ZMTTMP and ZMTCONF), or a\n"
    "configuration in ZMTHOME that defines them.\n";

}  // namespace

int main(int argc, char** argv) {
  const zmt::sys::CommandLine line = zmt::sys::check_command_line(argc, argv, argc == 1);
  // Usage requests and wrong arguments leave here, before the run marker is started, so they
  // cannot disturb the state of a run.
  if (line != zmt::sys::CommandLine::run) return zmt::sys::show_usage(line, kUsage);
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::secfilter);
  zmt::sys::set_identification("@(#)secfilter\t1.9 11/27/96 ZEMTRA VERSION \"");
  // Must precede run_secfilter, which opens the files and calls errend itself once the output is
  // in place; a run that fails on the way never reaches that call.
  zmt::sys::errstart(0);
  return zmt::util::run_secfilter();
}
