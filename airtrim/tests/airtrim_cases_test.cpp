// airtrim end to end on the case folders under cases/: each folder holds the
// zone description for the independent writer ("zone.json", atzone.py), the
// arguments ("args", one a line) and the standard input ("stdin") of the
// run, and what the run must give under "expected/": airtrim.res byte for
// byte (or its first lines, airtrim.res-prefix; no-output when none may
// exist; oracle when it must be what the independent reading atoracle.py
// gives for the zone and arguments), the number of path breaks in it (breaks), lines that standard
// output must hold (stdout-has) or must not hold (stdout-lacks), files the
// working directory must or must not hold (work-files, no-work-files), and
// marker when the run marker must stay, lines that standard error must hold
// (stderr-has; without the file it must be empty) and the exit status
// (status; without the file a run that leaves its marker failed and must end
// with status 1, any other with status 0). A run that stops on the way (a
// tool collision) has "stopped", what airtrim.res must still hold (empty: no
// airtrim.res); the moves written until the stop are then those looked at as
// above, in airtrim.res.partial. Every run must leave nothing beside
// airtrim.res. Adding a case is adding a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace {

namespace fs = std::filesystem;
namespace testkit = zmt::testkit;

std::string cases_dir() { return std::string(ZMT_SOURCE_DIR) + "/airtrim/tests/cases"; }

// The lines of an expected file, none when it does not exist.
std::vector<std::string> expected_lines(const std::string& path) {
  return fs::exists(path) ? testkit::nonempty_lines(testkit::read_file(path))
                          : std::vector<std::string>{};
}

class AirtrimCase : public ::testing::TestWithParam<std::string> {};

TEST_P(AirtrimCase, RunGivesTheExpectedFiles) {
  const std::string dir = cases_dir() + "/" + GetParam();
  const std::string expected = dir + "/expected/";
  testkit::ScratchDir scratch;
  const std::string root = scratch.path(), zone = root + "/zone", tmp = zone + "/tmp";
  testkit::fixture("atzone.py", {"zone", root, dir + "/zone.json"});

  testkit::RunOptions options;
  options.env = {{"ZMTZONE", zone}, {"ZMTTMPDIR", tmp}, {"ZMTUNITS", "mm"}, {"ZMTLANG", "ang"}};
  options.cwd = root + "/work";
  options.args = expected_lines(dir + "/args");
  if (fs::exists(dir + "/stdin")) options.input = testkit::read_file(dir + "/stdin");
  const testkit::RunResult run = testkit::run(testkit::program("airtrim"), options);
  const int status = fs::exists(expected + "status")
                         ? std::stoi(testkit::read_file(expected + "status"))
                         : (fs::exists(expected + "marker") ? 1 : 0);
  EXPECT_EQ(run.status, status) << run.err;
  if (!fs::exists(expected + "stderr-has")) {
    EXPECT_EQ(run.err, "");
  }
  for (const std::string& line : expected_lines(expected + "stderr-has")) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\nin:\n" << run.err;
  }

  const bool stopped = fs::exists(expected + "stopped");
  const std::string output = zone + (stopped ? "/airtrim.res.partial" : "/airtrim.res");
  const std::string written = testkit::read_file(output);
  if (stopped) {
    const std::string earlier = testkit::read_file(expected + "stopped");
    EXPECT_EQ(testkit::file_exists(zone + "/airtrim.res"), !earlier.empty());
    EXPECT_EQ(testkit::read_file(zone + "/airtrim.res"), earlier);
  }
  EXPECT_TRUE(testkit::beside_files(zone).empty());
  if (fs::exists(expected + "airtrim.res")) {
    EXPECT_EQ(written, testkit::read_file(expected + "airtrim.res")) << run.out;
  }
  if (fs::exists(expected + "airtrim.res-prefix")) {
    const std::string prefix = testkit::read_file(expected + "airtrim.res-prefix");
    EXPECT_EQ(written.substr(0, prefix.size()), prefix) << run.out;
  }
  if (fs::exists(expected + "oracle")) {
    std::vector<std::string> oracle_args = {root, dir + "/zone.json", root + "/oracle.res"};
    oracle_args.insert(oracle_args.end(), options.args.begin(), options.args.end());
    testkit::fixture("atoracle.py", oracle_args);
    EXPECT_EQ(written, testkit::read_file(root + "/oracle.res")) << run.out;
  }
  if (fs::exists(expected + "no-output")) {
    EXPECT_FALSE(testkit::file_exists(output));
  }
  if (fs::exists(expected + "breaks")) {
    const std::vector<std::string> lines = testkit::nonempty_lines(written);
    const auto breaks = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.size() >= 6 && l.substr(l.size() - 6) == " -1004";
    });
    EXPECT_EQ(std::to_string(breaks), expected_lines(expected + "breaks").at(0));
  }
  for (const std::string& line : expected_lines(expected + "stdout-has")) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
  }
  for (const std::string& line : expected_lines(expected + "stdout-lacks")) {
    EXPECT_EQ(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
  }
  for (const std::string& name : expected_lines(expected + "work-files")) {
    EXPECT_TRUE(testkit::file_exists(root + "/work/" + name)) << name;
  }
  for (const std::string& name : expected_lines(expected + "no-work-files")) {
    EXPECT_FALSE(testkit::file_exists(root + "/work/" + name)) << name;
  }
  EXPECT_EQ(testkit::file_exists(tmp + "/erreur.tmp"), fs::exists(expected + "marker"));
}

// A zone so deep that the name of the tool view does not fit the file search
// would leave the calculation system undefined: the run stops instead.
TEST(AirtrimLongZonePath, AViewNameTooLongForTheSearchStopsTheRun) {
  testkit::ScratchDir scratch;
  const std::string root = scratch.path() + "/" + std::string(140, 'd');
  const std::string zone = root + "/zone", tmp = zone + "/tmp";
  testkit::fixture("atzone.py",
                   {"zone", root, cases_dir() + "/straight_pass_sideways_entry/zone.json"});

  testkit::RunOptions options;
  options.env = {{"ZMTZONE", zone}, {"ZMTTMPDIR", tmp}, {"ZMTUNITS", "mm"}, {"ZMTLANG", "ang"}};
  options.cwd = root + "/work";
  const testkit::RunResult run = testkit::run(testkit::program("airtrim"), options);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("Error number  100 : the name of the tool view " + zone + "/outil"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(testkit::file_exists(zone + "/airtrim.res"));
  EXPECT_TRUE(testkit::file_exists(tmp + "/erreur.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AirtrimCase,
                         ::testing::ValuesIn(testkit::subdirectories(cases_dir())),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
