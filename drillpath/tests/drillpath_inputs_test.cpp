// drillpath on zones whose inputs are there but cannot be read, or are
// damaged: the run never takes such an input for a missing one (a grid in
// place of the points, the CAD axes in place of the tool view, a part with
// fewer entities); it fails with numbered error 100 naming the file, leaves
// the earlier toolpath whole and its run marker in place. Also the command
// line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drillpath/tests/drill_run.h"
#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

namespace kit = testkit;

// A zone of drzone.py: a plane under two drilling points.
class DrillZone {
 public:
  DrillZone() {
    kit::write_file(root_ / "zone.json", R"({"per": [[0, 0, 0], [10, 10, 0]]})");
    kit::fixture("drzone.py", {"zone", root_.path(), root_ / "zone.json"});
    kit::write_file(toolpath(), "previous\n");
  }
  kit::RunResult run(bool as_nobody = false, std::vector<std::string> args = {}) const {
    kit::RunOptions options = testing::drill_options(root_.path(), root_ / "zone/tmp");
    options.args = std::move(args);
    options.as_nobody = as_nobody;
    options.timeout_seconds = 20;  // a FIFO that blocked would end the run here
    return kit::run(kit::program("drillpath"), options);
  }
  std::string path(const std::string& name) const { return root_ / name; }
  std::string toolpath() const { return root_ / "zone/outil5.res"; }
  bool marker() const { return kit::file_exists(root_ / "zone/tmp/erreur.tmp"); }

 private:
  kit::ScratchDir root_;
};

void expect_failed_run(const DrillZone& zone, const kit::RunResult& r, const std::string& text) {
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(" Error number  100 : " + text), std::string::npos) << r.out;
  EXPECT_EQ(kit::read_file(zone.toolpath()), "previous\n");
  EXPECT_TRUE(zone.marker());
}

TEST(DrillpathInputs, AnInputThatCannotBeReadFailsTheRun) {
  const struct {
    const char* file;  // under the zone's root
    const char* what;  // the message before the file's name
  } cases[] = {
      {"zone/outil5.mul", "cannot read "},
      {"zone/transfo.dat", "cannot read "},
      {"zone/outil5.per", "cannot read "},
      {"cfg/config.zmt", "cannot read "},
      {"zone/basepart.bas", "damaged part database: "},
      {"zone/basevisu.bas", "damaged part database: "},
      {"zone/baseusis.bas", "damaged part database: "},
      {"zone/basedim.bas", "damaged part database: "},
      {"zone/baseface.bas", "damaged part database: "},
      {"zone/zone.inf", ""},
  };
  for (kit::Spoil how : kit::spoils_to_try()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " as " + kit::spoil_name(how));
      DrillZone zone;
      kit::open_to_all(zone.path(""));
      kit::spoil(zone.path(c.file), how);
      const kit::RunResult r = zone.run(how == kit::Spoil::no_permission);
      expect_failed_run(zone, r, c.what + zone.path(c.file) + ": " + kit::spoil_reason(how));
    }
  }
}

// A part database cut short, with a count beyond its records or a value
// that is not a finite number, and a point file with a typo: each would
// shrink the toolpath, so each fails the run naming the file.
TEST(DrillpathInputs, ADamagedInputFailsTheRun) {
  const struct {
    const char* what;
    std::function<void(const DrillZone&)> damage;
    std::string before;   // the message before the file's name
    std::string message;  // after the case's root
  } cases[] = {
      {"point sections cut short",
       [](const DrillZone& z) {
         std::filesystem::resize_file(z.path("zone/baseusis.bas"),
                                      std::filesystem::file_size(z.path("zone/baseusis.bas")) - 12);
       },
       "damaged part database: ",
       "/zone/baseusis.bas: cut short, it holds fewer records than its header counts"},
      {"entity count beyond the records",
       [](const DrillZone& z) {
         // Word 1 of record 1, the last entity record: the zone holds ten
         // records of 12 reals at the end of the file.
         const std::string p = z.path("zone/basepart.bas");
         kit::patch_file(p, kit::read_file(p).size() - 10 * 48, 99.0f);
       },
       "damaged part database: ",
       "/zone/basepart.bas, record 1: counts more records than the file holds"},
      {"entity records cut short",
       [](const DrillZone& z) {
         std::filesystem::resize_file(z.path("zone/basepart.bas"),
                                      std::filesystem::file_size(z.path("zone/basepart.bas")) - 48);
       },
       "damaged part database: ",
       "/zone/basepart.bas: cut short, it holds fewer records than its header counts"},
      {"display point not a number",
       [](const DrillZone& z) {
         const std::string p = z.path("zone/basevisu.bas");
         kit::patch_file(p, kit::read_file(p).size() - 8, std::uint32_t{0x7fc00000});
       },
       "damaged part database: ", "/zone/basevisu.bas, record "},
      {"typo in the points",
       [](const DrillZone& z) { kit::write_file(z.path("zone/outil5.per"), "0 0 0\n1O 10 0\n"); },
       "", "/zone/outil5.per, line 2: 1O is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrillZone zone;
    c.damage(zone);
    expect_failed_run(zone, zone.run(), c.before + zone.path("") + c.message.substr(1));
  }
}

TEST(DrillpathInputs, CommandLineTakesNoArgument) {
  for (const auto& [argument, status] :
       std::vector<std::pair<std::string, int>>{{"--help", 0}, {"-h", 0}, {"x", 2}}) {
    SCOPED_TRACE(argument);
    DrillZone zone;
    const kit::RunResult r = zone.run(false, {argument});
    EXPECT_EQ(r.status, status);
    EXPECT_EQ((status == 0 ? r.out : r.err).rfind("Usage: drillpath\n", 0), 0u);
    EXPECT_EQ(kit::read_file(zone.toolpath()), "previous\n");
    EXPECT_FALSE(zone.marker());
  }
}

}  // namespace
}  // namespace zmt::drill
