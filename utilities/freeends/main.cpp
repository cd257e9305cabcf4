// freeends: the ends of sections that lie on no contour.
#include <string_view>

#include "platform/recio.h"
#include "system/profile.h"
#include "system/runmark.h"
#include "system/usage.h"
#include "utilities/freeends/freeends.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: freeends\n"
    "Writes the ends of the sections of $TMP/diff1.res and $TMP/diff2.res that lie\n"
    "on no contour of $TMP/bin.res (tolerance $TMP/distance.tmp) to $TMP/bordx1,\n"
    "bordx2, bordy1 and bordy2.\n"
    "No arguments. Needs ZMTTMPDIR (or ZMTZONE, ZMTTMP and ZMTCONF), or a\n"
    "configuration in ZMTHOME that defines them.\n";

}  // namespace

int main(int argc, char** argv) {
  // Passing argc == 1 makes a bare call the one form that runs; otherwise show_usage gives the
  // exit status, before the profile and the run marker are touched.
  const zmt::sys::CommandLine line = zmt::sys::check_command_line(argc, argv, argc == 1);
  if (line != zmt::sys::CommandLine::run) return zmt::sys::show_usage(line, kUsage);
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::freeends);
  zmt::sys::set_identification("@(#)freeends\t1.11 11/27/96 ZEMTRA VERSION \"");
  // The run marker has to be started before run_freeends, which is written to work after it. The
  // profile and the identification are already set when the marker starts.
  zmt::sys::errstart(0);
  return zmt::util::run_freeends();
}
