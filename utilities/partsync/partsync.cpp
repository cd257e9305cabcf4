#include "utilities/partsync/partsync.h"

#include <cstdio>
#include <string>

#include "partdata/partbase.h"
#include "platform/fs.h"
#include "system/expand.h"

namespace zmt::util {

namespace {

constexpr std::size_t path_room = 4096;

// Values 1 and 2 start as the database's own, so that a block found only in
// the database is stored as it stands and a second run finds it unchanged.
// Only a database that is not there (status 1) has no block: one that is
// there but cannot be read gives false, and the entry is left as it is.
bool start_values(int& first, int& second) {
  data::PartWords words{};
  int status = 0;
  data::basread(2, words, status);
  if (status < 0) return false;
  if (status != 0) return true;
  first = data::word_round(words[0]);
  second = data::word_round(words[1]);
  return true;
}

}  // namespace

int run_partsync() {
  int first = 0;
  int second = 0;
  int third = 0;
  int fourth = 0;
  if (!start_values(first, second)) {
    std::string path = "$ZMTZONE/basepart.bas";
    sys::expand_path_string(path, path_room);
    const platform::InputCheck check = platform::check_input(path);
    std::fprintf(stderr, "partsync: cannot read the part database %s: %s\n", path.c_str(),
                 check.readable() ? "not a part database" : check.reason.c_str());
    return 1;
  }
  data::readpartpar(first, second, third, fourth);
  int stored = data::writepartpar(first, second, third, fourth);
  if (stored != 0) {
    std::fprintf(stderr, "partsync: zone entry 32 not stored (error %d)\n", stored);
    return 1;
  }
  return 0;
}

}  // namespace zmt::util
