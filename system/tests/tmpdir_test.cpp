// The zone temporary directory TMP: ZMTTMPDIR, the zone's work number, the
// global counter (forms, wrap, lock between processes), the checks of the
// work number and the failures.
#include "system/environ.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/child.h"
#include "system/expand.h"
#include "system/profile.h"
#include "system/tests/system_kit.h"

namespace zmt::sys {
namespace {

using ::testing::ExitedWithCode;

// Gives each test a zone, a root for temporary directories and a configuration directory, all
// separate, so a test can damage or remove one of them alone.
class TmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::make_dirs(zone());
    testkit::make_dirs(kit_.path("tmproot"));
    testkit::make_dirs(kit_.path("conf"));
    ::setenv("ZMTZONE", zone().c_str(), 1);
    ::setenv("ZMTTMP", kit_.path("tmproot").c_str(), 1);
    ::setenv("ZMTCONF", kit_.path("conf").c_str(), 1);
  }
  std::string zone() const { return kit_.path("zone"); }
  // The global counter, shared by all zones that use this configuration directory.
  std::string counter() const { return kit_.path("conf/workzone.num"); }
  // The number already given to this one zone. While this file exists, the counter is not
  // consulted.
  std::string zone_number() const { return zone() + "/workzone.num"; }
  std::string tmp_of(const std::string& number) const {
    return kit_.path("tmproot") + "/" + number;
  }
  testing_kit::EnvironmentKit kit_;
};

TEST_F(TmpTest, FixedDirectoryIsTakenAsItIs) {
  ::setenv("ZMTTMPDIR", "/no/such/dir", 1);
  // The directory does not exist and the value still comes back unchanged, so a fixed setting is
  // neither checked nor created.
  EXPECT_EQ(*get_variable("TMP"), "/no/such/dir");
  // No work number may be drawn when the directory is fixed.
  EXPECT_FALSE(testkit::file_exists(zone_number()));
  std::string origin;
  variable_origin(origin, "TMP");
  EXPECT_EQ(origin, "from environment variable ZMTTMPDIR");
}

