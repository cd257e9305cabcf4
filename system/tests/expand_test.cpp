// Name expansion: the three spellings, doubled signs, undefined names and
// their substitutes, nested values, the room of the field, the separator
// normalisation and the string and by-reference forms.
#include "system/expand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "system/hooks.h"
#include "system/profile.h"
#include "system/tests/system_kit.h"

namespace zmt::sys {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Holds an environment kit so that looking up an undefined name finds a configuration to load
// instead of ending the run with a fatal error.
class ExpandTest : public ::testing::Test {
 protected:
  static void set(const Env& env) {
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  }
  testing_kit::EnvironmentKit kit_;  // undefined names load an empty table
};

// Builds a fixed-length field as the expansion routines take it. The length of the string is the
// size of the field, so it also decides how much room a result has.
std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

struct Case {
  const char* what;
  Env env;
  std::string input;
  std::size_t length;
  std::string expected;  // the field's text after the call (blank-padded)
  int code;
};

// One call per row, with the code and the whole field checked. Code 0 is a full expansion and -43
// one in which an undefined name was replaced by its substitute. With -32 (no room) and -31
// (unclosed bracket or endless nesting) the field must come back exactly as it went in.
TEST_F(ExpandTest, ExpchaineTable) {
  // The usable room is one character less than the field: in a field of 4, abc passes and abcd
  // gives -32. Values are expanded again, so $(A) becomes $B,$C and then 1,2. A value that leads
  // back to itself would grow without end and is refused with -31.
  const std::vector<Case> cases = {
      {"bare name runs to a terminator", {{"A>", "y"}}, "$A>", 20, "y", 0},
      {"bare name ends at a dot", {{"A", "x"}}, "$A.b", 20, "x.b", 0},
      {"parentheses", {{"A", "x"}}, "$(A)/y", 20, "x/y", 0},
      {"braces", {{"A", "x"}}, "${A}/y", 20, "x/y", 0},
      {"bare before a separator", {{"A", "x"}}, "$A\\y", 20, "x\\y", 0},
      {"doubled dollar", {{"A", "x"}}, "$$A", 20, "$A", 0},
      {"doubled question mark", {}, "??P", 20, "?P", 0},
      {"value with doubled dollar expanded again", {{"B", "$$C"}}, "$B", 20, "$C", 0},
      {"nested value", {{"A", "$B,$C"}, {"B", "1"}, {"C", "2"}}, "<$(A)>", 20, "<1,2>", 0},
      {"nested value expanding to nothing keeps one blank",
       {{"A", "$B"}, {"B", ""}},
       "x${A}y",
       20,
       "x y",
       0},
      {"nested value loses its trailing blanks",
       {{"A", "$B"}, {"B", "b  "}},
       "x${A}y",
       20,
       "xby",
       0},
      {"undefined without ZMTNULL", {}, "$X/y", 30, "Undefined_X/y", -43},
      {"ZMTNULL with a dollar", {{"ZMTNULL", "<$>"}}, "$X/y", 30, "<X>/y", -43},
      {"ZMTNULL without a dollar", {{"ZMTNULL", "none"}}, "$X", 30, "none", -43},
      {"undefined early, nested later",
       {{"B", "$C"}, {"C", "z"}},
       "$U;$B",
       30,
       "Undefined_U;z",
       -43},
      {"empty name", {}, "a$/b", 30, "aUndefined_/b", -43},
      {"path variable", {{"TXTPATH", "/a;/b"}}, "?TXT/f", 30, "/a;/b/f", 0},
      {"dollar inside a path-variable name", {{"A$BPATH", "p"}}, "?A$B/f", 30, "p/f", 0},
      {"undefined path variable", {}, "?X/f", 30, "Undefined_X/f", -43},
      {"bytes above 127 are characters", {{"A", "x"}}, "\xe9$(A)\xe9", 20, "\xe9x\xe9", 0},
      {"trailing control characters ignored", {{"A", "x"}}, std::string("$A\t\0", 4), 20, "x", 0},
      {"text of L-1 characters fits", {}, "abc", 4, "abc", 0},
      {"text of L characters is refused", {}, "abcd", 4, "abcd", -32},
      {"value that does not fit", {{"A", "12345"}}, "$A", 5, "$A", -32},
      {"unclosed brace", {{"A", "x"}}, "${A/y", 20, "${A/y", -31},
      {"unclosed parenthesis", {{"A", "x"}}, "$(A/y", 20, "$(A/y", -31},
      {"self reference stops", {{"A", "<$(A)>"}}, "$A", 200, "$A", -31},
      {"circle of two", {{"A", "$B"}, {"B", "$A"}}, "x$A", 200, "x$A", -31},
      {"substitute naming another undefined name", {{"ZMTNULL", "$(N_$)"}}, "$X", 200, "$X", -31},
      {"substitute expanded again", {{"ZMTNULL", "<$>$(B)"}, {"B", "b"}}, "$X", 30, "<X>b", -43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set(c.env);
    std::string field = padded(c.input, c.length);
    // Rows with undefined names write warnings to stderr; they are captured here to keep them out
    // of the test output, and their text is checked in a separate test.
    testing::internal::CaptureStderr();
    EXPECT_EQ(expchaine(field), c.code);
    testing::internal::GetCapturedStderr();
    // Comparing up to the full length also catches remains of a longer earlier text behind a
    // shorter result.
    EXPECT_EQ(field, padded(c.expected, c.length));
    // Rows share names such as A and B, and a ZMTNULL left behind would change the substitute
    // expected in later rows.
    for (const auto& [name, value] : c.env) ::unsetenv(name.c_str());
  }
}

TEST_F(ExpandTest, UndefinedNamesAreWarned) {
  std::string field = padded("$X ?Y", 40);
  testing::internal::CaptureStderr();
  // An undefined name does not end the expansion: the second name is still looked up and warned
  // about, and the code is returned once for both.
  EXPECT_EQ(expchaine(field), -43);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Undefined variable : '$X'\nUndefined path : '?Y'\n");
}

TEST_F(ExpandTest, DoubledDollarWithoutRoomShowsTextByProfile) {
  struct ProfileCase {
    ProgramId program;
    std::string message;
  };
  ::setenv("A", "wxyz", 1);  // fills the room of four, before the doubled sign
  // The field of 5 leaves room for 4 characters, which wxyz uses up, so the single dollar made
  // from the doubled one has no place. The profiles differ only in the dots shown after the text
  // in the message.
  for (const ProfileCase& c :
       {ProfileCase{ProgramId::current, " expchaine($A$$...) : buffer too small !\n"},
        ProfileCase{ProgramId::drillpath, " expchaine($A$$) : buffer too small !\n"}}) {
    select_profile(c.program);
    std::string field = padded("$A$$", 5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(expchaine(field), -32);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(field, padded("$A$$", 5));
  }
}

TEST_F(ExpandTest, FoundValuesAreTracedInVerboseMode) {
  ::setenv("A", "x", 1);
  set_verbose(true);
  std::string field = padded("$A", 10);
  testing::internal::CaptureStdout();
  EXPECT_EQ(expchaine(field), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  - A = 'x' from environment\n");
  // The trace cuts the value to 80 characters and adds three dots. The field of 100 is wide enough
  // for the whole 90, so the cut concerns the trace and not the expansion.
  const std::string long_value(90, 'v');
  ::setenv("B", long_value.c_str(), 1);
  std::string wide = padded("$B", 100);
  testing::internal::CaptureStdout();
  EXPECT_EQ(expchaine(wide), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  - B = '" + std::string(80, 'v') + "...' from environment\n");
}

// Backslashes become slashes, repeated slashes become one, and a /./ in the middle shrinks to a
// slash. This is a single pass, so a/././b keeps one of its two dots. A dot at the very start or
// end stays, and a/../b is not resolved.
TEST(ExpandPath, SeparatorsAreNormalised) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:/a//b/./c", "C:/a/b/c"}, {"a\\b", "a/b"},          {"a/./c/./b", "a/c/b"},
      {"a/././b", "a/./b"},        {"./a", "./a"},           {"a/.", "a/."},
      {"a/../b", "a/../b"},        {"\\\\srv\\x", "/srv/x"}, {"a/.b/c", "a/.b/c"},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    std::string field = padded(input, 30);
    EXPECT_EQ(expand_path(field), 0);
    EXPECT_EQ(field, padded(expected, 30));
  }
}

TEST_F(ExpandTest, ExpandPathNormalisesAfterUndefinedNames) {
  std::string field = padded("$X//a", 30);
  testing::internal::CaptureStderr();
  // The code -43 still delivers a usable text, so the separators are normalised in it too:
  // Undefined_X//a becomes Undefined_X/a.
  EXPECT_EQ(expand_path(field), -43);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(field, padded("Undefined_X/a", 30));
}

TEST_F(ExpandTest, StringFormLeavesRoomOrRefuses) {
  ::setenv("A", "/z", 1);
  std::string name = "$A//b";  // 5 characters
  // The size has to exceed the text by at least two: for 5 characters, 6 is refused with -42 and 7
  // is accepted. A refusal leaves the name as it was.
  EXPECT_EQ(expand_path_string(name, 6), -42);
  EXPECT_EQ(name, "$A//b");
  EXPECT_EQ(expand_path_string(name, 7), 0);
  EXPECT_EQ(name, "/z/b");
  std::string kept = "${A";
  // An error of the expansion itself comes through with its own code, and the string is not
  // replaced.
  EXPECT_EQ(expand_path_string(kept, 40), -31);
  EXPECT_EQ(kept, "${A");
  std::string plain = "$A//b";
  // Expands without normalising, so the double slash from the input remains in the result.
  EXPECT_EQ(expchaine_string(plain, 40), 0);
  EXPECT_EQ(plain, "/z//b");
}

TEST_F(ExpandTest, ByReferenceForms) {
  ::setenv("A", "x", 1);
  std::string result = padded("old", 6);
  int error = 0;
  // The name does not fit the result field of 6, before or after expansion. The error is set and
  // the result keeps its earlier contents.
  wexpand_path("$A//long1", result, error);
  EXPECT_EQ(error, -32);
  EXPECT_EQ(result, padded("old", 6));
  // Without its trailing blanks the name has 5 characters, just the room a field of 6 offers;
  // counted with them it would be refused.
  wexpand_path("$A//b     ", result, error);  // trailing blanks do not count
  EXPECT_EQ(error, 0);
  EXPECT_EQ(result, padded("x/b", 6));
  // Unlike the call above, this form keeps the double slash.
  wexpchaine("$A//b", result, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(result, padded("x//b", 6));
}

}  // namespace
}  // namespace zmt::sys
