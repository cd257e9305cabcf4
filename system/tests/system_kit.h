// Test support of the system library: a process environment without the
// library's variables and a home whose base environ.cfg lists only itself in
// ENV, so that a look-up the process environment cannot answer loads a small
// known table.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/testkit.h"

namespace zmt::sys::testing_kit {

inline void unset_library_variables() {
  for (const char* name : {"ZMTNULL", "ZMTTMPDIR", "ZMTTMP", "ZMTZONE", "ZMTCONF", "ENVPATH",
                           "TXTPATH", "CFGPATH", "A", "B", "C", "U", "X", "Y", "K", "ZMTLANG"}) {
    ::unsetenv(name);
  }
}

// A regular expression matching the text literally (death-test output).
inline std::string literal(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

class EnvironmentKit {
 public:
  EnvironmentKit() {
    unset_library_variables();
    testkit::make_dirs(dir_ / "home/config");
    write_base("[var]\n");
    ::setenv("ZMTHOME", home().c_str(), 1);
  }
  std::string home() const { return dir_ / "home"; }
  std::string base_file() const { return home() + "/config/environ.cfg"; }
  std::string path(const std::string& name) const { return dir_ / name; }
  // The base file: the given text, then section path with ENV (and more).
  void write_base(const std::string& text, const std::string& env_list = "",
                  const std::string& more_paths = "") const {
    testkit::write_file(
        base_file(), text + "[path]\nENV = " + (env_list.empty() ? home() + "/config" : env_list) +
                         "\n" + more_paths);
  }

 private:
  testkit::ScratchDir dir_;
};

}  // namespace zmt::sys::testing_kit
