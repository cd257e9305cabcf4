// Text tables: numbered lines of loaded files, the missing-line text, the
// limits of the table, the plain reader and the label tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "partdata/tests/tool_zone.h"
#include "partdata/texttab.h"
#include "platform/fixed_text.h"

namespace zmt::data {
namespace {

using platform::FixedText;
using testing::ToolZone;

// Checks numbered text lines fetched from files by name, the plain file reader and the label
// tables. The tests write their files into a fresh ToolZone; bare names work once the current
// directory is set there, and language files are found through the environment the zone sets.
// Loaded files stay in a table that later calls share, so the order of calls shows in the results:
// the first request for an absent file reads differently from the second.
std::string numbered_lines(int count, const std::string& prefix = "line ") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

struct Line {
  std::string text;
  int length;
};

Line line_of(std::string_view file, int n) {
  FixedText text(40);
  // A call that left the length unset would show as -1.
  int length = -1;
  chtext(file, n, text, length);
  return {text.str(), length};
}

TEST(TextTable, LinesAndTheMissingLineText) {
  ToolZone zone;
  // Bare names resolve in the zone, and messages quoting them have a fixed length that the cases
  // can state.
  std::filesystem::current_path(zone.zone_dir());
  testkit::write_file(zone.zone("t3.txt"), "first\n  two  \n" + std::string(75, 'w') + "\n");
  // The length covers the full message, not just the 40 characters that fit: 34 for the base text,
  // 9 blanks and 16 for "(file not found)" make 59. Leading blanks count and trailing ones do not,
  // so "  two  " has length 5.
  const struct {
    const char* file;
    int n;
    std::string text;  // 40 characters
    int length;
  } cases[] = {
      {"t3.txt", 1, "first", 5},
      {"t3.txt", 2, "  two", 5},
      {"t3.txt", 3, std::string(40, 'w'), 70},  // lines are kept to 70 characters
      {"t3.txt", 4, "No text in file \"t3.txt\" at line 4", 34},
      {"t3.txt", 0, "No text in file \"t3.txt\" at line 0", 34},
      {"t3.txt", -7, "No text in file \"t3.txt\" at line -7", 35},
      // Only the call that tried to load the file says it was not found.
      {"no.txt", 5, "No text in file \"no.txt\" at line 5     ", 59},
      {"no.txt", 5, "No text in file \"no.txt\" at line 5", 34},
  };
  for (const auto& c : cases) {
    const Line got = line_of(c.file, c.n);
    EXPECT_EQ(got.text, FixedText(40, c.text).str()) << c.file << " " << c.n;
    EXPECT_EQ(got.length, c.length) << c.file << " " << c.n;
  }
  // At width 70 the note would be visible, so its absence is real and not an effect of the cut at
  // 40.
  FixedText whole(70);
  int length = 0;
  chtext("no.txt", 6, whole, length);
  EXPECT_EQ(whole.trimmed(), "No text in file \"no.txt\" at line 6");
}

TEST(TextTable, NotFoundIsSaidOnTheLoadingCallOnly) {
  ToolZone zone;
  std::filesystem::current_path(zone.zone_dir());
  FixedText text(70);
  int length = 0;
  chtext("n.txt", 5, text, length);
  EXPECT_EQ(text.trimmed(), "No text in file \"n.txt\" at line 5         (file not found)");
  chtext("n.txt", 5, text, length);
  EXPECT_EQ(text.trimmed(), "No text in file \"n.txt\" at line 5");
}

TEST(TextTable, TheLanguageFilesAreFoundAlongTheTextPath) {
  ToolZone zone;
  testkit::write_file(zone.zone("txt/textg.ang"), numbered_lines(3, "g"));
  testkit::write_file(zone.zone("txt/texte.ang"), numbered_lines(3, "e"));
  FixedText text(10);
  int length = 0;
  chtextg(2, text, length);
  EXPECT_EQ(text.trimmed(), "g2");
  chtexte(3, text, length);
  EXPECT_EQ(text.trimmed(), "e3");
  EXPECT_EQ(length, 2);
}

TEST(TextTable, TheLanguageChoosesTheFiles) {
  ToolZone zone;
  testkit::write_file(zone.zone("txt/textg.ang"), "Tool radius\n");
  testkit::write_file(zone.zone("txt/textg.fra"), "Rayon de l'outil\n");
  zone.labels({"1=Feed rate . . . ."});
  ToolZone::fixture("texts", zone.zone("txt/texte.fra"), {"1=Avance . . . ."});
  const struct {
    const char* language;
    const char* text;
    const char* label;
  } cases[] = {{"ang", "Tool radius", "Feed rate . . . ."},
               {"fra", "Rayon de l'outil", "Avance . . . ."}};
  for (const auto& c : cases) {
    ::setenv("ZMTLANG", c.language, 1);
    // Loaded files stay in the tables, so they are dropped before the other language's lines are
    // asked for.
    reset_text_tables();
    FixedText text(40);
    int length = 0;
    chtextg(1, text, length);
    EXPECT_EQ(text.trimmed(), c.text) << c.language;
    loadtexte();
    ASSERT_NE(texte_line(1), nullptr) << c.language;
    EXPECT_EQ(texte_line(1)->text.trimmed(), c.label) << c.language;
  }
}

// The DeathTest suffix makes gtest run this suite ahead of the others, before their files occupy
// the table.
TEST(TextTableDeathTest, LimitsOfTheTable) {
  ToolZone zone;
  std::filesystem::current_path(zone.zone_dir());
  for (int k = 1; k <= 11; ++k)
    testkit::write_file(zone.zone("f" + std::to_string(k) + ".txt"), "x\n");
  // Each file fits alone, but together they need 1200 lines where 1000 are available.
  testkit::write_file(zone.zone("a.txt"), numbered_lines(600));
  testkit::write_file(zone.zone("b.txt"), numbered_lines(600));
  const struct {
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {{"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt", "f6.txt", "f7.txt", "f8.txt", "f9.txt",
        "f10.txt", "f11.txt"},
       " Cannot load \"f11.txt\" - maximum of 10 files only.\n"},
      {{"a.txt", "b.txt"}, " Internal array \"texte\" too small (1000) to load file \"b.txt\".\n"},
  };
  for (const auto& c : cases) {
    // The statement runs in a child process, which must end with code 1. The files it loads and
    // its redirected stdout leave this process untouched, so each case starts from the same table.
    EXPECT_EXIT(
        {
          testing::console_to_file(zone.zone("console.txt"));
          for (const std::string& f : c.files) line_of(f, 1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(testkit::read_file(zone.zone("console.txt")),
              " Fatal error in chtext (chtexg) : \n" + c.message +
                  " Program terminated.\nStop - Program terminated.\n");
  }
  // Ten files fit, and a file following another starts after its lines.
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(line_of("f" + std::to_string(k) + ".txt", 1).text, FixedText(40, "x").str());
  }
}

TEST(ReadText, StatusAndCount) {
  ToolZone zone;
  testkit::write_file(zone.zone("five.txt"), numbered_lines(5));
  // With room for 3 of 5 lines the count is 4, one past the room, and status -1 tells it apart
  // from a complete read.
  const struct {
    std::string name;
    std::size_t room;
    int count, status;
  } cases[] = {
      {zone.zone("five.txt"), 10, 5, 0},
      {zone.zone("five.txt"), 5, 5, 0},
      {zone.zone("five.txt"), 3, 4, -1},
      {zone.zone("missing.txt"), 10, 0, 1},
  };
  for (const auto& c : cases) {
    std::vector<FixedText> lines(c.room, FixedText(6));
    int count = -1, status = -9;
    readtext(c.name, lines, count, status);
    EXPECT_EQ(count, c.count) << c.room;
    EXPECT_EQ(status, c.status) << c.room;
    // The smallest room is 3, so index 2 exists, and lines that fitted are kept even on overflow.
    if (c.count > 0) {
      EXPECT_EQ(lines[2].str(), "line 3");
    }
  }
}

TEST(LabelTable, TextsWithTheirLengths) {
  ToolZone zone;
  zone.labels(
      {"--count", "4", "1=Tool radius . . . .", "2=Corner radius of the tool|12", "4=last"});
  loadtexte();
  const struct {
    int n;
    const char* text;
    int length;
  } cases[] = {{1, "Tool radius . . . .", 19},
               {2, "Corner radius of the tool", 12},
               {3, "", 0},
               {4, "last", 4}};
  for (const auto& c : cases) {
    const LabelLine* line = texte_line(c.n);
    ASSERT_NE(line, nullptr) << c.n;
    EXPECT_EQ(line->text.trimmed(), c.text) << c.n;
    EXPECT_EQ(line->length, c.length) << c.n;
  }
  EXPECT_EQ(texte_line(5), nullptr);
  EXPECT_EQ(texte_line(0), nullptr);
}

TEST(LabelTable, LastLineWithoutLineEndAndMissingFile) {
  ToolZone zone;
  testkit::write_file(zone.zone("txt/textg.ang"), "one\ntwo");
  loadtextg();
  ASSERT_NE(textg_line(2), nullptr);
  EXPECT_EQ(textg_line(2)->text.trimmed(), "two");
  loadtexte();  // no texte.ang: an empty table
  EXPECT_EQ(texte_line(1), nullptr);
}

}  // namespace
}  // namespace zmt::data
