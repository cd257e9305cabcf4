// airtrim on zones whose inputs are there but cannot be read: the run
// never takes such an input for a missing one (the default grid step, the
// CAD axes, a stock without its sections); it fails with numbered error 100
// naming the file and why, leaves the earlier airtrim.res whole and its run
// marker in place. Also a zone that names no folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/testkit.h"

namespace {

namespace kit = zmt::testkit;

// A zone of atzone.py with every input airtrim may read: a grid step and
// the stock sections of brutx.bin.
class TrimZone {
 public:
  TrimZone() {
    kit::write_file(root_ / "zone.json", R"({"box": [0, 2, 24, 26, -20, 0],
      "moves": [[-10, 25, 10, -1001], [-10, 25, -1, -1002], [10, 25, -1, -1003], [10, 25, 10, -1001]],
      "step": "0.5", "brutx": true, "brx": ["0,24,0;2,24,0"], "bry": ["0,24,0;0,26,0"],
      "old_output": "an earlier trimmed toolpath\n"})");
    kit::fixture("atzone.py", {"zone", root_.path(), root_ / "zone.json"});
  }
  kit::RunResult run(const std::string& zone, bool as_nobody = false) const {
    kit::RunOptions options;
    options.env = {{"ZMTZONE", zone}, {"ZMTTMPDIR", root_ / "zone/tmp"}, {"ZMTUNITS", "mm"}};
    options.cwd = root_ / "work";
    options.as_nobody = as_nobody;
    options.timeout_seconds = 20;  // a FIFO that blocked would end the run here
    return kit::run(kit::program("airtrim"), options);
  }
  std::string path(const std::string& name) const { return root_ / name; }

 private:
  kit::ScratchDir root_;
};

void expect_failed_run(const TrimZone& zone, const kit::RunResult& r, const std::string& text) {
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(" Error number  100 : " + text + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(kit::read_file(zone.path("zone/airtrim.res")), "an earlier trimmed toolpath\n");
  EXPECT_TRUE(kit::file_exists(zone.path("zone/tmp/erreur.tmp")));
}

TEST(AirtrimInputs, AnInputThatCannotBeReadFailsTheRun) {
  const struct {
    const char* file;  // under the zone's root
    const char* what;  // the message before the file's name
  } cases[] = {
      {"zone/outil3.mul", "cannot read "},
      {"zone/transfo.dat", "cannot read "},
      {"zone/outil3.res", "cannot read "},
      {"zone/tmp/step.dat", "cannot read "},
      {"zone/basepart.bas", "damaged part database: "},
      {"zone/basevisu.bas", "damaged part database: "},
      {"zone/zone.inf", ""},
  };
  for (kit::Spoil how : kit::spoils_to_try()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " as " + kit::spoil_name(how));
      TrimZone zone;
      kit::open_to_all(zone.path(""));
      kit::spoil(zone.path(c.file), how);
      const kit::RunResult r = zone.run(zone.path("zone"), how == kit::Spoil::no_permission);
      expect_failed_run(zone, r, c.what + zone.path(c.file) + ": " + kit::spoil_reason(how));
    }
  }
}

// The stock sections are read through the section layer: one that cannot
// be read is no stock.
TEST(AirtrimInputs, StockSectionsThatCannotBeReadFailTheRun) {
  for (kit::Spoil how : {kit::Spoil::directory, kit::Spoil::fifo}) {
    SCOPED_TRACE(kit::spoil_name(how));
    TrimZone zone;
    kit::spoil(zone.path("zone/tmp/bry.res"), how);
    expect_failed_run(zone, zone.run(zone.path("zone")),
                      "brutx.bin: the stock sections $TMP/brx.res and $TMP/bry.res cannot be read");
  }
}

TEST(AirtrimInputs, AZoneThatNamesNoFolderIsSaid) {
  TrimZone zone;
  expect_failed_run(zone, zone.run(zone.path("nowhere")),
                    "the zone folder " + zone.path("nowhere") + " does not exist");
}

}  // namespace
