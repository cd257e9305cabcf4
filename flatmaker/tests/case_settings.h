// The settings of a creation case folder (tests/cases): the lines "key
// value" of its case.txt.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "tests/support/testkit.h"

namespace zmt::flat::test_support {

inline std::map<std::string, std::string> case_settings(const std::string& case_txt) {
  std::map<std::string, std::string> settings;
  std::istringstream in(testkit::read_file(case_txt));
  std::string key, value;
  while (in >> key >> value) settings[key] = value;
  return settings;
}

}  // namespace zmt::flat::test_support
