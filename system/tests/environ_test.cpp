// The environment: process environment first, then the layered environ.cfg
// files (base, then the directories of ENV from the last to the first), the
// settings made after the base, origins, walks and the extra tables.
#include "system/environ.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "system/hooks.h"
#include "system/messages.h"
#include "system/tests/system_kit.h"

namespace zmt::sys {
namespace {

using ::testing::ExitedWithCode;

// The kit supplies the home directory and the base file; layer adds further configuration
// directories beside them. Files have to be written before the first lookup that needs the table,
// because that lookup loads it.
class EnvironTest : public ::testing::Test {
 protected:
  // Writes an environ.cfg into a directory of its own and returns that directory, ready to be put
  // into an ENV list.
  std::string layer(const std::string& name, const std::string& content) {
    testkit::make_dirs(kit_.path(name));
    testkit::write_file(kit_.path(name) + "/environ.cfg", content);
    return kit_.path(name);
  }
  testing_kit::EnvironmentKit kit_;
};

TEST_F(EnvironTest, FirstDirectoryOfEnvHasTheFinalSay) {
  // A leading + appends to the value read so far instead of replacing it. P starts as b0 in the
  // base, B makes it b0;b, and A, first in ENV and so read last, makes it b0;b;a.
  const std::string a = layer("A", "[var]\nX = A\nP = +;a\n/if WINDOWS == 1\nW = yes\n/endif\n");
  const std::string b = layer("B", "[var]\nX = B\nP = +;b\n");
  struct Case {
    const char* what;
    std::string env;
  };
  // The second list mixes a comma, a blank and trailing slashes as separators and endings. The
  // base named in it must not be read again: between B and A it would set P back to b0 and the
  // result would be b0;a.
  for (const Case& c :
       {Case{"two layers", a + ";" + b},
        Case{"base listed between them", a + "," + kit_.home() + "/config/ " + b + "/"}}) {
    SCOPED_TRACE(c.what);
    kit_.write_base("[var]\nX = base\nP = b0\nT = v   \n/if Q\nX = q\n/endif\n", c.env);
    EXPECT_EQ(*get_variable("X"), "A");
    EXPECT_EQ(*get_variable("P"), "b0;b;a");
    EXPECT_EQ(*get_variable("W"), "yes");  // set after the base, before the layers
    EXPECT_EQ(*get_variable("PC"), "1");
    EXPECT_EQ(*get_variable("T"), "v");
    EXPECT_FALSE(get_variable("Q").has_value());
    std::string origin;
    EXPECT_EQ(variable_origin(origin, "X"), 0);
    EXPECT_EQ(origin, "from '" + a + "/environ.cfg' line 2");
    EXPECT_EQ(variable_origin(origin, "WINDOWS"), 0);
    EXPECT_EQ(origin, "set by program");
    // Drops the loaded table; without this the second case would be answered from the files of the
    // first.
    reset_environment();
  }
}

TEST_F(EnvironTest, OriginOfAResolvedValueTracesItsReferencesOnce) {
  const std::string b = layer("B", "[var]\nP = +;b\n");
  kit_.write_base("[var]\nP = b0\n", b);
  EXPECT_EQ(*get_variable("P"), "b0;b");  // loads the table, traces silent
  // Tracing is switched on only after the table is loaded, so that output of the load cannot be
  // mistaken for output of variable_origin.
  set_verbose(true);
  testing::internal::CaptureStdout();
  std::string origin;
  EXPECT_EQ(variable_origin(origin, "P"), 0);
  const std::string traced = testing::internal::GetCapturedStdout();
  set_verbose(false);
  EXPECT_EQ(origin, "from '" + b + "/environ.cfg' line 2");
  EXPECT_EQ(traced, "");  // the origin reads the entry; it resolves nothing
}

TEST_F(EnvironTest, OnlyTheBaseWhenEnvListsIt) {
  kit_.write_base("[var]\nX = base\n");
  EXPECT_EQ(*get_variable("X"), "base");
  EXPECT_EQ(section_count(environment_table()), 2);
}

TEST_F(EnvironTest, ALayerMayChangeEnv) {
  const std::string a = layer("A", "[var]\nX = A\n");
  const std::string b =
      layer("B", "[var]\nX = B\n[path]\nENV = " + a + ";" + kit_.path("B") + "\n");
  const std::string c = layer("C", "[var]\nX = C\n");
  // The walk starts at the end of ENV, so B is read first and replaces the list with A;B. The walk
  // goes on with A under the new list, and C never gets to set X.
  kit_.write_base("[var]\nX = base\n", c + ";" + b);
  EXPECT_EQ(*get_variable("X"), "A");  // C is no longer listed once B is read
}

TEST_F(EnvironTest, ProcessEnvironmentComesFirstAndNeedsNoFiles) {
  ::unsetenv("ZMTHOME");
  ::setenv("X", "from process", 1);
  ::setenv("TXTPATH", "/t1;/t2", 1);
  EXPECT_EQ(*get_variable("X"), "from process");
  EXPECT_EQ(*get_path_variable("TXT"), "/t1;/t2");
  // No table exists after two successful lookups, which shows that neither of them tried to load
  // the files; without ZMTHOME a load would have stopped the run.
  EXPECT_EQ(environment_table(), nullptr);
  std::string origin;
  variable_origin(origin, "X");
  EXPECT_EQ(origin, "from environment");
  path_variable_origin(origin, "TXT");
  EXPECT_EQ(origin, "from environment 'TXTPATH'");
}

TEST_F(EnvironTest, PathVariablesFromTheTable) {
  kit_.write_base("[var]\n", "", "CFG = /c1 /c2  \n");
  // Trailing blanks are dropped, but the blank between the two directories belongs to the value.
  EXPECT_EQ(*get_path_variable("CFG"), "/c1 /c2");
  EXPECT_FALSE(get_path_variable("NONE").has_value());
}

TEST_F(EnvironTest, LoadFailuresAreFatal) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and receive the kit as an argument.
    void (*prepare)(const testing_kit::EnvironmentKit&);
    std::string message;
  };
  const std::vector<Case> cases = {
      // The message names the variable looked up, which only a configuration
      // could have defined.
      {"no home", [](const testing_kit::EnvironmentKit&) { ::unsetenv("ZMTHOME"); },
       "The environment variable 'X' is not defined, and no ZMTHOME names a configuration that "
       "defines it\n\n"},
      {"no base file",
       [](const testing_kit::EnvironmentKit& kit) { std::remove(kit.base_file().c_str()); },
       "Error loading '" + kit_.base_file() + "'\n\n"},
      {"no ENV",
       [](const testing_kit::EnvironmentKit& kit) {
         testkit::write_file(kit.base_file(), "[var]\n");
       },
       "Undefined path : '?ENV'\nError loading 'environ.cfg' files\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The comma expression runs the preparation inside the child process, so the removed file or
    // variable there ends with the child and its environment changes do not reach the next case.
    EXPECT_EXIT((c.prepare(kit_), get_variable("X")), ExitedWithCode(255),
                testing_kit::literal(c.message));
  }
}

TEST_F(EnvironTest, WalkOverVariables) {
  // The walk ends at the first line that is not a parameter, so K3 is not visited, and the result
  // is still 0.
  kit_.write_base("[var]\nK1 = a\nK2 = b\nnot a parameter\nK3 = c\n");
  std::vector<std::pair<std::string, std::string>> seen;
  EXPECT_EQ(for_each_variable([&](const std::string& key, const std::string& value) {
              seen.emplace_back(key, value);
              return 0;
            }),
            0);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"K1", "a"}, {"K2", "b"}}));
  // A nonzero result from the callback is handed back as the result of the walk, here 7 at K2.
  EXPECT_EQ(for_each_variable(
                [](const std::string& key, const std::string&) { return key == "K2" ? 7 : 0; }),
            7);
}

