// The default message routines under the quiet and verbose modes.
#include "system/hooks.h"

#include <gtest/gtest.h>

#include <string>

namespace zmt::sys {
namespace {

using ::testing::ExitedWithCode;

// Captures both standard streams around a message routine and checks where the quiet and verbose
// modes send its text. The modes are process-wide, so each set_ call affects the messages that
// follow it.
struct Output {
  std::string out, err;
};

Output messages_of(void (*emit)()) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  emit();
  Output o;
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

void warn_and_inform() {
  warning("w");
  information("i");
}

TEST(Hooks, ModesRouteTheMessages) {
  Output plain = messages_of(warn_and_inform);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "w\n");
  // The setter returns the previous mode, which is how the test also proves the starting state.
  EXPECT_FALSE(set_quiet(true));
  Output quiet = messages_of(warn_and_inform);
  EXPECT_EQ(quiet.out + quiet.err, "");
  EXPECT_TRUE(set_quiet(false));
  EXPECT_FALSE(set_verbose(true));
  Output verbose = messages_of(warn_and_inform);
  EXPECT_EQ(verbose.out, "w\ni\n");
  EXPECT_EQ(verbose.err, "");
}

TEST(Hooks, FatalIsShownEvenWhenQuietAndEnds) {
  // The statement runs in a child process, so neither the quiet mode nor the exit touches the
  // other tests.
  EXPECT_EXIT((set_quiet(true), fatal("the end")), ExitedWithCode(255), "the end\n");
}

TEST(Hooks, FormattedTexts) {
  EXPECT_EQ(format_text("%s line %d", "f", 12), "f line 12");
  EXPECT_EQ(format_text("%s", std::string(1000, 'x').c_str()).size(), 1000u);
}

}  // namespace
}  // namespace zmt::sys
