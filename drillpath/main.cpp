// drillpath: drilling toolpaths of the current tool. For every drilling
// point (from outil<N>.per, or a grid over a window, optionally only inside
// the limit contours of outil<N>.lim) the tool is projected onto the part to
// find its contact height; points without contact are dropped, and one
// drilling cycle per point is written into outil<N>.res.
#include <cstdio>
#include <string_view>

#include "drillpath/drill.h"
#include "drillpath/drillparam.h"
#include "system/profile.h"
#include "system/runmark.h"
#include "system/usage.h"

namespace {

constexpr const char* kIdentification = "@(#)drillpath\t1.13 10/29/99 ZEMTRA VERSION";
constexpr std::string_view kUsage =
    "Usage: drillpath\n"
    "Drilling toolpath of the current tool ($TMP/outil.par): one cycle per point of\n"
    "$ZMTZONE/outil<N>.per (or a grid) at the tool's contact height on the part,\n"
    "written to $ZMTZONE/outil<N>.res.\n"
    "No arguments. Needs ZMTZONE (the zone), ZMTTMPDIR (its $TMP; or ZMTTMP and ZMTCONF) and\n"
    "ZMTUNITS, or a configuration in ZMTHOME that defines them.\n"
    "Reads ?CFG/config.zmt when CFGPATH (or the configuration) names its folder.\n";
// Parameter 101 that selects drilling to the higher of contact and own bottom.
constexpr float kHigherVariant = 3.0f;

}  // namespace

int main(int argc, char** argv) {
  using namespace zmt::drill;
  const zmt::sys::CommandLine line = zmt::sys::check_command_line(argc, argv, argc == 1);
  if (line != zmt::sys::CommandLine::run) return zmt::sys::show_usage(line, kUsage);
  zmt::sys::select_profile(zmt::sys::ProgramId::drillpath);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  zmt::sys::errident(0, kIdentification);
  float clearance_base = initial_clearance_base;
  int count = 0;
  DrillRun run;
  read_drill_parameters(run, clearance_base, count);
  if (run.variant != kHigherVariant) {
    drill_to_contact(run, clearance_base, count);
  } else {
    drill_to_higher(run, clearance_base, count);
  }
  zmt::sys::errend();
  return 0;
}
