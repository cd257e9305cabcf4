// Message files and tables: syntax (comments, sections, conditions), merges
// with versions and '+' references, origins, program settings, the fatal
// syntax errors and the write-back through messages.tmp.
#include "system/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/profile.h"
#include "system/tests/system_kit.h"

namespace zmt::sys {
namespace {

using ::testing::ExitedWithCode;

// Checks how message files are parsed into tables, merged, changed by the program and written
// back. Each test writes small files under the kit's directory and loads them: a null table asks
// for a new one, while passing an existing table merges the file into it. Values are then read by
// section and key, and origins or error texts are compared with the path of the file that was
// written. Conditions in the files read environment variables, so those are set before loading.
// Tables are released with free_messages.
class MessagesTest : public ::testing::Test {
 protected:
  // Returns the full path because the expected origins and error texts quote it.
  std::string file(const std::string& name, const std::string& content) {
    const std::string path = kit_.path(name);
    testkit::write_file(path, content);
    return path;
  }
  MessageTable* load(const std::string& content) {
    return load_messages(nullptr, file("m.cfg", content));
  }
  testing_kit::EnvironmentKit kit_;
};

// Lists the raw texts, not the expanded values. When two sections share a name, the one
// find_section returns is listed, which is the first.
std::vector<std::string> entries(const MessageTable* table, const char* section) {
  std::vector<std::string> texts;
  const int s = find_section(table, section);
  for (int j = 0; j < entry_count(table, s); ++j) texts.push_back(*get_message(table, s, j));
  return texts;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
std::size_t round4(std::size_t n) { return (n + 3) / 4 * 4; }

// Text offset of the first entry version of a loaded file: the file's name
// comes first in the text storage, then a 12-byte header.
std::string first_version_reference(const std::string& path) {
  char text[16];
  // The name is stored with its NUL, hence the + 1. A path of 20 characters takes 21 bytes,
  // rounded to 24; with the header that makes 36, written as +(00000024).
  std::snprintf(text, sizeof text, "+(%08X)", static_cast<unsigned>(round4(path.size() + 1) + 12));
  return text;
}

TEST_F(MessagesTest, LinesBecomeEntriesOfSections) {
  MessageTable* table = load(
      "ignored before any section\n"
      "[one]\r\n"
      "  A = 1   # comment after blanks\n"
      "B = x##y\n"
      "# a whole comment line\n"
      "\n"
      "//x\n"
      "[two\n"
      "C=3\n"
      "[one]\n"
      "D = 4\n");
  ASSERT_NE(table, nullptr);
  // The repeated [one] is a section of its own, and "[two" opens a section even without its
  // closing bracket.
  EXPECT_EQ(section_count(table), 3);
  // Blanks at the start of a line and before a comment are kept, a doubled # stands for one, and a
  // line starting with // is an ordinary entry.
  EXPECT_EQ(entries(table, "one"), (std::vector<std::string>{"  A = 1   ", "B = x#y", "//x"}));
  EXPECT_EQ(entries(table, "two"), (std::vector<std::string>{"C=3"}));
  EXPECT_EQ(*section_name(table, 2), "one");  // a second section of that name
  // The key is found despite the blanks before it. The value loses the blanks after the equal sign
  // but keeps those at its end.
  EXPECT_EQ(*get_parameter(table, 0, "A"), "1   ");
  EXPECT_FALSE(get_parameter(table, 0, "D").has_value());  // the first "one" is searched
  std::int32_t entry = -1;
  EXPECT_EQ(*find_parameter(table, 1, "C", &entry), "3");
  std::string origin;
  EXPECT_EQ(message_origin(origin, table, entry), 0);
  // Lines are counted as they stand in the file, including the comment and the empty line.
  EXPECT_EQ(origin, "from '" + kit_.path("m.cfg") + "' line 9");
  // Section 0 holds entries 0 to 2. An index past the end, of an entry or of a section, gives no
  // value instead of failing.
  EXPECT_FALSE(get_message(table, 0, 3).has_value());
  EXPECT_FALSE(get_message(table, 7, 0).has_value());
  free_messages(table);
}

TEST_F(MessagesTest, LongLinesStayWhole) {
  const std::string value(300, 'v');
  MessageTable* table = load("[s]\nK = " + value + "\n");
  EXPECT_EQ(entries(table, "s").size(), 1u);
  EXPECT_EQ(*get_parameter(table, 0, "K"), value);
  free_messages(table);
}

TEST_F(MessagesTest, ConditionsSelectLines) {
  ::setenv("A", "yes", 1);
  // The warning is printed while the file loads, so the capture has to start before that.
  testing::internal::CaptureStderr();
  MessageTable* table = load(
      "[s]\n"
      "/if A\n"
      "k1\n"
      "/else\n"
      "n1\n"
      "/endif\n"
      "/if (A == yes)\n"
      "k2\n"
      "/endif\n"
      "/if A != yes\n"
      "n2\n"
      "/if A\n"  // nested inside a skipped part: skipped whole
      "n3\n"
      "/else\n"
      "n4\n"
      "/endif\n"
      "/else\n"
      "k3\n"
      "/endif\n"
      "/if U\n"  // undefined, no operator: false without a warning
      "n5\n"
      "/endif\n"
      "/if {U == x}\n"
      "n6\n"
      "/else\n"
      "k4\n"
      "/endif\n");
  // An unknown variable next to an operator warns and makes the condition false, so the /else part
  // with k4 is loaded.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "load_messages: file '" + kit_.path("m.cfg") +
                "' line 23, unknown variable : /if {U == x}\n\n");
  // k3 shows that the /else and /endif of the nested condition are matched to it, although the
  // part around them is skipped.
  EXPECT_EQ(entries(table, "s"), (std::vector<std::string>{"k1", "k2", "k3", "k4"}));
  free_messages(table);
}

std::string nested(int levels) {
  std::string text = "[s]\n";
  for (int i = 0; i < levels; ++i) text += "/if A\n";
  text += "deep\n";
  for (int i = 0; i < levels; ++i) text += "/endif\n";
  return text;
}

// Seven is the deepest nesting that loads; an eighth level is fatal.
TEST_F(MessagesTest, SevenLevelsOfConditionsLoad) {
  ::setenv("A", "1", 1);
  MessageTable* table = load(nested(7));
  EXPECT_EQ(entries(table, "s"), (std::vector<std::string>{"deep"}));
  free_messages(table);
}

// One faulty file with the two wordings of its message: current for the default profile, older for
// the secfilter profile. They differ in punctuation and in whether a line is given.
struct FatalCase {
  const char* what;
  std::string content;
  std::string current;  // message after the file name
  std::string older;
};

TEST_F(MessagesTest, SyntaxErrorsAreFatal) {
  ::setenv("A", "1", 1);
  const std::string f = kit_.path("m.cfg");
  const std::vector<FatalCase> cases = {
      {"eighth level", nested(8), "', line 9 : too many nested conditions: /if A",
       "' line 9, too many nested conditions: /if A\n"},
      {"else alone", "[s]\n/else\n", "', line 2 : '/else' without '/if'",
       "', line 2: '/else' without '/if'\n"},
      {"endif alone", "[s]\n/endif\n", "', line 2 : '/endif' without '/if'",
       "', line 2: '/endif' without '/if'\n"},
      {"unknown keyword", "[s]\n/include x\n", "', line 2 : Unknown keyword : '/include x'",
       "', line 2: Unknown keyword : '/include x'\n"},
      {"invalid operator", "[s]\n/if A = 1\n/endif\n", "', line 2 : invalid condition: /if A = 1",
       "' line 2, invalid condition: /if A = 1\n"},
      {"open at the end", "[s]\n/if A\nx\n", "', line -1 : '/if' without '/endif' at end of file.",
       "': '/if' without '/endif' at end of file.\n"},
      {"end inside a skipped part", "[s]\n/if U\nx\n", "', line 3 : '/if' without '/endif'",
       "', line 3 '/if' without '/endif'\n"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file("m.cfg", c.content);
    EXPECT_EXIT(load_messages(nullptr, path), ExitedWithCode(255),
                testing_kit::literal("load_messages: file '" + f + c.current + "\n"));
    // The inner parentheses keep the comma expression a single macro argument. The profile is
    // selected in the child process, so the next case starts again with the default one.
    EXPECT_EXIT((select_profile(ProgramId::secfilter), load_messages(nullptr, path)),
                ExitedWithCode(255),
                testing_kit::literal("load_messages: file '" + f + c.older + "\n"));
  }
}

TEST_F(MessagesTest, MergesMakeVersionsWithReferences) {
  const std::string base = file("base.cfg", "[var]\nPATH = /a\nK = 1\n");
  MessageTable* table = load_messages(nullptr, base);
  ASSERT_NE(table, nullptr);
  // A merge returns the table it was given, and sections the table lacks are added to it.
  ASSERT_EQ(load_messages(table, file("b.cfg", "[var]\nPATH = +;/b\nNEW = n\n[added]\nX = 2\n")),
            table);
  ASSERT_EQ(load_messages(table, file("c.cfg", "[var]\nPATH=+;/c ++ x\n")), table);
  // A single + stands for the value before the merge and ++ for a plus sign. So /a becomes /a;/b,
  // then /a;/b;/c + x.
  EXPECT_EQ(*get_parameter(table, 0, "PATH"), "/a;/b;/c + x");
  EXPECT_EQ(*get_parameter(table, 0, "K"), "1");
  EXPECT_EQ(*get_parameter(table, 0, "NEW"), "n");
  EXPECT_EQ(*get_parameter(table, find_section(table, "added"), "X"), "2");
  // The second version refers to the first by its offset in the text storage.
  const std::string second = *get_message(table, 0, 0);
  EXPECT_NE(second.find("++ x"), std::string::npos);
  std::int32_t entry = -1;
  // Gives the newest version, from c.cfg. Its header leads back to the version from b.cfg, and
  // that one to the version from base.cfg.
  find_parameter(table, 0, "PATH", &entry);
  const std::optional<MessageEntry> header = message_header(table, entry);
  ASSERT_TRUE(header.has_value());
  ASSERT_TRUE(message_header(table, header->previous).has_value());
  const std::int32_t first = message_header(table, header->previous)->previous;
  char expected[16];
  std::snprintf(expected, sizeof expected, "+(%08X)", static_cast<unsigned>(first));
  EXPECT_EQ(first_version_reference(base), expected);
  std::string origin;
  message_origin(origin, table, entry);
  EXPECT_EQ(origin, "from '" + kit_.path("c.cfg") + "' line 2");
  free_messages(table);
}

TEST_F(MessagesTest, ReferenceTextOfTheFirstMerge) {
  const std::string base = file("base.cfg", "[var]\nPATH = /a\n");
  MessageTable* table = load_messages(nullptr, base);
  load_messages(table, file("b.cfg", "[var]\nPATH = +;/b\n"));
  // The + has been replaced by the offset of the version it refers to, so the text no longer
  // depends on which version is the newest.
  EXPECT_EQ(*get_message(table, 0, 0), "PATH = " + first_version_reference(base) + ";/b");
  free_messages(table);
}

TEST_F(MessagesTest, MergingANonParameterIsFatal) {
  MessageTable* table = load("[var]\nA = 1\n");
  // Without an equal sign there is no key by which to find the entry to change.
  const std::string merged = file("bad.cfg", "[var]\njust text\n");
  EXPECT_EXIT(
      load_messages(table, merged), ExitedWithCode(255),
      testing_kit::literal("load_messages: file '" + merged +
                           "', trying to modify a non-parameter message: [var] just text\n\n"
                           "load_messages: file '" +
                           merged + "', line 0 : Error loading file.\n"));
  free_messages(table);
}

TEST_F(MessagesTest, LonePlusAndUnresolvedReferencesByProfile) {
  MessageTable* table = load("[s]\nA = x+y\nB = +(0000FFF0)z\n");
  // This + has no earlier version to refer to, and the default profile leaves it as a plain
  // character.
  EXPECT_EQ(*get_parameter(table, 0, "A"), "x+y");
  // The offset lies far beyond the text of so small a table, so the reference cannot be resolved.
  EXPECT_EQ(*get_parameter(table, 0, "B"), "$(ZMTNULL)+(0000FFF0)z");
  // The profile matters when a value is read, not when the file is loaded: the same table now
  // gives other texts.
  select_profile(ProgramId::flatmaker);
  EXPECT_EQ(*get_parameter(table, 0, "A"), "x$(ZMTNULL)y");
  EXPECT_EQ(*get_parameter(table, 0, "B"), "$(ZMTNULL)(0000FFF0)z");
  free_messages(table);
}

TEST_F(MessagesTest, AReferenceToItselfEnds) {
  const std::string path = kit_.path("m.cfg");
  // The text offset of the first entry version names that version itself.
  const std::string self = first_version_reference(path);
  MessageTable* table = load("[s]\nA = x" + self + "\n");
  const std::string value = *get_parameter(table, 0, "A");
  // Each expansion puts another x in front, so expansion must stop at some depth. The test fixes
  // the first 50 and the ending, not the exact depth.
  EXPECT_EQ(value.substr(0, 50), std::string(50, 'x'));
  EXPECT_EQ(value.substr(value.size() - 10 - self.size()), "$(ZMTNULL)" + self);
  free_messages(table);
}

TEST_F(MessagesTest, ProgramSettingsAndUnsetEntries) {
  MessageTable* table = load("[s]\nA = 1\nB = 2\nA = 3\n");
  EXPECT_EQ(set_parameter(table, 0, "A = +0"), 0);
  // The + is the old value 1, so 1 followed by 0 gives "10".
  EXPECT_EQ(*get_parameter(table, 0, "A"), "10");
  std::int32_t entry = -1;
  find_parameter(table, 0, "A", &entry);
  std::string origin;
  message_origin(origin, table, entry);
  EXPECT_EQ(origin, "set by program");
  EXPECT_EQ(set_parameter(table, 0, "C = new"), 0);
  EXPECT_EQ(entries(table, "s").back(), "C = new");
  testing::internal::CaptureStderr();
  EXPECT_EQ(set_parameter(table, 0, "no equal sign"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "set_parameter : The program is trying to modify a non-parameter message: [s] no equal "
            "sign\n\n");
  EXPECT_EQ(unset_parameter(table, 0, "A"), 0);
  // The entry is emptied but keeps its place, so the entries after it keep their numbers.
  EXPECT_EQ(*get_message(table, 0, 0), "");
  EXPECT_EQ(*get_parameter(table, 0, "A"), "3");  // the next entry of that key
  EXPECT_EQ(unset_parameter(table, 0, "Z"), -2);
  // The gap at entry 4 is filled with the text "undefined message".
  EXPECT_EQ(set_message(table, 0, 5, "six"), 0);  // two past the last entry (3)
  EXPECT_EQ(entries(table, "s"), (std::vector<std::string>{"", "B = 2", "A = 3", "C = new",
                                                           "undefined message", "six"}));
  EXPECT_EQ(set_message(table, 0, 1, "B = 5"), 0);
  EXPECT_EQ(*get_parameter(table, 0, "B"), "5");
  free_messages(table);
}

TEST_F(MessagesTest, MissingFilesChangeNothing) {
  // Without a table to return, a missing file gives null; an existing table comes back unchanged.
  EXPECT_EQ(load_messages(nullptr, kit_.path("absent.cfg")), nullptr);
  MessageTable* table = new_messages();
  EXPECT_EQ(load_messages(table, kit_.path("absent.cfg")), table);
  EXPECT_EQ(section_count(table), 0);
  free_messages(table);
}

TEST_F(MessagesTest, TablesAreWrittenBack) {
  const std::string target = file("w.cfg", "[s]\nA = 1\nplain\n[t]\nB = 2\n");
  MessageTable* table = load_messages(nullptr, target);
  load_messages(table, file("other.cfg", "[s]\nA = +;2\n"));
  set_parameter(table, 0, "P = q");
  EXPECT_EQ(store_messages(table, target), 0);
  // References are written as a bare + again, since offsets mean nothing outside this table. The
  // setting made by the program goes to the end of its section.
  EXPECT_EQ(testkit::read_file(target), "[s]\nA = +;2\nplain\nP = q\n[t]\nB = 2\n");
  // The temporary file used for writing must not remain beside the target.
  EXPECT_FALSE(testkit::file_exists(kit_.path("messages.tmp")));

  MessageTable* again = load_messages(nullptr, file("p.cfg", "[s]\nA = 1\nplain\n"));
  load_messages(again, file("q.cfg", "[s]\nA = 9\n"));
  set_parameter(again, 0, "N = v");
  set_parameter_mode(false);  // settings made outside parameter mode are not stored
  set_parameter(again, 0, "M = off");
  // The mode holds for later settings too, so it is switched back on.
  set_parameter_mode(true);
  EXPECT_EQ(store_parameters(again, kit_.path("p.cfg")), 0);
  // The version from p.cfg is written, not the merged one; program settings are.
  EXPECT_EQ(testkit::read_file(kit_.path("p.cfg")), "[s]\nA = 1\nplain\nN = v\n");
  free_messages(table);
  free_messages(again);
}

TEST(Messages, NewlinesAreUnescaped) {
  // The characters are a, backslash, n, b, backslash, backslash, n. A doubled backslash is no
  // escape: the first stays and the second forms a newline with the n.
  std::string text = "a\\nb\\\\n";
  unescape_newlines(text);
  EXPECT_EQ(text, "a\nb\\\n");
}

TEST_F(MessagesTest, NewlinesAreUnescapedInTables) {
  MessageTable* table = load("[s]\nline\\none\nK = a\\nb\n");
  // Loading keeps the two characters as written; this call converts plain lines and parameters
  // alike.
  unescape_messages(table);
  EXPECT_EQ(*get_message(table, 0, 0), "line\none");
  EXPECT_EQ(*get_parameter(table, 0, "K"), "a\nb");
  free_messages(table);
}

}  // namespace
}  // namespace zmt::sys