TEST_F(TmpTest, CounterGivesTheZoneItsNumber) {
  struct Case {
    std::string counter;
    std::string number;
    std::string counter_after;
  };
  // The number is the counter plus one in eight hexadecimal digits: 1a gives 1b, 0x1F gives 20,
  // and ffffffff wraps to 0. Text that is not hexadecimal counts as 0 and gives 1. Only the first
  // line of the counter file is rewritten.
  const std::vector<Case> cases = {
      {"0000001a\n", "0000001b", "0000001b\n"},
      {"ffffffff\n", "00000000", "00000000\n"},
      {"not hex\n", "00000001", "00000001\n"},
      {"0x1F\r\n", "00000020", "00000020\n"},
      {"000000ab\nkept after\n", "000000ac", "000000ac\nkept after\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    // With the zone's number gone, the next look-up has to draw from the counter.
    std::remove(zone_number().c_str());
    testkit::write_file(counter(), c.counter);
    EXPECT_EQ(*get_variable("TMP"), tmp_of(c.number));
    EXPECT_TRUE(testkit::file_exists(tmp_of(c.number)));
    EXPECT_EQ(testkit::read_file(counter()), c.counter_after);
    EXPECT_EQ(testkit::read_file(zone_number()), c.number + "\n");
    // TMP is cached after the first look-up, so without this the next case would get the previous
    // directory.
    reset_environment();
  }
}

TEST_F(TmpTest, ZoneNumberIsReusedAndItsDirectoryRecreated) {
  testkit::write_file(counter(), "00000005\n");
  // Capitals must survive in the directory name, while the CR LF is stripped from it.
  testkit::write_file(zone_number(), "0000ABCD\r\n");
  EXPECT_EQ(*get_variable("TMP"), tmp_of("0000ABCD"));
  // Reusing the zone's number leaves the counter where it was.
  EXPECT_EQ(testkit::read_file(counter()), "00000005\n");
  std::string origin;
  variable_origin(origin, "TMP");
  EXPECT_EQ(origin, "set by program");
  std::filesystem::remove(tmp_of("0000ABCD"));
  EXPECT_EQ(*get_variable("TMP"), tmp_of("0000ABCD"));  // from the cache, made again
  EXPECT_TRUE(testkit::file_exists(tmp_of("0000ABCD")));
}

TEST_F(TmpTest, LongZonePathKeepsItsNumber) {
  const std::string deep = zone() + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  testkit::make_dirs(deep);
  testkit::write_file(deep + "/workzone.num", "00c0ffee\n");
  ::setenv("ZMTZONE", deep.c_str(), 1);
  // No counter file exists in this test, so drawing a new number would be fatal. The result can
  // only come from the file in the deep directory.
  EXPECT_EQ(*get_variable("TMP"), tmp_of("00c0ffee"));
}

TEST_F(TmpTest, CounterFallsBackToTheHome) {
  ::unsetenv("ZMTCONF");
  testkit::make_dirs(kit_.home() + "/client/zmtconf");
  testkit::write_file(kit_.home() + "/client/zmtconf/workzone.num", "00000010\n");
  testing::internal::CaptureStderr();
  // Without ZMTCONF the counter under the home directory is used, going from 10 to 11, and the
  // undefined variable is reported once.
  EXPECT_EQ(*get_variable("TMP"), tmp_of("00000011"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Undefined variable : '$ZMTCONF'\n");
}

TEST_F(TmpTest, UndefinedTmpRootLeavesTmpUndefined) {
  ::unsetenv("ZMTTMP");
  // The zone already has its number, so the missing root is the only obstacle.
  testkit::write_file(zone_number(), "00000001\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(get_variable("TMP").has_value());
  EXPECT_FALSE(get_variable("TMP").has_value());  // tried again, not cached
  std::string name = "$TMP/x";
  EXPECT_EQ(expand_path_string(name, 100), -43);
  // The undefined variable is replaced by a visible placeholder, and the rest of the path is kept.
  EXPECT_EQ(name, "Undefined_TMP/x");
  testing::internal::GetCapturedStderr();
  ::setenv("ZMTTMP", kit_.path("tmproot").c_str(), 1);
  // Succeeds without a reset because the earlier failures were not remembered.
  EXPECT_EQ(*get_variable("TMP"), tmp_of("00000001"));
}

TEST_F(TmpTest, FailuresAreFatal) {
  struct Case {
    const char* what;
    std::string zone_content;  // empty: no zone file
    bool counter;
    ProgramId program;
    std::string message;
  };
  const std::string z = zone_number();
  const std::vector<Case> cases = {
      {"counter missing", "", false, ProgramId::current,
       "Error reading '" + counter() + "' file\n\n"},
      {"zone number leaves the directory", "../x\n", true, ProgramId::current,
       "Error reading file '" + z + "'\n\n"},
      {"zone number too long", "123456789\n", true, ProgramId::current,
       "Error reading file '" + z + "'\n\n"},
      {"zone number names a variable", "$HOME\n", true, ProgramId::current,
       "Error reading file '" + z + "'\n\n"},
      {"zone file without a line", "\n", true, ProgramId::drillpath,
       "Error reading '" + z + "' file\n\n"},
  };
  // Both files are removed and written afresh for each case, so only the damage named in the case
  // is present. The zone numbers refused here would lead out of the root, exceed eight characters
  // or bring in a variable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(z.c_str());
    std::remove(counter().c_str());
    if (!c.zone_content.empty()) testkit::write_file(z, c.zone_content);
    if (c.counter) testkit::write_file(counter(), "00000001\n");
    // The whole comma expression runs in the child, so the selected profile does not carry over to
    // later cases. The message is escaped because EXPECT_EXIT takes a regular expression.
    EXPECT_EXIT((select_profile(c.program), get_variable("TMP")), ExitedWithCode(255),
                testing_kit::literal(c.message));
  }
}

TEST_F(TmpTest, UndefinedZoneAndUncreatableDirectoryAreFatal) {
  testkit::write_file(counter(), "00000001\n");
  // The variable is unset in the child only, so the parent still has its zone for the second
  // check.
  EXPECT_EXIT((::unsetenv("ZMTZONE"), get_variable("TMP")), ExitedWithCode(255),
              testing_kit::literal("Undefined variable : '$ZMTZONE'\nZMTZONE is not defined\n\n"));
  // A plain file as the root makes creating a directory below it fail. The number 00000002 in the
  // message also shows that the first failure drew nothing from the counter.
  testkit::write_file(kit_.path("plain"), "a file, not a directory");
  ::setenv("ZMTTMP", kit_.path("plain").c_str(), 1);
  EXPECT_EXIT(get_variable("TMP"), ExitedWithCode(255),
              testing_kit::literal("Could not create temporary directory '" + kit_.path("plain") +
                                   "/00000002'\n"));
}

// Children resolve TMP at the same moment and write down what they got.
std::vector<std::string> resolve_in_children(const std::vector<std::string>& zones,
                                             const std::string& out) {
  std::vector<int> children;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const std::string zone = zones[i];
    const std::string result = out + "/result" + std::to_string(i);
    // The child works on copies of the zone and result path. Its changes to the environment and to
    // memory never reach the parent, so the answer is handed back through a file.
    children.push_back(platform::fork_child([zone, result] {
      ::setenv("ZMTZONE", zone.c_str(), 1);
      testkit::write_file(result, get_variable("TMP").value_or("none"));
      return 0;
    }));
  }
  std::vector<std::string> results;
  // Waiting starts only after all children have been forked; waiting inside the first loop would
  // run them one after another and test no overlap.
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(platform::wait_child(children[i]), 0);
    results.push_back(testkit::read_file(out + "/result" + std::to_string(i)));
  }
  return results;
}

TEST_F(TmpTest, ProcessesDrawingAtOnceNeverShareANumber) {
  testkit::write_file(counter(), "00000100\n");
  std::vector<std::string> zones;
  for (int i = 0; i < 8; ++i) {
    zones.push_back(kit_.path("z" + std::to_string(i)));
    testkit::make_dirs(zones.back());
  }
  const std::vector<std::string> results = resolve_in_children(zones, kit_.path("."));
  const std::set<std::string> distinct(results.begin(), results.end());
  // Two processes reading the same counter value would produce equal paths, and the set would then
  // hold fewer than eight.
  EXPECT_EQ(distinct.size(), zones.size());
  // Eight draws raise hexadecimal 100 to 108, so no increment was lost.
  EXPECT_EQ(testkit::read_file(counter()), "00000108\n");
}

TEST_F(TmpTest, ProcessesInOneZoneShareItsNumber) {
  testkit::write_file(counter(), "00000100\n");
  const std::vector<std::string> results =
      resolve_in_children(std::vector<std::string>(8, zone()), kit_.path("."));
  // One process draws 101 and stores it for the zone, and the others must find it there. The
  // counter therefore rises by one, not by eight.
  for (const std::string& result : results) EXPECT_EQ(result, tmp_of("00000101"));
  EXPECT_EQ(testkit::read_file(counter()), "00000101\n");
}

}  // namespace
}  // namespace zmt::sys
