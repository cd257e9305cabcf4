// drillpath end to end on the case folders under cases/. Each folder holds
// the zone description for tests/fixtures/drzone.py ("zone.json"),
// optionally the console input ("stdin"), and what the run must give in
// "expected/": outil5.res and outil5.zma byte for byte (when present),
// journal-has (lines of the tool journal's independent dump), tmp-sizes
// ("name bytes" of files in $TMP), stdout-has (lines the console must show),
// marker (the run marker must stay, holding these lines; without the file it
// must be gone), absent (paths under the case root that must not exist) and
// status (the exit status; without the file 1 when the marker stays, for a
// failed run, else 0). Adding a case is adding a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "drillpath/tests/drill_run.h"
#include "tests/support/testkit.h"

namespace {

using zmt::drill::testing::drill_options;
using zmt::drill::testing::journal_dump;

namespace fs = std::filesystem;
namespace testkit = zmt::testkit;

std::string cases_dir() { return std::string(ZMT_SOURCE_DIR) + "/drillpath/tests/cases"; }

void expect_lines_in(const std::string& expected_file, const std::string& text,
                     const std::string& what) {
  if (!fs::exists(expected_file)) return;
  for (const std::string& line : testkit::nonempty_lines(testkit::read_file(expected_file))) {
    EXPECT_NE(text.find(line), std::string::npos) << what << " lacks: " << line << "\nin:\n"
                                                  << text;
  }
}

class DrillpathCase : public ::testing::TestWithParam<std::string> {};

TEST_P(DrillpathCase, RunGivesTheExpectedFiles) {
  const std::string dir = cases_dir() + "/" + GetParam();
  const std::string expected = dir + "/expected/";
  testkit::ScratchDir root;
  testkit::fixture("drzone.py", {"zone", root.path(), dir + "/zone.json"});
  const std::string zone = root / "zone", tmp = root / "zone/tmp";

  testkit::RunOptions options = drill_options(root.path(), tmp);
  if (fs::exists(dir + "/stdin")) options.input = testkit::read_file(dir + "/stdin");
  const testkit::RunResult run = testkit::run(testkit::program("drillpath"), options);

  const int status = fs::exists(expected + "status")
                         ? std::stoi(testkit::read_file(expected + "status"))
                         : (fs::exists(expected + "marker") ? 1 : 0);
  EXPECT_EQ(run.status, status) << run.out << run.err;
  for (const char* name : {"outil5.res", "outil5.zma"}) {
    if (fs::exists(expected + name)) {
      EXPECT_EQ(testkit::read_file(zone + "/" + name), testkit::read_file(expected + name)) << name;
    }
  }
  expect_lines_in(expected + "journal-has", journal_dump(zone + "/outil5.inf"), "the journal");
  expect_lines_in(expected + "stdout-has", run.out, "the console");
  if (fs::exists(expected + "tmp-sizes")) {
    for (const std::string& line :
         testkit::nonempty_lines(testkit::read_file(expected + "tmp-sizes"))) {
      std::istringstream item(line);
      std::string name;
      std::size_t size = 0;
      item >> name >> size;
      EXPECT_TRUE(testkit::file_exists(tmp + "/" + name)) << name;
      EXPECT_EQ(testkit::read_file(tmp + "/" + name).size(), size) << name;
    }
  }
  const bool marker_stays = fs::exists(expected + "marker");
  EXPECT_EQ(testkit::file_exists(tmp + "/erreur.tmp"), marker_stays);
  if (marker_stays)
    expect_lines_in(expected + "marker", testkit::read_file(tmp + "/erreur.tmp"), "the marker");
  EXPECT_FALSE(testkit::file_exists(tmp + "/journal"));
  if (fs::exists(expected + "absent")) {
    for (const std::string& path :
         testkit::nonempty_lines(testkit::read_file(expected + "absent"))) {
      EXPECT_FALSE(fs::exists(root / path)) << path;
    }
  }
}

// drillpath carries the older system library's texts: an unreadable work
// number of the zone is reported as that build reports it.
TEST(DrillpathProfile, TheOlderLibraryTextsAreShown) {
  testkit::ScratchDir root;
  testkit::fixture("drzone.py", {"zone", root.path(), cases_dir() + "/flat_grid/zone.json"});
  const std::string zone = root / "zone";
  testkit::write_file(zone + "/workzone.num", "\n");

  testkit::RunOptions options;
  options.env = {{"ZMTZONE", zone},
                 {"ZMTTMP", root / "tmproot"},
                 {"ZMTUNITS", "mm"},
                 {"ZMTLANG", "ang"},
                 {"CFGPATH", root / "cfg"}};
  options.cwd = root / "work";
  const testkit::RunResult run = testkit::run(testkit::program("drillpath"), options);
  EXPECT_NE((run.out + run.err).find("Error reading '" + zone + "/workzone.num' file"),
            std::string::npos)
      << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, DrillpathCase,
                         ::testing::ValuesIn(testkit::subdirectories(cases_dir())),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
