// compmark end to end on the case folders under cases/: each folder holds
// the tool parameters ("parameters", arguments of the independent writer; no
// file: no outil.par), the zone files ("zone/"), and what the run must give
// ("expected/": outil.res byte for byte, absent when none may be written;
// stdout exactly or stdout-has as lines it must contain; marker when the run
// marker must stay: the run failed and ends with status 1, any other with 0).
// Adding a case is adding a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace {

namespace fs = std::filesystem;
namespace testkit = zmt::testkit;

std::string cases_dir() { return std::string(ZMT_SOURCE_DIR) + "/utilities/compmark/tests/cases"; }

class CompmarkCase : public ::testing::TestWithParam<std::string> {};

TEST_P(CompmarkCase, RunGivesTheExpectedFiles) {
  const std::string dir = cases_dir() + "/" + GetParam();
  testkit::ScratchDir scratch;
  const std::string zone = scratch / "zone", tmp = scratch / "zone/tmp";
  testkit::make_dirs(tmp);
  testkit::make_dirs(zone + "/txt");
  if (fs::exists(dir + "/parameters")) {
    std::vector<std::string> args{"par", tmp + "/outil.par"};
    for (const std::string& a : testkit::nonempty_lines(testkit::read_file(dir + "/parameters")))
      args.push_back(a);
    testkit::fixture("zonefix.py", args);
  }
  if (fs::exists(dir + "/zone")) {
    for (const auto& file : fs::directory_iterator(dir + "/zone")) {
      testkit::write_file(zone + "/" + file.path().filename().string(),
                          testkit::read_file(file.path().string()));
    }
  }

  testkit::RunOptions options;
  options.env = {{"ZMTZONE", zone},
                 {"ZMTTMPDIR", tmp},
                 {"ZMTUNITS", "mm"},
                 {"ZMTLANG", "ang"},
                 {"TXTPATH", zone + "/txt"}};
  const testkit::RunResult run = testkit::run(testkit::program("compmark"), options);
  EXPECT_EQ(run.status, fs::exists(dir + "/expected/marker") ? 1 : 0) << run.err;

  const std::string expected = dir + "/expected/";
  EXPECT_EQ(testkit::file_exists(tmp + "/outil.res"), fs::exists(expected + "outil.res"));
  if (fs::exists(expected + "outil.res")) {
    EXPECT_EQ(testkit::read_file(tmp + "/outil.res"), testkit::read_file(expected + "outil.res"));
  }
  if (fs::exists(expected + "stdout")) {
    EXPECT_EQ(run.out, testkit::read_file(expected + "stdout"));
  }
  if (fs::exists(expected + "stdout-has")) {
    for (const std::string& line :
         testkit::nonempty_lines(testkit::read_file(expected + "stdout-has"))) {
      EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
    }
  }
  EXPECT_EQ(testkit::file_exists(tmp + "/erreur.tmp"), fs::exists(expected + "marker"));
  EXPECT_FALSE(testkit::file_exists(zone + "/outil7.cor.res"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompmarkCase,
                         ::testing::ValuesIn(testkit::subdirectories(cases_dir())),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
