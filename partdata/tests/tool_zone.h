// Test support of the tool data: a fresh zone with its $TMP and text
// directory, the process environment of a run in them, and the independent
// writer of their files (tests/fixtures/zonefix.py).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace zmt::data::testing {

// Sends what a death-test child prints on the console to a file, which the
// test reads once the child has ended.
inline void console_to_file(const std::string& path) {
  std::fflush(stdout);
  if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::abort();
}

class ToolZone {
 public:
  ToolZone() {
    for (const char* name : {"ZMTNULL", "ZMTTMP", "ZMTCONF", "ENVPATH", "CFGPATH", "ZMTHOME"}) {
      ::unsetenv(name);
    }
    testkit::make_dirs(tmp(""));
    testkit::make_dirs(zone("txt"));
    ::setenv("ZMTZONE", zone_.c_str(), 1);
    ::setenv("ZMTTMPDIR", tmp("").c_str(), 1);
    ::setenv("ZMTUNITS", "mm", 1);
    ::setenv("ZMTLANG", "ang", 1);
    ::setenv("TXTPATH", zone("txt").c_str(), 1);
  }
  std::string zone(const std::string& name) const { return zone_ + "/" + name; }
  std::string tmp(const std::string& name) const { return zone_ + "/tmp/" + name; }
  const std::string& zone_dir() const { return zone_; }

  // zonefix.py with a command, its output path and further arguments.
  static void fixture(const std::string& command, const std::string& path,
                      const std::vector<std::string>& args = {}) {
    std::vector<std::string> all{command, path};
    all.insert(all.end(), args.begin(), args.end());
    testkit::fixture("zonefix.py", all);
  }
  void zone_inf(const std::vector<std::string>& args) const { fixture("zone", zone_, args); }
  void labels(const std::vector<std::string>& args) const {
    fixture("texts", zone("txt/texte.ang"), args);
  }

 private:
  testkit::ScratchDir dir_;
  std::string zone_ = dir_ / "zone";
};

}  // namespace zmt::data::testing
