// Formatted records: the I, F and A edits and literals on output and input,
// internal files, and the runtime stop on texts and items the layer refuses.
#include <gtest/gtest.h>

#include <vector>

#include "platform/recio.h"

namespace zmt::platform::rio {
namespace {

std::string written(std::string_view format, std::vector<Out> items, std::size_t length = 200) {
  FixedText record(length);
  EXPECT_EQ(write_fmt(record, format, items), Io::ok) << format;
  return record.trimmed();
}

TEST(RecioFormat, OutputEdits) {
  struct Case { const char* format; std::vector<Out> items; const char* expected; };
  const Case cases[] = {
      {"(I5)", {42}, "   42"},
      {"(i5)", {-42}, "  -42"},
      {"(I3)", {1000}, "***"},
      {"(I2)", {-10}, "**"},
      {"(i2,a1)", {12, "R"}, "12R"},
      {"(i2,a1)", {100, "R"}, "**R"},
      {"(F14.5)", {5.0}, "       5.00000"},
      {"(F10.2)", {99999.0f}, "  99999.00"},
      {"(F10.3)", {-1.5f}, "    -1.500"},
      {"(F4.2)", {0.5}, "0.50"},
      {"(F3.2)", {0.5}, ".50"},       // the leading 0 goes when only that fits
      {"(F4.2)", {-0.5}, "-.50"},
      {"(F5.2)", {123.456}, "*****"},
      {"(F5.2)", {0.125}, " 0.12"},   // exact ties of the binary value go to even
      {"(F5.2)", {0.375}, " 0.38"},
      {"(F10.3)", {-0.0001}, "    -0.000"},
      {"(F6.0)", {5.0}, "    5."},
      {"(3F10.3,I6)", {1.0f, 2.0f, 3.0f, 7}, "     1.000     2.000     3.000     7"},
      {"(f10.3,2i10,i6)", {2.0f, 0, 0, 0}, "     2.000         0         0     0"},
      {"(A5)", {"ab"}, "   ab"},
      {"(A2)", {"abcd"}, "ab"},
      {"(A,I4,A,A)", {" Error number ", 12, " : ", "text"}, " Error number   12 : text"},
      {"(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)", {5, 3, 2024, 14, 7, 9}, " 5/ 3/2024 - 14: 7: 9"},
      {"('No text in file \"',A,'\" at line ',A)", {"f.txt", "3"}, "No text in file \"f.txt\" at line 3"},
      {"('it''s',I2)", {1}, "it's 1"},
      {" ( I 5 , a ) ", {7, "x"}, "    7x"},
      {"(I3,' :',A)", {7}, "  7 :"},  // output stops at the first edit without an item
      {"(5i10)", {1, 2, 3, 4, 5}, "         1         2         3         4         5"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.format, c.items), c.expected) << c.format;
}

TEST(RecioFormat, TextKeepsTrailingBlanksAndFormatsBuiltAtRunTime) {
  FixedText record(12);
  ASSERT_EQ(write_fmt(record, "(A,A)", {"ab  ", "c"}), Io::ok);
  EXPECT_EQ(record.str(), "ab  c       ");
  for (int digits = 1; digits <= 3; ++digits) {
    std::string format = "(a,i" + std::to_string(digits) + ",a)";
    EXPECT_EQ(written(format, {"<", 7, ">"}), "<" + std::string(digits - 1, ' ') + "7>");
  }
}

TEST(RecioFormat, InternalWriteOverflowKeepsTheFirstCharacters) {
  FixedText record(5);
  EXPECT_EQ(write_fmt(record, "(A)", {"abcdefg"}), Io::error);
  EXPECT_EQ(record.str(), "abcde");
  FixedText four(4);
  EXPECT_EQ(write_fmt(four, "(i2,1a)", {12, "R"}), Io::ok);
  EXPECT_EQ(four.str(), "12R ");
}

TEST(RecioFormat, NumericInputEdits) {
  struct Case { const char* format; const char* record; Io result; double expected; };
  const Case cases[] = {
      {"(F10.2)", "     12345", Io::ok, 123.45},   // no point: scaled by 10^-d
      {"(F10.2)", "    1.5   ", Io::ok, 1.5},
      {"(F10.2)", "  1.5E2", Io::ok, 150.0},
      {"(F10.2)", "  1.5d-1", Io::ok, 0.15},
      {"(F10.2)", "  1.5-1", Io::ok, 0.15},
      {"(F10.2)", " - 2 5", Io::ok, -0.25},      // blanks are ignored
      {"(f14.0)", "12.5          rest", Io::ok, 12.5},
      {"(F5.1)", "", Io::ok, 0.0},               // a short record reads as blanks
      {"(BN,f80.0)", " 3.25", Io::ok, 3.25},
      {"(F10.2)", "   *******", Io::error, 0.0},
      {"(F10.2)", "   1.5x", Io::error, 0.0},
      {"(F10.2)", "   -", Io::error, 0.0},
      {"(F10.2)", "  1.5E", Io::error, 0.0},
  };
  for (const Case& c : cases) {
    double value = 0.0;
    FixedText record(std::string_view(c.record).size(), c.record);
    EXPECT_EQ(read_fmt(record, c.format, {&value}), c.result) << c.format << " '" << c.record << "'";
    if (c.result == Io::ok) {
      EXPECT_DOUBLE_EQ(value, c.expected) << c.record;
    }
  }
}

TEST(RecioFormat, IntegerInputEdits) {
  struct Case { const char* format; const char* record; Io result; std::int32_t expected; };
  const Case cases[] = {
      {"(I5)", "   42", Io::ok, 42},       {"(I5)", " 4 2 ", Io::ok, 42},
      {"(I5)", "     ", Io::ok, 0},        {"(I5)", "  -7", Io::ok, -7},
      {"(I3)", "12345", Io::ok, 123},      {"(BN,i10)", "  12  ", Io::ok, 12},
      {"(I5)", "  4x", Io::error, 0},      {"(I5)", "  1.0", Io::error, 0},
      {"(I12)", " 99999999999", Io::error, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = -1;
    FixedText record(std::string_view(c.record).size(), c.record);
    EXPECT_EQ(read_fmt(record, c.format, {&value}), c.result) << c.format << " '" << c.record << "'";
    if (c.result == Io::ok) {
      EXPECT_EQ(value, c.expected) << c.record;
    }
  }
}

TEST(RecioFormat, RealInputIsRoundedOnceToItsPrecision) {
  float single = 0;
  FixedText record(10, "0.1");
  ASSERT_EQ(read_fmt(record, "(F10.0)", {&single}), Io::ok);
  EXPECT_EQ(single, 0.1f);
}

TEST(RecioFormat, TextInputFieldsAndMixedRecords) {
  FixedText line(200, std::string(69, 'x') + "y 7");
  FixedText label(70);
  std::int32_t number = -1;
  ASSERT_EQ(read_fmt(line, "(A70,I2)", {&label, &number}), Io::ok);
  EXPECT_EQ(label.str(), std::string(69, 'x') + "y");
  EXPECT_EQ(number, 7);

  struct Case { const char* format; std::size_t length; const char* expected; };
  const Case cases[] = {
      {"(A)", 5, "abcde"},   // A takes the width of its item
      {"(A8)", 3, "fgh"},    // a wider field gives its rightmost characters
      {"(A2)", 4, "ab  "},
      {"('xx',A3)", 3, "cde"},
  };
  FixedText source(8, "abcdefgh");
  for (const Case& c : cases) {
    FixedText field(c.length);
    EXPECT_EQ(read_fmt(source, c.format, {&field}), Io::ok);
    EXPECT_EQ(field.str(), c.expected) << c.format;
  }
}

TEST(RecioFormat, SharedDecimalFormatting) {
  EXPECT_EQ(fixed_field(12.3456, 10, 3), "    12.346");
  EXPECT_EQ(fixed_field(1e12, 10, 3), "**********");
  EXPECT_EQ(integer_field(-12, 6), "   -12");
  EXPECT_EQ(c_format("%10.3f%10d%6d\n", 0.125 + 1e-9, 3, -2), "     0.125         3    -2\n");
  EXPECT_EQ(c_format("%5.2f", 0.125), fixed_field(0.125, 5, 2));
}

using RecioFormatDeathTest = ::testing::Test;

TEST(RecioFormatDeathTest, RefusedFormatTextsStopTheRun) {
  const char* refused[] = {"(X5)", "(I5", "I5", "(E10.3)", "(F10)", "(I0)", "(I)", "(3'a')",
                           "(G10.2)", "(/)", "(I5,)", "(2(I5))", "(\"a\")", "(I5)x", "(BZ)"};
  for (const char* format : refused) {
    FixedText record(20);
    EXPECT_EXIT(write_fmt(record, format, {1}), ::testing::ExitedWithCode(1),
                "I/O error: write internal file: malformed format")
        << format;
  }
}

TEST(RecioFormatDeathTest, ItemsThatDoNotMatchStopTheRun) {
  FixedText record(20);
  float real = 0;
  EXPECT_EXIT(write_fmt(record, "(I5)", {1.5f}), ::testing::ExitedWithCode(1), "item 1 does not match the I edit");
  EXPECT_EXIT(write_fmt(record, "(I5)", {1, 2}), ::testing::ExitedWithCode(1), "more items than edits");
  EXPECT_EXIT(read_fmt(record, "(A)", {&real}), ::testing::ExitedWithCode(1), "item 1 does not match the A edit");
}

}  // namespace
}  // namespace zmt::platform::rio
