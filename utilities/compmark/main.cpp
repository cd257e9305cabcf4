// compmark: cutter-compensation markers in a curve-machining toolpath.
#include "platform/recio.h"
#include "system/profile.h"
#include "system/runmark.h"
#include "utilities/compmark/compmark.h"

int main(int argc, char** argv) {
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::compmark);
  zmt::sys::set_identification("@(#)compmark\t1.1 10/7/98 ZEMTRA  VERSION \"");
  zmt::sys::errstart(0);
  return zmt::util::run_compmark();
}
