// levellinker on zones whose inputs are there but cannot be read: a run
// never takes such an input for a missing one and goes on with defaults;
// it stops naming the file and why, leaves the earlier toolpath whole and
// its run marker in place. Also the command line and the debug marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levellinker/tests/runzone.h"
#include "tests/support/testkit.h"

namespace zmt::ll {
namespace {

using test::Zone;
namespace kit = testkit;

// One level of one square, a drilling point and a level file: every
// optional input of the tool is there.
const std::string kZone =
    R"({"niv": [0, 0, 2], "per": [50, 50, 0], "levels": [{"z": -5, "contours": [)"
    R"({"rect": [10, 10, 90, 90]}]}]})";

kit::RunResult run_in(const Zone& zone, bool as_nobody, std::vector<std::string> args = {}) {
  kit::RunOptions options;
  options.env = {{"ZMTZONE", zone.zone()}, {"ZMTTMPDIR", zone.tmp()}, {"ZMTUNITS", "mm"}};
  options.cwd = zone.work();
  options.args = std::move(args);
  options.as_nobody = as_nobody;
  options.timeout_seconds = 20;  // a FIFO that blocked would end the run here
  return kit::run(kit::program("levellinker"), options);
}

struct InputCase {
  const char* file;     // under the zone's root
  const char* message;  // the start of the stop's line, before the file's name
  bool reason;          // the reason follows the name
  const char* tail = "";
};

TEST(LevellinkerInputs, AnInputThatCannotBeReadStopsTheRun) {
  const InputCase cases[] = {
      {"zone/outil12.mul", " *** Cannot read the axis system ", true},
      {"zone/transfo.dat", " *** Cannot read the axis system ", true},
      {"zone/outil12.niv", " *** Cannot read ", true},
      {"zone/outil12.per", " *** Cannot read ", true},
      {"zone/basepart.bas", " *** Damaged part database: ", true},
      {"zone/basevisu.bas", " *** Damaged part database: ", true},
      {"zone/baseface.bas", " *** Damaged part database: ", true},
      {"zone/zone.inf", " *** ", true},
      {"zone/tmp/ugv.dim", " *** Cannot read the machining window ", true},
      {"zone/tmp/ugv.bin", "*** Cannot open file ", false, " in mode r+b."},
  };
  for (kit::Spoil how : kit::spoils_to_try()) {
    for (const InputCase& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " as " + kit::spoil_name(how));
      Zone zone(kZone);
      const std::string root = zone.zone().substr(0, zone.zone().size() - 5);
      const std::string path = root + "/" + c.file;
      kit::write_file(zone.zone() + "/outil12.res", "previous\n");
      kit::open_to_all(root);
      kit::spoil(path, how);
      const kit::RunResult r = run_in(zone, how == kit::Spoil::no_permission);
      EXPECT_EQ(r.status, 255) << r.out;
      std::string line = c.message + path;
      if (c.reason) line += std::string(": ") + kit::spoil_reason(how);
      line += c.tail;
      EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(zone.toolpath(), "previous\n");
      EXPECT_TRUE(kit::file_exists(zone.tmp() + "/erreur.tmp"));
    }
  }
}

// A level file or a drilling point that is there must hold its three
// numbers; a zone.inf found damaged and set aside leaves the run without
// the unit factor it held.
TEST(LevellinkerInputs, ADamagedOptionalInputStopsTheRun) {
  const struct {
    const char* file;
    const char* content;
    const char* before;
    std::string line;
  } cases[] = {
      {"outil12.niv", "0 0\n", "Cannot read ", "outil12.niv: does not hold 3 numbers"},
      {"outil12.per", "50 x 0\n", "Cannot read ", "outil12.per: does not hold 3 numbers"},
      {"outil12.per", "50 inf 0\n", "Cannot read ", "outil12.per: does not hold 3 numbers"},
      {"zone.inf", "not a record file\n", "", "zone.inf was damaged and is set aside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + c.content);
    Zone zone(kZone);
    kit::write_file(zone.zone() + "/" + c.file, c.content);
    const kit::RunResult r = run_in(zone, false);
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_NE(r.out.find(" *** " + (c.before + zone.zone()) + "/" + c.line + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(kit::file_exists(zone.zone() + "/outil12.res"));
  }
}

// The copy of the tool view is a result of the run: one that cannot be
// made fails it.
TEST(LevellinkerInputs, ACopyOfTheToolViewThatCannotBeMadeStopsTheRun) {
  Zone zone(kZone);
  kit::make_dirs(zone.work() + "/piece.mul");
  const kit::RunResult r = run_in(zone, false);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find(" *** Cannot create piece.mul\n"), std::string::npos) << r.out;
  EXPECT_FALSE(kit::file_exists(zone.zone() + "/outil12.res"));
}

// A run that cannot make its marker ($TMP missing) fails: nothing else tells
// the suite that it did not run.
TEST(LevellinkerInputs, AMarkerThatCannotBeCreatedFailsTheRun) {
  Zone zone(kZone);
  kit::RunOptions options;
  options.env = {
      {"ZMTZONE", zone.zone()}, {"ZMTTMPDIR", zone.zone() + "/nowhere"}, {"ZMTUNITS", "mm"}};
  options.cwd = zone.work();
  const kit::RunResult r = kit::run(kit::program("levellinker"), options);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Cannot open erreur.tmp\nStop - Program terminated.\n"), std::string::npos)
      << r.out;
  EXPECT_FALSE(kit::file_exists(zone.zone() + "/outil12.res"));
}

// The debug marker counts by its presence only: a FIFO there is never
// opened, so the run does not block on it.
TEST(LevellinkerInputs, DebugMarkerIsNeverOpened) {
  Zone zone(kZone);
  kit::spoil(zone.work() + "/debug", kit::Spoil::fifo);
  const kit::RunResult r = run_in(zone, false);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(kit::file_exists(zone.work() + "/piece.res"));
}

// -h and --help show the usage; any argument is refused with the usage on
// standard error. Neither reads or writes the zone or makes the marker.
TEST(LevellinkerInputs, CommandLineTakesNoArgument) {
  const struct {
    std::vector<std::string> args;
    int status;
    bool on_out;
  } cases[] = {
      {{"--help"}, 0, true},
      {{"-h"}, 0, true},
      {{"7"}, 2, false},
      {{"--bogus"}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    Zone zone(kZone);
    kit::write_file(zone.zone() + "/outil12.res", "previous\n");
    const kit::RunResult r = run_in(zone, false, c.args);
    EXPECT_EQ(r.status, c.status);
    const std::string& usage = c.on_out ? r.out : r.err;
    EXPECT_EQ(usage.rfind("Usage: levellinker\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("ZMTZONE"), std::string::npos);
    EXPECT_EQ((c.on_out ? r.err : r.out), "");
    EXPECT_EQ(zone.toolpath(), "previous\n");
    EXPECT_FALSE(kit::file_exists(zone.tmp() + "/erreur.tmp"));
    EXPECT_FALSE(kit::file_exists(zone.work() + "/piece.mul"));
  }
}

}  // namespace
}  // namespace zmt::ll
