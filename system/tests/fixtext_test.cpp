// Fixed-length text helpers: lengths, justification, blank removal, number
// tests and conversions, word splitting and tool number texts.
#include "system/fixtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zmt::sys {
namespace {

// Checks helpers for fixed-length, blank-filled text. Those that edit a string do so in place and
// keep its size, so the expected values carry their trailing blanks. Other tests pin the edges:
// what counts as a blank, how many characters are kept, and what is shown when a number does not
// fit its field.
TEST(FixText, LengthCountsEverythingButBlanks) {
  EXPECT_EQ(lentrim("    "), 0);
  EXPECT_EQ(lentrim(std::string("ab\0 ", 4)), 3);  // a NUL is a character
  EXPECT_EQ(lentrim("ab\xc8  "), 3);               // so is a byte above 127
  EXPECT_EQ(significant_length(std::string("ab\0\t \xc8 ", 7)), 6);
}

TEST(FixText, JustificationAndRemoval) {
  std::string text = "  ab c  ";
  leftjust(text);
  EXPECT_EQ(text, "ab c    ");
  // Positions count from 1: two characters from position 2 are "b" and the blank, which leaves
  // "ac" and a longer blank tail. A count of 0 removes nothing.
  delchars(text, 2, 2);
  EXPECT_EQ(text, "ac      ");
  delchars(text, 1, 0);
  EXPECT_EQ(text, "ac      ");
  std::string blank = "   ";
  leftjust(blank);
  EXPECT_EQ(blank, "   ");
  std::string mixed("a\tb\0c d", 7);
  EXPECT_EQ(noblanks(mixed), 4);
  EXPECT_EQ(mixed, "abcd   ");  // codes 0 to 32 dropped, the field blank-filled
  std::string lower = "ab1z{ ";
  upcase(lower);
  EXPECT_EQ(lower, "AB1Z{ ");
}

TEST(FixText, NoblanksKeepsAtMost200) {
  std::string text(250, 'x');
  EXPECT_EQ(noblanks(text), 200);
  EXPECT_EQ(text, std::string(200, 'x') + std::string(50, ' '));
}

TEST(FixText, NumberTextTable) {
  struct Case {
    const char* text;
    int real_flag;
    int expected;
  };
  // A real needs a digit in its mantissa, so "E5" and "." fail, yet "1E+" passes with no exponent
  // digits. With real_flag 0, points and exponents are refused.
  const std::vector<Case> cases = {
      {"12", 1, 1},    {"-3", 1, 1},  {"1.", 1, 1},  {".5", 1, 1},  {"1.5E3", 1, 1},
      {"2D-1", 1, 1},  {"1E", 1, 1},  {"1E+", 1, 1}, {"E5", 1, 0},  {"E+", 1, 0},
      {"  7  ", 0, 1}, {"1.5", 0, 0}, {"1E5", 0, 0}, {"   ", 1, 0}, {"1 2", 1, 0},
      {".", 1, 0},     {"-", 1, 0},   {"+", 0, 0},   {"1-2", 1, 0}, {"1.2.3", 1, 0},
      {"1E2.5", 1, 0}, {"1e2", 1, 1}, {"x1", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isnumtxt(c.text, c.real_flag), c.expected);
  }
}

TEST(FixText, IntegerWidthsAndTexts) {
  EXPECT_EQ(ndigits(0), '1');
  EXPECT_EQ(ndigits(-100), '4');
  EXPECT_EQ(ndigits(999999999), '9');
  EXPECT_EQ(ndigits(-999999999), '9');  // "(i9)" shows asterisks, nine of them
  EXPECT_EQ(inttext(-42), "-42       ");
  EXPECT_EQ(inttext(0), "0         ");
  // 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216.
  EXPECT_EQ(inttext(16777217), "16777216  ");  // through single precision
}

TEST(FixText, RealFormatting) {
  std::string field(8, '?');
  float rounded = 0;
  realfmt(2.5f, 2, field, rounded);
  EXPECT_EQ(field, "   2.50 ");
  EXPECT_FLOAT_EQ(rounded, 2.5f);
  realfmt(1.0f / 3.0f, 3, field, rounded);
  EXPECT_EQ(field, "  0.333 ");
  EXPECT_FLOAT_EQ(rounded, 0.333f);
  // The number is right-justified in the first 7 of 8 places and the last stays blank. 123456.000
  // does not fit, so those 7 turn into asterisks.
  realfmt(123456.0f, 3, field, rounded);  // would need 10 characters
  EXPECT_EQ(field, "******* ");
  EXPECT_EQ(realtext(-1.5f, 1), "-1.5" + std::string(26, ' '));
}

TEST(FixText, HexValues) {
  EXPECT_EQ(hexval("1f"), 31);
  EXPECT_EQ(hexval("FF"), 255);
  // G is no hex digit and raises no error: the result is its distance from '0', 71 - 48.
  EXPECT_EQ(hexval("G"), 23);
}

TEST(FixText, SplitWords) {
  std::vector<platform::FixedText> words(4, platform::FixedText(3, "zzz"));
  EXPECT_EQ(splitwords("  a  bbbb,c\tdd", 2, words), 2);
  EXPECT_EQ(words[0].str(), "a  ");
  EXPECT_EQ(words[1].str(), "bbb");  // cut to the word length
  EXPECT_EQ(words[2].str(), "zzz");  // beyond m: untouched
  // Just two words exist for m = 4, so words 3 and 4 are blanked.
  EXPECT_EQ(splitwords(" x y ", 4, words), 2);
  EXPECT_EQ(words[1].str(), "y  ");
  EXPECT_EQ(words[2].str(), "   ");
  EXPECT_EQ(words[3].str(), "   ");
}

TEST(FixText, ToolText) {
  struct Case {
    int n;
    const char* expected;
  };
  // 21999 splits into 1999 and 2, and 1999 is too wide for its three places. 10000 stays whole
  // here, whereas tool_number_text gives "0.1".
  for (const Case& c : {Case{12, "12"}, Case{10000, "10000"}, Case{10012, "12.1"},
                        Case{21999, "***.2"}, Case{-123456, "*****"}}) {
    SCOPED_TRACE(c.n);
    std::string result(8, '?');
    tooltext(c.n, ".", result);
    std::string expected = c.expected;
    expected.resize(8, ' ');
    EXPECT_EQ(result, expected);
  }
}

}  // namespace
}  // namespace zmt::sys
