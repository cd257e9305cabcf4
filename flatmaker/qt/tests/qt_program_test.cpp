// The flatmaker program itself: without a display it says so in one line
// and ends with status 1; a fatal message of the system library ends it with
// status 255, window or not.
#include <gtest/gtest.h>

#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;

int line_count(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(FlatmakerProgram, WithoutADisplayOneLineAndStatusOne) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* names;
  } cases[] = {
      {"no display named", {}, "DISPLAY"},
      {"empty names", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "DISPLAY"},
      {"a display that is not there", {{"DISPLAY", ":12345"}}, "DISPLAY=:12345"},
  };
  for (const Case& c : cases) {
    testkit::RunOptions options;
    options.env = c.env;
    options.env["ZMTLANG"] = "ang";
    const testkit::RunResult result = testkit::run(testkit::program("flatmaker"), options);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(line_count(result.err), 1) << c.what << ": " << result.err;
    EXPECT_EQ(result.err.rfind("flatmaker: ", 0), 0u) << c.what;
    EXPECT_NE(result.err.find(c.names), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(result.out, "") << c.what;
  }
}

TEST(FlatmakerProgram, FatalMessageEndsWithStatus255) {
  testkit::ScratchDir dir;
  testkit::make_dirs(dir / "home/texte");
  testkit::write_file(dir / "home/texte/FLATMAKER.ang", "/bogus\n");
  testkit::RunOptions options;
  options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                 {"ZMTLANG", "ang"},
                 {"ZMTHOME", dir / "home"},
                 {"XDG_RUNTIME_DIR", dir.path()}};
  const testkit::RunResult result = testkit::run(testkit::program("flatmaker"), options);
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.err.find("Unknown keyword : '/bogus'"), std::string::npos) << result.err;
}

}  // namespace
