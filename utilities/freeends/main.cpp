// freeends: the ends of sections that lie on no contour.
#include "platform/recio.h"
#include "system/profile.h"
#include "system/runmark.h"
#include "utilities/freeends/freeends.h"

int main(int argc, char** argv) {
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::freeends);
  zmt::sys::set_identification("@(#)freeends\t1.11 11/27/96 ZEMTRA VERSION \"");
  zmt::sys::errstart(0);
  return zmt::util::run_freeends();
}
