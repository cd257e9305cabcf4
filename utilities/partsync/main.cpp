// partsync: the part parameter block of the zone against the part database.
#include "platform/recio.h"
#include "system/profile.h"
#include "utilities/partsync/partsync.h"

int main(int argc, char** argv) {
  zmt::platform::rio::init_arguments(argc, argv);
  zmt::sys::select_profile(zmt::sys::ProgramId::partsync);
  return zmt::util::run_partsync();
}
