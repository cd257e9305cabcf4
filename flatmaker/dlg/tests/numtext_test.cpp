// Number text of the dialogs and curve files: C scans and edits, whatever
// the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <vector>

#include "flatmaker/dlg/numtext.h"
#include "flatmaker/tests/french_locale.h"

namespace {

using zmt::dlg::format_fixed;
using zmt::dlg::format_general;
using zmt::dlg::parse_number;
using zmt::dlg::scan_floats;

// The scan stops at the first thing that is no number and keeps what it read before: "1,2,3" gives
// one value because a comma is neither blank nor part of a number. In "1-2-3" each minus sign
// starts a new number, while "+-1" has one sign too many and gives none.
TEST(NumText, ScansAsACScanOfFourNumbers) {
  struct Case {
    const char* line;
    std::vector<float> values;
  } cases[] = {
      {"1 2 3", {1, 2, 3}},
      {"1 2 3 abc", {1, 2, 3}},
      {"  0.5\t-2.25   3e2", {0.5f, -2.25f, 300}},
      {"1 2 3 4 5", {1, 2, 3, 4}},
      {"1 2", {1, 2}},
      {"", {}},
      {"   ", {}},
      {"a 1 2 3", {}},
      {"1,2,3", {1}},
      {"1-2-3", {1, -2, -3}},  // no blank needed between numbers
      {"+1 .5 -.5", {1, 0.5f, -0.5f}},
      {"+-1", {}},
      {"0x10 1", {16, 1}},
      {"1e-60 2 3", {0, 2, 3}},  // an underflow reads as zero
      {"1e60 2 3", {}},          // an overflow is no number
      {"99999 99999 99999 9999", {99999, 99999, 99999, 9999}},
      {"1 2 3\r", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    float values[4] = {};
    // Four are wanted, so the 5 of "1 2 3 4 5" is left unread.
    const int count = scan_floats(c.line, values, 4);
    // Must stop the test on a mismatch, as the loop below uses the count to index the expected
    // values.
    ASSERT_EQ(count, static_cast<int>(c.values.size())) << c.line;
    for (int k = 0; k < count; ++k) EXPECT_EQ(values[k], c.values[k]) << c.line << " #" << k;
  }
}

// Unlike the scan, a number followed by anything but blanks is refused as a whole: "1.5x" and "1
// 2" give none, where a scan would keep the 1.5 or the 1.
TEST(NumText, WholeTextNumber) {
  struct Case {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"0", true, 0},      {"  12.5 ", true, 12.5}, {"-3", true, -3},   {"+4", true, 4},
      {"1e3", true, 1000}, {"0x10", true, 16},      {".5", true, 0.5},  {"", false, 0},
      {"   ", false, 0},   {"abc", false, 0},       {"1.5x", false, 0}, {"1 2", false, 0},
      {"1,5", false, 0},   {"--1", false, 0},
  };
  for (const Case& c : cases) {
    std::optional<double> value = parse_number(c.text);
    // Ends the test before an empty optional could be read below.
    ASSERT_EQ(value.has_value(), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(*value, c.value) << c.text;
    }
  }
}

// The width is a minimum: 123456.789 needs ten characters and is not cut to eight. A negative
// value that rounds to zero keeps its sign, so -0.0001 gives "-0.000". 0.0625 is exact in binary,
// hence a true tie at three decimals.
TEST(NumText, FixedAndGeneralEdits) {
  struct Case {
    double value;
    const char* fixed;    // %8.3f
    const char* general;  // %.6g
  } cases[] = {
      {0.0, "   0.000", "0"},
      {-0.0, "  -0.000", "-0"},
      {-0.0001, "  -0.000", "-0.0001"},
      {12.5, "  12.500", "12.5"},
      {0.0625, "   0.062", "0.0625"},  // a tie rounds to even, as the C library does
      {-1.0, "  -1.000", "-1"},
      {123456.789, "123456.789", "123457"},
      {1e20, "100000000000000000000.000", "1e+20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_fixed(c.value, 8, 3), c.fixed) << c.value;
    EXPECT_EQ(format_general(c.value, 6), c.general) << c.value;
  }
}

TEST(NumText, FrenchLocaleChangesNothing) {
  zmt::testkit::ScratchDir dir;
  // The locale may not be installed on the machine, in which case there is nothing to compare.
  if (!zmt::flat::test_support::use_french_locale(dir)) GTEST_SKIP() << "no French locale";
  float values[4];
  // A scan that followed the locale would read "2,5" as 2.5. Here the 2 is taken and the comma
  // ends the scan, so the 3 is not reached and only two values are filled in.
  ASSERT_EQ(scan_floats("1.5 2,5 3", values, 4), 2);
  EXPECT_EQ(values[0], 1.5f);
  EXPECT_EQ(values[1], 2.0f);
  EXPECT_EQ(parse_number(" 12.5 "), 12.5);
  EXPECT_FALSE(parse_number("12,5"));
  EXPECT_EQ(format_fixed(1.5, 8, 3), "   1.500");
  EXPECT_EQ(format_general(12.5, 6), "12.5");
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
