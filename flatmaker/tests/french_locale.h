// Switches a test process to a French locale, whose decimal separator is a
// comma, made by localedef in a scratch directory.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "tests/support/testkit.h"

namespace zmt::flat::test_support {

// False when the locale cannot be made here (the caller skips its test).
inline bool use_french_locale(const testkit::ScratchDir& dir) {
  const std::string localedef = "/usr/bin/localedef";
  if (!testkit::file_exists(localedef)) return false;
  testkit::RunOptions options;
  options.args = {"-i", "fr_FR", "-f", "UTF-8", dir / "fr_FR.UTF-8"};
  testkit::run(localedef, options);  // warnings give a non-zero status
  if (!testkit::file_exists(dir / "fr_FR.UTF-8/LC_NUMERIC")) return false;
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) return false;
  return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

}  // namespace zmt::flat::test_support
