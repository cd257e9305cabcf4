// drillpath: drilling toolpaths of the current tool. For every drilling
// point (from outil<N>.per, or a grid over a window, optionally only inside
// the limit contours of outil<N>.lim) the tool is projected onto the part to
// find its contact height; points without contact are dropped, and one
// drilling cycle per point is written into outil<N>.res.
#include <cstdio>

#include "drillpath/drill.h"
#include "drillpath/drillparam.h"
#include "system/profile.h"
#include "system/runmark.h"

namespace {

constexpr const char* kIdentification = "@(#)drillpath\t1.13 10/29/99 ZEMTRA VERSION";
// Parameter 101 that selects drilling to the higher of contact and own bottom.
constexpr float kHigherVariant = 3.0f;

}  // namespace

int main() {
  using namespace zmt::drill;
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
