// Command-line arguments: the count after the program name and argument n
// into a fixed-length field.
#include "airtrim/argv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recio.h"

namespace zmt::air {
namespace {

namespace rio = platform::rio;

class ArgvTest : public testing::Test {
 protected:
  void TearDown() override { rio::reset(); }

  void start(const std::vector<const char*>& command_line) {
    rio::init_arguments(static_cast<int>(command_line.size()), command_line.data());
  }
};

TEST_F(ArgvTest, CountsTheArgumentsAfterTheProgramName) {
  start({"airtrim"});
  EXPECT_EQ(0, argv_count());
  start({"airtrim", "12", "x"});
  EXPECT_EQ(2, argv_count());
}

TEST_F(ArgvTest, CopiesArgumentNPaddedOrCutAndLeavesTheFieldWithoutOne) {
  start({"airtrim", "12", "outil7.mul"});
  struct Case {
    int n;
    std::string field, expected;
  } cases[] = {
      {1, "######", "12    "},         {2, "######", "outil7"},  // cut to the field
      {2, "##########", "outil7.mul"},                           // exactly the field
      {3, "######", "######"},                                   // no third argument
      {-1, "######", "######"},
  };
  for (Case c : cases) {
    argv_text(c.n, c.field);
    EXPECT_EQ(c.expected, c.field) << "argument " << c.n;
  }
}

}  // namespace
}  // namespace zmt::air
