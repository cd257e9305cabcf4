// Test support of drillpath's end-to-end runs: a zone laid by drzone.py, the
// environment of a run in it, and the independent dump of a tool journal.
#pragma once

#include <string>

#include "tests/support/testkit.h"

namespace zmt::drill::testing {

// The lines of zoneinf.py's dump of a journal (or of a zone.inf).
inline std::string journal_dump(const std::string& path) {
  testkit::RunOptions options;
  options.args = {testkit::source_dir() + "/tests/fixtures/zoneinf.py", "dump", path};
  return testkit::run(ZMT_PYTHON, options).out;
}

// The run of drillpath in ROOT/zone as drzone.py lays it, with the $TMP given.
inline testkit::RunOptions drill_options(const std::string& root, const std::string& tmp) {
  testkit::RunOptions options;
  options.env = {{"ZMTZONE", root + "/zone"},
                 {"ZMTTMPDIR", tmp},
                 {"ZMTUNITS", "mm"},
                 {"ZMTLANG", "ang"},
                 {"CFGPATH", root + "/cfg"}};
  options.cwd = root + "/work";
  return options;
}

}  // namespace zmt::drill::testing
