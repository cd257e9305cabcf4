// compmark on zones that must not lose a file: a zone.inf whose header
// counts no record, a directory where the toolpath belongs, and the marked
// toolpath that replaces an earlier one only once it is whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;

// A zone with the parameters of a curve-machining tool 7 and its toolpath.
class CompmarkZone {
 public:
  CompmarkZone() {
    testkit::make_dirs(tmp());
    testkit::fixture("zonefix.py", {"par", tmp() + "/outil.par", "1=1", "2=7", "28=720", "34=1"});
    testkit::fixture("zonefix.py",
                     {"res", zone() + "/outil7.res", "5", "0", "0,0,10,-1001", "0,0,0,-1003",
                      "10,0,0,-1003", "10,10,0,-1003", "0,0,50,-1001"});
  }
  testkit::RunResult run() const { return run_as(zone(), false, {}); }
  // A run in the given zone, as nobody when asked, with the arguments.
  testkit::RunResult run_as(const std::string& zone_dir, bool as_nobody,
                            std::vector<std::string> args) const {
    testkit::RunOptions options;
    options.env = {
        {"ZMTZONE", zone_dir}, {"ZMTTMPDIR", tmp()}, {"ZMTUNITS", "mm"}, {"ZMTLANG", "ang"}};
    options.as_nobody = as_nobody;
    options.args = std::move(args);
    options.timeout_seconds = 20;  // a FIFO that blocked would end the run here
    return testkit::run(testkit::program("compmark"), options);
  }
  std::string root() const { return dir_.path(); }
  std::string zone() const { return dir_ / "zone"; }
  std::string tmp() const { return dir_ / "zone/tmp"; }

 private:
  testkit::ScratchDir dir_;
};

TEST(CompmarkZone, EntriesTheHeaderDoesNotCountAreKept) {
  CompmarkZone z;
  const std::string inf = z.zone() + "/zone.inf";
  testkit::fixture("zonefix.py", {"zone", z.zone(), "--ec", "1", "--gap", "0.5", "PJ=Job", "CN=7"});
  const std::string sound = testkit::read_file(inf);
  testkit::patch_file(inf, 16, std::int32_t{0});
  ASSERT_EQ(z.run().status, 0);
  EXPECT_EQ(testkit::read_file(inf), sound);
  EXPECT_FALSE(testkit::file_exists(z.tmp() + "/erreur.tmp"));
}

// A directory in the toolpath's place is no missing toolpath: the run fails
// with a numbered error naming it.
TEST(CompmarkZone, DirectoryInPlaceOfTheToolpathFailsTheRun) {
  CompmarkZone z;
  std::remove((z.zone() + "/outil7.res").c_str());
  testkit::make_dirs(z.zone() + "/outil7.res");
  const testkit::RunResult r = z.run();
  EXPECT_EQ(r.status, 1);
  const std::string line =
      " Error number  100 : cannot read " + z.zone() + "/outil7.res: is a directory\n";
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_NE(testkit::read_file(z.tmp() + "/zmterror.prg").find(line), std::string::npos);
  EXPECT_TRUE(testkit::file_exists(z.tmp() + "/erreur.tmp"));
  EXPECT_FALSE(testkit::file_exists(z.tmp() + "/outil.res"));
}

// The marked toolpath is written beside the earlier one: a run that fails
// leaves that one as it was, a run that ends well replaces it and leaves
// nothing beside it.
TEST(CompmarkZone, EarlierOutputIsReplacedOnlyByAWholeOne) {
  CompmarkZone z;
  testkit::write_file(z.tmp() + "/outil.res", "earlier");
  testkit::fixture("zonefix.py",
                   {"res", z.zone() + "/outil7.res", "5", "0", "0,0,10,-1001", "RAW:not a move"});
  EXPECT_EQ(z.run().status, 1);
  EXPECT_EQ(testkit::read_file(z.tmp() + "/outil.res"), "earlier");
  std::remove((z.tmp() + "/erreur.tmp").c_str());
  testkit::fixture("zonefix.py", {"res", z.zone() + "/outil7.res", "5", "0", "0,0,10,-1001",
                                  "0,0,0,-1003", "0,0,10,-1001"});
  ASSERT_EQ(z.run().status, 0);
  EXPECT_EQ(testkit::read_file(z.tmp() + "/outil.res"),
            "      5.00         0         0     0\n"
            "     0.000     0.000    10.000 -1001\n"
            "     0.000     0.000     0.000 -1003\n"
            "     0.000     0.000    10.000 -1001\n");
  EXPECT_TRUE(testkit::beside_files(z.tmp()).empty());
}

}  // namespace

namespace {

// The run failed with the numbered error, the marker stays and nothing was
// written.
void expect_failed_run(const CompmarkZone& z, const testkit::RunResult& r,
                       const std::string& line) {
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << r.out;
  EXPECT_TRUE(testkit::file_exists(z.tmp() + "/erreur.tmp"));
  EXPECT_FALSE(testkit::file_exists(z.tmp() + "/outil.res"));
}

// An input that is there but cannot be read is never taken for a missing
// one (no toolpath to mark, a zone without its unit factor).
TEST(CompmarkZone, AnInputThatCannotBeReadFailsTheRun) {
  const struct {
    const char* file;  // under the zone
    const char* line;  // the error line before the file's name
  } cases[] = {
      {"outil7.res", " Error number  100 : cannot read "},
      {"zone.inf", " Error number  100 : "},
  };
  for (testkit::Spoil how : testkit::spoils_to_try()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " as " + testkit::spoil_name(how));
      CompmarkZone z;
      testkit::open_to_all(z.root());
      const std::string path = z.zone() + "/" + c.file;
      testkit::spoil(path, how);
      expect_failed_run(z, z.run_as(z.zone(), how == testkit::Spoil::no_permission, {}),
                        c.line + path + ": " + testkit::spoil_reason(how));
    }
  }
  CompmarkZone z;
  testkit::spoil(z.tmp() + "/outil.par", testkit::Spoil::fifo);
  expect_failed_run(z, z.run(), " Error number   10 : outil.par");
}

// A zone that names no folder, or a curve-machining tool without its
// toolpath, is said and fails the run.
TEST(CompmarkZone, MissingZoneOrToolpathIsSaid) {
  CompmarkZone z;
  expect_failed_run(z, z.run_as(z.root() + "/nowhere", false, {}),
                    " Error number  100 : the zone folder " + z.root() + "/nowhere does not exist");
  std::remove((z.tmp() + "/erreur.tmp").c_str());
  std::remove((z.zone() + "/outil7.res").c_str());
  expect_failed_run(z, z.run(), " Error number  100 : no toolpath " + z.zone() + "/outil7.res");
}

TEST(CompmarkZone, CommandLineTakesNoArgument) {
  CompmarkZone z;
  testkit::RunResult help = z.run_as(z.zone(), false, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: compmark\n", 0), 0u) << help.out;
  testkit::RunResult refused = z.run_as(z.zone(), false, {"7"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err.rfind("Usage: compmark\n", 0), 0u) << refused.err;
  EXPECT_FALSE(testkit::file_exists(z.tmp() + "/erreur.tmp"));
  EXPECT_FALSE(testkit::file_exists(z.tmp() + "/outil.res"));
}

}  // namespace
