// The built flatmaker program in a real X window (a virtual X server of
// xvfb-run), driven with the keyboard through xdotool by drive_window.sh:
// creations from the case folders of flatmaker/tests/cases, the files
// compared byte for byte with their expected ones. Skipped only when
// xvfb-run (and the xauth it needs) or xdotool is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "flatmaker/tests/case_settings.h"
#include "tests/support/testkit.h"

namespace {

namespace fs = std::filesystem;
namespace testkit = zmt::testkit;

// The program of that name along PATH.
std::optional<std::string> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    std::error_code error;
    const fs::perms mode = fs::status(candidate, error).permissions();
    if (!folder.empty() && fs::is_regular_file(candidate, error) &&
        (mode & fs::perms::others_exec) != fs::perms::none)
      return candidate.string();
  }
  return std::nullopt;
}

TEST(FlatmakerWindow, CreatesTheCaseFilesThroughTheRealWindow) {
  const std::optional<std::string> xvfb_run = on_path("xvfb-run");
  if (!xvfb_run || !on_path("xauth") || !on_path("xdotool"))
    GTEST_SKIP() << "xvfb-run (with xauth) or xdotool is not installed";
  const fs::path cases = fs::path(testkit::source_dir()) / "flatmaker/tests/cases";
  const std::string driver = testkit::source_dir() + "/flatmaker/qt/tests/drive_window.sh";
  // A surface, a curve, and a height in an axis system.
  for (const char* name :
       {"square_own_plane", "curve_output_short_first_run", "rotated_axis_define_z"}) {
    SCOPED_TRACE(name);
    const fs::path folder = cases / name;
    auto settings = zmt::flat::test_support::case_settings(folder / "case.txt");
    testkit::ScratchDir dir;
    testkit::make_dirs(dir / "home/texte");
    fs::copy(folder / "curve.ccv", dir / "curve.ccv");
    // -noreset: by default the X server starts afresh each time its last
    // client leaves, and drops a client still connecting then; the driver's
    // short xdotool calls would make that happen while flatmaker starts.
    std::vector<std::string> args = {"-a",
                                     "-s",
                                     "-screen 0 1024x768x24 -noreset",
                                     "bash",
                                     driver,
                                     testkit::program("flatmaker"),
                                     dir / "curve.ccv",
                                     settings["surface"] == "0" ? "curve" : "surface"};
    if (settings["define_z"] == "1") {
      std::string axis = "-";
      if (!settings["axis"].empty()) {
        fs::copy(folder / settings["axis"], dir / settings["axis"]);
        axis = dir / settings["axis"];
      }
      args.insert(args.end(), {axis, settings["z"]});
    }
    testkit::RunOptions options;
    options.args = args;
    options.env = {{"ZMTLANG", "ang"},
                   {"ZMTHOME", dir / "home"},
                   {"HOME", dir.path()},
                   {"XDG_RUNTIME_DIR", dir.path()},
                   {"QT_QPA_PLATFORM", "xcb"},
                   // A sanitizer build leaves the system libraries' leaks unsaid.
                   {"LSAN_OPTIONS", "suppressions=" + testkit::source_dir() +
                                        "/flatmaker/qt/tests/lsan.supp:print_suppressions=0"}};
    options.cwd = dir.path();
    options.timeout_seconds = 90;
    const testkit::RunResult result = testkit::run(*xvfb_run, options);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string output = dir / (settings["surface"] == "0" ? "curvecrv.ccv" : "curvesfc.zmt");
    EXPECT_EQ(testkit::read_file(output), testkit::read_file(folder / "expected"));
  }
}

}  // namespace
