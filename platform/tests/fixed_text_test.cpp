/*
 * Pins down FixedText as text of a set length: assignment cuts or blank-fills to that length, and
 * comparison treats the shorter operand as if blanks followed it.
 */
#include "platform/fixed_text.h"

#include <gtest/gtest.h>

namespace zmt::platform {

TEST(FixedText, AssignmentCutsOrBlankFills) {
  FixedText field(4);
  field = "ab";
  EXPECT_EQ(field.str(), "ab  ");
  field = "abcdef";
  EXPECT_EQ(field.str(), "abcd");
  EXPECT_EQ(FixedText(0, "xyz").str(), "");
}

TEST(FixedText, ComparisonPadsShorterOperand) {
  EXPECT_TRUE(FixedText(10, "dbug") == "dbug");
  EXPECT_TRUE(equal_padded("dbug  ", "dbug"));
  EXPECT_FALSE(equal_padded("dbug", "dbugx"));
  EXPECT_EQ(compare_padded("a", "a\t"), std::strong_ordering::greater);   // ' ' > '\t'
  EXPECT_EQ(compare_padded("\xe9", "z"), std::strong_ordering::greater);  // unsigned bytes
}

TEST(FixedText, TrimSubstringAndIndex) {
  FixedText field(8, "a b");
  EXPECT_EQ(field.trimmed_length(), 3u);
  EXPECT_EQ(FixedText(5).trimmed_length(), 0u);
  EXPECT_EQ(field.substr(1, 3), "a b");
  // Positions count from 1, so 3 is the b; the range stops at the field's 8 characters, which
  // leaves 6.
  EXPECT_EQ(field.substr(3, 20), "b     ");
  EXPECT_EQ(field.index("b"), 3u);
  EXPECT_EQ(field.index("z"), 0u);
  EXPECT_EQ(field + "!", "a b     !");
}

}  // namespace zmt::platform
