// The message of an internal fatal error with its values filled in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/runmark.h"

namespace zmt::sys {
namespace {

TEST(FillMessage, EachPercentTakesTheNextValue) {
  struct Case {
    std::string message;
    std::vector<int> values;
    std::string shown;
  } cases[] = {
      {"mode=%", {12}, "mode=12"},
      {"from % to %", {3, -7}, "from 3 to -7"},
      {"no values here", {}, "no values here"},
      {"  blanks kept  ", {}, "  blanks kept  "},
      {"%%", {0, -100}, "0-100"},
      {"one % two %", {5}, "one 5 two %"},       // a % without a value stays
      {"big %", {1234567890}, "big *********"},  // wider than "(i9)"
      {"Fichier x iomode= %, err= %", {1, 3}, "Fichier x iomode= 1, err= 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_message(c.message, c.values), c.shown) << c.message;
}

TEST(FillMessage, LongMessagesStayWithinTheField) {
  std::string message(250, 'm');
  std::string shown = fill_message(message + "%", std::vector<int>{1});
  EXPECT_LE(shown.size(), 198u);
  EXPECT_EQ(shown, std::string(198, 'm').substr(0, shown.size()));
}

}  // namespace
}  // namespace zmt::sys