TEST(EnvironText, TrimAndSplit) {
  // The explicit length of 7 keeps the final NUL in the string; trimming has to remove it along
  // with the tab and the blanks.
  std::string text = std::string("\t a b \0", 7);
  EXPECT_EQ(trim_blanks(text), "a b");
  std::string key, value;
  // The split is made at the first equals sign, so a later one stays part of the value.
  EXPECT_EQ(split_parameter("  K  = v = w ", key, value), 0);
  EXPECT_EQ(key, "K");
  EXPECT_EQ(value, "v = w");
  // Both outputs still hold K and its value from the call above, so the check after this one shows
  // that a failure clears them.
  EXPECT_EQ(split_parameter("none", key, value), -1);
  EXPECT_TRUE(key.empty() && value.empty());
}

TEST_F(EnvironTest, ListAndSearchTables) {
  const std::string a = layer("A", "");
  const std::string b = layer("B", "");
  testkit::write_file(a + "/list.cfg", "[files]\nK = +a\n");
  testkit::write_file(b + "/list.cfg", "[files]\nK = b\nL = only b\n");
  ::setenv("X", a.c_str(), 1);
  // The directory list is itself expanded, so $X stands for A. The last directory is read first: K
  // becomes b, then the +a of the first directory appends to it and gives ba.
  EXPECT_EQ(load_list_messages("list.cfg", "$X;" + b), 0);
  EXPECT_EQ(*get_list_parameter("files", "K"), "ba");
  EXPECT_EQ(*get_list_parameter("files", "L"), "only b");
  EXPECT_FALSE(get_list_parameter("none", "K").has_value());
  EXPECT_EQ(load_list_messages("", "whatever"), 0);

  ::setenv("CFGPATH", (a + ";" + b).c_str(), 1);
  testkit::write_file(b + "/search.cfg", "[s]\nfirst\nS = 1\n");
  // ?CFG takes its directories from CFGPATH. A holds no search.cfg, so the file in B is found; its
  // line without an equals sign becomes message 0 of the section.
  EXPECT_EQ(load_search_messages("search.cfg", "?CFG"), 0);
  EXPECT_EQ(*get_search_parameter("s", "S"), "1");
  EXPECT_EQ(*get_search_message("s", 0), "first");
  EXPECT_EQ(load_search_messages("absent.cfg", "?CFG"), -1);
  free_search_messages();
  EXPECT_FALSE(get_search_parameter("s", "S").has_value());
}

}  // namespace
}  // namespace zmt::sys
