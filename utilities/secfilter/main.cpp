// secfilter: drops the sections whose two ends agree within a tolerance.
#include "platform/recio.h"
#include "system/profile.h"
#include "system/runmark.h"
#include "utilities/secfilter/secfilter.h"

int main(int argc, char** argv) {
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::secfilter);
  zmt::sys::set_identification("@(#)secfilter\t1.9 11/27/96 ZEMTRA VERSION \"");
  zmt::sys::errstart(0);
  return zmt::util::run_secfilter();
}
