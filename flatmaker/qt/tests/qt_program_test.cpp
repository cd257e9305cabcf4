// The flatmaker program itself: without a display it says so in one line
// and ends with status 1; a fatal message of the system library ends it with
// status 255, window or not; it takes no argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// -h or --help prints the usage and ends with 0, any other argument prints
// it on standard error and ends with 2, before any window is opened.
TEST(FlatmakerProgram, TakesNoArgument) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"curve.ccv"}, 2}, {{"-platform", "offscreen"}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    testkit::RunOptions options;
    options.args = c.args;
    options.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"ZMTLANG", "ang"}};
    const testkit::RunResult result = testkit::run(testkit::program("flatmaker"), options);
    EXPECT_EQ(result.status, c.status);
    const std::string& usage = c.status == 0 ? result.out : result.err;
    EXPECT_EQ(usage.rfind("Usage: flatmaker\n", 0), 0u) << result.out << result.err;
    EXPECT_EQ(c.status == 0 ? result.err : result.out, "");
  }
}

}  // namespace
