// Test support of flatmaker: the application run under the fake platform on
// a script, in an environment whose translation file the test writes.
#pragma once

#include <cstdlib>
#include <string>

#include "flatmaker/dlg/fake/fake_platform.h"
#include "flatmaker/flatmaker_app.h"
#include "flatmaker/translation.h"
#include "system/environ.h"
#include "system/profile.h"
#include "system/tests/system_kit.h"

namespace zmt::flat::test_support {

// ZMTHOME is a scratch home with a small environment configuration and a
// texte folder; ZMTLANG is "ang".
class FlatmakerKit {
 public:
  FlatmakerKit() {
    sys::select_profile(sys::ProgramId::flatmaker);
    testkit::make_dirs(env_.home() + "/texte");
    ::setenv("ZMTLANG", "ang", 1);
  }
  std::string home() const { return env_.home(); }
  std::string path(const std::string& name) const { return env_.path(name); }
  void write_translation(const std::string& text, const std::string& language = "ang") const {
    testkit::write_file(home() + "/texte/FLATMAKER." + language, text);
  }
  // Runs the whole application on the script; its exit status.
  int run(const std::string& script) {
    platform.add_script(script);
    CFlatmakerApp app(platform, "flatmaker");
    return app.Run();
  }
  dlg::FakePlatform platform;

 private:
  sys::testing_kit::EnvironmentKit env_;
};

// The dump lines of the window of a dialog id, the last time it was dumped.
inline std::vector<std::string> last_dump(const dlg::FakePlatform& platform) {
  std::vector<std::string> lines;
  for (const std::string& line : platform.transcript()) {
    if (line.rfind("window ", 0) == 0) lines.clear();
    if (line.rfind("window ", 0) == 0 || line.rfind("  ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The dumped line of one control.
inline std::string dumped(const dlg::FakePlatform& platform, int id) {
  const std::string prefix = "  " + std::to_string(id) + " ";
  for (const std::string& line : last_dump(platform))
    if (line.rfind(prefix, 0) == 0) return line;
  return std::string();
}

}  // namespace zmt::flat::test_support
