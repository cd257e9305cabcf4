// airtrim: removes the air moves from the current tool's roughing toolpath.
// An optional argument gives the stock height, or "dbug" for a console
// probe of the stock.
#include "airtrim/airtrim.h"
#include "platform/recio.h"

int main(int argc, char** argv) {
  zmt::platform::rio::init_arguments(argc, argv);
  return zmt::air::run_airtrim();
}
