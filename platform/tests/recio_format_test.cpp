// Formatted records: the I, F and A edits and literals on output and input,
// internal files, and the runtime stop on texts and items the layer refuses.
#include <gtest/gtest.h>

#include <vector>

#include "platform/recio.h"

namespace zmt::platform::rio {
namespace {

// Formats into an internal record and returns it without its trailing blanks, so expected texts
// can leave out the fill but must keep leading blanks.
std::string written(std::string_view format, std::vector<Out> items, std::size_t length = 200) {
  FixedText record(length);
  EXPECT_EQ(write_fmt(record, format, items), Io::ok) << format;
  return record.trimmed();
}

TEST(RecioFormat, OutputEdits) {
  struct Case {
    const char* format;
    std::vector<Out> items;
    const char* expected;
  };
  // A number too wide for its field fills that field with asterisks and nothing else: 100 in I2
  // gives "**", and the R after it keeps its column. A right-justifies a short text and keeps the
  // first characters of a long one.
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
      {"(F3.2)", {0.5}, ".50"},  // the leading 0 goes when only that fits
      {"(F4.2)", {-0.5}, "-.50"},
      {"(F5.2)", {123.456}, "*****"},
      {"(F5.2)", {0.125}, " 0.12"},  // exact ties of the binary value go to even
      {"(F5.2)", {0.375}, " 0.38"},
      {"(F10.3)", {-0.0001}, "    -0.000"},
      {"(F6.0)", {5.0}, "    5."},
      {"(3F10.3,I6)", {1.0f, 2.0f, 3.0f, 7}, "     1.000     2.000     3.000     7"},
      {"(f10.3,2i10,i6)", {2.0f, 0, 0, 0}, "     2.000         0         0     0"},
      {"(A5)", {"ab"}, "   ab"},
      {"(A2)", {"abcd"}, "ab"},
      {"(A,I4,A,A)", {" Error number ", 12, " : ", "text"}, " Error number   12 : text"},
      {"(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)",
       {5, 3, 2024, 14, 7, 9},
       " 5/ 3/2024 - 14: 7: 9"},
      {"('No text in file \"',A,'\" at line ',A)",
       {"f.txt", "3"},
       "No text in file \"f.txt\" at line 3"},
      {"('it''s',I2)", {1}, "it's 1"},
      {" ( I 5 , a ) ", {7, "x"}, "    7x"},
      {"(I3,' :',A)", {7}, "  7 :"},  // output stops at the first edit without an item
      {"(5i10)", {1, 2, 3, 4, 5}, "         1         2         3         4         5"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.format, c.items), c.expected) << c.format;
}

// Every format text the programs use, with the values at the edges of their
// fields; expected records formatted by hand.
TEST(RecioFormat, FormatsOfThePrograms) {
  // 6 characters and 14 blanks make exactly 20, so A20 writes the word at the left edge of its
  // field. The bare "   gap" has 6 characters and is pushed right by 14 blanks instead.
  const std::string gap_word = "   gap" + std::string(14, ' ');
  // 32 characters long, so A50 puts 18 blanks before it. Both strings are passed as views and have
  // to outlive the cases.
  const std::string support = "to many points call your support";
  struct Case {
    const char* format;
    std::vector<Out> items;
    std::string expected;
  };
  // The fields touch when a number uses its whole width: 9999999.00 has 10 characters and follows
  // -10000.00 without a blank in F10.2. One digit more, as with 1e7, turns the field into
  // asterisks.
  const Case cases[] = {
      {"(i9)", {0}, "        0"},
      {"(i9)", {-100}, "     -100"},
      {"(i9)", {-12345678}, "-12345678"},
      {"(i9)", {1234567890}, "*********"},
      {"(i5)", {10000}, "10000"},
      {"(i3,a2,i2)", {2345, "--", 1}, "***-- 1"},
      {"(i3,a2,i2)", {7, "_", 100}, "  7 _**"},
      {"(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)",
       {99, 99, 9999, 99, 99, 99},
       "99/99/9999 - 99:99:99"},
      {"(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)",
       {1, 12, 2025, 0, 0, 0},
       " 1/12/2025 -  0: 0: 0"},
      {"(A,I4,A,A)", {" Error number ", 12345, " : ", "t"}, " Error number **** : t"},
      {"(A,I4,A,A)", {" Error number ", -100, " : ", "t"}, " Error number -100 : t"},
      {"(A,A)", {" in program : ", "@(#)x"}, " in program : @(#)x"},
      {"(a,i9,a)", {"(v=", -12345678, ")"}, "(v=-12345678)"},
      {"(a,i1,a)", {"", 0, "x"}, "0x"},
      {"(i20)", {12345}, std::string(15, ' ') + "12345"},
      {"('.',i10)", {3}, ".         3"},
      {"(F14.5,A,I3,A,A)", {12.5f, "   : ", 7, " ", "Label"}, "      12.50000   :   7 Label"},
      {"(F14.5,A,I3,A,A)", {-1234567.125, "   : ", 140, " ", "L"}, "-1234567.12500   : 140 L"},
      {"(F14.5,A,I3,A)", {123456789.0, "   : ", 1000, " "}, "**************   : ***"},
      {"(I3,' :',A)", {1, "text"}, "  1 :text"},
      {"(F10.2,2I10,I6)", {5.0f, 0, 0, 0}, "      5.00         0         0     0"},
      {"(F10.2,2I10,I6)", {99999999.0, 0, 0, 1000000}, "**********         0         0******"},
      {"(3F10.3,I6)",
       {-9999.999f, 89999.5f, 0.0005f, -1003},
       " -9999.999 89999.500     0.001 -1003"},
      {"(3F10.2,I6)",
       {99999.0f, -10000.0f, 9999999.0f, 9999},
       "  99999.00 -10000.009999999.00  9999"},
      {"(3F10.2,I6)", {1e7f, -1e7f, 0.006f, -2}, "********************      0.01    -2"},
      {"(f10.3,2i10,i6)", {2.0f, 0, 0, 0}, "     2.000         0         0     0"},
      {"(f10.3,a20)", {1.5f, std::string_view(gap_word)}, "     1.500   gap"},
      {"(f10.3,a20)", {-0.25f, "   gap"}, "    -0.250" + std::string(14, ' ') + "   gap"},
      {"(i2,1a)", {5, "R"}, " 5R"},
      {"(5i10)", {0, 0, 200, 3000, 100}, "         0         0       200      3000       100"},
      {"(a3,i10,a50)",
       {"ngt", 100001, std::string_view(support)},
       "ngt    100001" + std::string(18, ' ') + support},
      {"(a6,i10,a50)",
       {"ncerm", -5, std::string_view(support)},
       " ncerm        -5" + std::string(18, ' ') + support},
      {"(i2,a1)", {99, "R"}, "99R"},
      {"(I2,' ',A,' ',F7.3,' ',I2,' ',A)", {3, "name", 1.5, 12, "txt"}, " 3 name   1.500 12 txt"},
      {"(I2,' ',A,' ',F7.3,' ',I2,' ',A)", {-10, "n", 1000.0, 100, ""}, "** n ******* ** "},
      {"(I2,' ',A,' ',F7.3,' ',I2,' ',A)", {0, "n", -12.3456, 0, "t"}, " 0 n -12.346  0 t"},
  };
  for (const Case& c : cases) {
    FixedText record(200);
    EXPECT_EQ(write_fmt(record, c.format, c.items), Io::ok) << c.format;
    // Compares all 200 characters, so blanks a format writes at the end and the fill after them
    // count too. An expected text longer than 200 would make the blank count wrap around.
    EXPECT_EQ(record.str(), c.expected + std::string(200 - c.expected.size(), ' ')) << c.format;
  }
}

TEST(RecioFormat, TextKeepsTrailingBlanksAndFormatsBuiltAtRunTime) {
  FixedText record(12);
  // A without a width takes the length of its item, trailing blanks included, so the c lands in
  // column 5.
  ASSERT_EQ(write_fmt(record, "(A,A)", {"ab  ", "c"}), Io::ok);
  EXPECT_EQ(record.str(), "ab  c       ");
  // The width comes from the loop: 7 gives "<7>", "< 7>" and "<  7>". The format text is a
  // temporary string that is needed only during the call.
  for (int digits = 1; digits <= 3; ++digits) {
    std::string format = "(a,i" + std::to_string(digits) + ",a)";
    EXPECT_EQ(written(format, {"<", 7, ">"}), "<" + std::string(digits - 1, ' ') + "7>");
  }
}

TEST(RecioFormat, InternalWriteOverflowKeepsTheFirstCharacters) {
  FixedText record(5);
  // Too long a result is an error the caller can test, and the record still holds the part that
  // fitted.
  EXPECT_EQ(write_fmt(record, "(A)", {"abcdefg"}), Io::error);
  EXPECT_EQ(record.str(), "abcde");
  FixedText four(4);
  // The 1 before a is a repeat count and not a width. Three characters are written and the fourth
  // is blank fill.
  EXPECT_EQ(write_fmt(four, "(i2,1a)", {12, "R"}), Io::ok);
  EXPECT_EQ(four.str(), "12R ");
}

TEST(RecioFormat, NumericInputEdits) {
  struct Case {
    const char* format;
    const char* record;
    Io result;
    double expected;
  };
  // The d of Fw.d matters only when the field has no point. In " - 2 5" the blanks drop out,
  // leaving -25, which two decimals turn into -0.25. An exponent may use E, D or just its sign,
  // but a letter without digits is an error.
  const Case cases[] = {
      {"(F10.2)", "     12345", Io::ok, 123.45},  // no point: scaled by 10^-d
      {"(F10.2)", "    1.5   ", Io::ok, 1.5},
      {"(F10.2)", "  1.5E2", Io::ok, 150.0},
      {"(F10.2)", "  1.5d-1", Io::ok, 0.15},
      {"(F10.2)", "  1.5-1", Io::ok, 0.15},
      {"(F10.2)", " - 2 5", Io::ok, -0.25},  // blanks are ignored
      {"(f14.0)", "12.5          rest", Io::ok, 12.5},
      {"(F5.1)", "", Io::ok, 0.0},  // a short record reads as blanks
      {"(BN,f80.0)", " 3.25", Io::ok, 3.25},
      {"(F10.2)", "   *******", Io::error, 0.0},
      {"(F10.2)", "   1.5x", Io::error, 0.0},
      {"(F10.2)", "   -", Io::error, 0.0},
      {"(F10.2)", "  1.5E", Io::error, 0.0},
  };
  for (const Case& c : cases) {
    double value = 0.0;
    // The record is exactly as long as its text, so fields reaching past its end, and the empty
    // record, test the short-record rule.
    FixedText record(std::string_view(c.record).size(), c.record);
    EXPECT_EQ(read_fmt(record, c.format, {&value}), c.result)
        << c.format << " '" << c.record << "'";
    if (c.result == Io::ok) {
      EXPECT_DOUBLE_EQ(value, c.expected) << c.record;
    }
  }
}

TEST(RecioFormat, IntegerInputEdits) {
  struct Case {
    const char* format;
    const char* record;
    Io result;
    std::int32_t expected;
  };
  // Blanks inside a field are dropped and not read as zeros, so " 4 2 " is 42. Only the field's
  // width is taken: I3 on 12345 reads 123. A point is refused, and so is 99999999999, which
  // exceeds the 32-bit range.
  const Case cases[] = {
      {"(I5)", "   42", Io::ok, 42},
      {"(I5)", " 4 2 ", Io::ok, 42},
      {"(I5)", "     ", Io::ok, 0},
      {"(I5)", "  -7", Io::ok, -7},
      {"(I3)", "12345", Io::ok, 123},
      {"(BN,i10)", "  12  ", Io::ok, 12},
      {"(I5)", "  4x", Io::error, 0},
      {"(I5)", "  1.0", Io::error, 0},
      {"(I12)", " 99999999999", Io::error, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1, so the 0 expected from an all-blank field can only come from the read.
    std::int32_t value = -1;
    FixedText record(std::string_view(c.record).size(), c.record);
    EXPECT_EQ(read_fmt(record, c.format, {&value}), c.result)
        << c.format << " '" << c.record << "'";
    if (c.result == Io::ok) {
      EXPECT_EQ(value, c.expected) << c.record;
    }
  }
}

TEST(RecioFormat, RealInputIsRoundedOnceToItsPrecision) {
  float single = 0;
  FixedText record(10, "0.1");
  ASSERT_EQ(read_fmt(record, "(F10.0)", {&single}), Io::ok);
  // Compared with 0.1f and not 0.1, because the float nearest to 0.1 differs from the double once
  // widened.
  EXPECT_EQ(single, 0.1f);
}

TEST(RecioFormat, TextInputFieldsAndMixedRecords) {
  // 69 x's and the y fill columns 1 to 70 for A70, which leaves " 7" in columns 71 and 72 for I2.
  FixedText line(200, std::string(69, 'x') + "y 7");
  FixedText label(70);
  std::int32_t number = -1;
  ASSERT_EQ(read_fmt(line, "(A70,I2)", {&label, &number}), Io::ok);
  EXPECT_EQ(label.str(), std::string(69, 'x') + "y");
  EXPECT_EQ(number, 7);

  struct Case {
    const char* format;
    std::size_t length;
    const char* expected;
  };
  // On input a literal skips as many characters as it has: 'xx' passes over "ab" and A3 then reads
  // "cde". A field narrower than its item is blank-filled, as A2 into 4 shows.
  const Case cases[] = {
      {"(A)", 5, "abcde"},  // A takes the width of its item
      {"(A8)", 3, "fgh"},   // a wider field gives its rightmost characters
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
  // 0.125 is an exact tie in binary, so this fails if the two helpers round ties differently.
  EXPECT_EQ(c_format("%5.2f", 0.125), fixed_field(0.125, 5, 2));
}

using RecioFormatDeathTest = ::testing::Test;

TEST(RecioFormatDeathTest, RefusedFormatTextsStopTheRun) {
  const char* refused[] = {"(X5)",  "(I5",     "I5",      "(E10.3)", "(F10)",
                           "(I0)",  "(I)",     "(3'a')",  "(G10.2)", "(/)",
                           "(I5,)", "(2(I5))", "(\"a\")", "(I5)x",   "(BZ)"};
  for (const char* format : refused) {
    FixedText record(20);
    // A bad format ends the process with status 1, unlike bad data, which returns Io::error. Each
    // try runs in its own child so the loop can go on.
    EXPECT_EXIT(write_fmt(record, format, {1}), ::testing::ExitedWithCode(1),
                "I/O error: write internal file: malformed format")
        << format;
  }
}

TEST(RecioFormatDeathTest, ItemsThatDoNotMatchStopTheRun) {
  FixedText record(20);
  float real = 0;
  EXPECT_EXIT(write_fmt(record, "(I5)", {1.5f}), ::testing::ExitedWithCode(1),
              "item 1 does not match the I edit");
  // The format is not started again for items left over, so two items need two edits or a repeat
  // count. Too few items are allowed and just end the output.
  EXPECT_EXIT(write_fmt(record, "(I5)", {1, 2}), ::testing::ExitedWithCode(1),
              "more items than edits");
  // Items are numbered from 1 in the message. The type check applies to reading as well: an A edit
  // does not fill a float.
  EXPECT_EXIT(read_fmt(record, "(A)", {&real}), ::testing::ExitedWithCode(1),
              "item 1 does not match the A edit");
}

}  // namespace
}  // namespace zmt::platform::rio
