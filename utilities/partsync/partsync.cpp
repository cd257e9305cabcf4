#include "utilities/partsync/partsync.h"

#include <cstdio>

#include "partdata/partbase.h"

namespace zmt::util {

namespace {

// Values 1 and 2 start as the database's own, so that a block found only in
// the database is stored as it stands and a second run finds it unchanged.
void start_values(int& first, int& second) {
  data::PartWords words{};
  int status = 0;
  data::basread(2, words, status);
  if (status != 0) return;
  first = data::word_round(words[0]);
  second = data::word_round(words[1]);
}

}  // namespace

int run_partsync() {
  int first = 0;
  int second = 0;
  int third = 0;
  int fourth = 0;
  start_values(first, second);
  data::readpartpar(first, second, third, fourth);
  int stored = data::writepartpar(first, second, third, fourth);
  if (stored != 0) {
    std::fprintf(stderr, "partsync: zone entry 32 not stored (error %d)\n", stored);
    return 1;
  }
  return 0;
}

}  // namespace zmt::util
