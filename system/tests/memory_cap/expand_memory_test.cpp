// Name expansion when memory runs out: at every cap on the memory that it
// may take, from none to what the whole expansion takes, the expansion
// either completes as it does without a cap, or ends with -41 and leaves the
// field (or the string) as it was given, saying at most the message of its
// end: none for the work copies, " expchaine(%s) : no more memeory !" for
// the name of a variable, " expchaine(%s) : no more memory !" for that of
// a path variable (in verbose mode, where information is shown). Each end
// is met at some cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "system/expand.h"
#include "system/hooks.h"
#include "system/tests/memory_cap/memory_cap.h"
#include "system/tests/system_kit.h"

namespace zmt::sys {
namespace {

using testing_memory::MemoryCap;

// The names are longer than a string keeps without memory of its own.
const std::string variable = "A_VARIABLE_WHOSE_NAME_IS_RATHER_LONG";
const std::string path_variable = "A_PATH_VARIABLE_WITH_A_RATHER_LONG_NAME";

struct Outcome {
  int code = 0;
  std::string text;      // the field's text, or the string, after the call
  std::string said;      // what the hooks showed
  std::size_t peak = 0;  // the most memory the call held at once
};

// A call on a text made ready before the cap, so that nothing but the
// library asks for memory under it: a field, or the string of a string form.
struct Case {
  const char* what;
  std::string given;                        // the text handed to the call
  std::function<int(std::string&)> expand;  // the call on it
  std::string name_end;                     // the message of the name's end
};

std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

int field_call(int (*expand)(std::span<char>), std::string& field) { return expand(field); }

Outcome run(const Case& c, std::size_t bytes) {
  Outcome outcome;
  outcome.text = c.given;
  outcome.text.reserve(c.given.size() + 100);  // the string form's result fits
  ::testing::internal::CaptureStdout();
  {
    MemoryCap cap(bytes);
    outcome.code = c.expand(outcome.text);
    outcome.peak = cap.peak();
  }
  outcome.said = ::testing::internal::GetCapturedStdout();
  return outcome;
}

TEST(ExpandMemory, EveryCapGivesTheWholeResultOrTheEndsOfNoMemory) {
  testing_kit::EnvironmentKit kit;
  ::setenv(variable.c_str(), "/a/value/of/some/length", 1);
  ::setenv((path_variable + "PATH").c_str(), "/a/directory/of/some/length", 1);
  set_verbose(true);
  const std::size_t length = 120;
  const std::string with_variable = "$(" + variable + ")/x//./y";
  const std::string with_path = "?(" + path_variable + ")/z";
  const std::string variable_end = " expchaine(" + with_variable + ") : no more memeory !\n";
  const std::string path_end = " expchaine(" + with_path + ") : no more memory !\n";
  using std::placeholders::_1;
  const Case cases[] = {
      {"expchaine", padded(with_variable, length), std::bind(field_call, expchaine, _1),
       variable_end},
      {"expand_path", padded(with_variable, length), std::bind(field_call, expand_path, _1),
       variable_end},
      {"a path variable", padded(with_path, length), std::bind(field_call, expand_path, _1),
       path_end},
      {"the string form", with_variable,
       [](std::string& text) { return expand_path_string(text, 200); }, variable_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome whole = run(c, static_cast<std::size_t>(-1));
    ASSERT_EQ(whole.code, expand_ok);
    ASSERT_NE(whole.text, c.given);
    ASSERT_GT(whole.peak, 0u);
    std::set<std::string> ends;
    for (std::size_t bytes = 0; bytes <= whole.peak; ++bytes) {
      SCOPED_TRACE(bytes);
      const Outcome capped = run(c, bytes);
      if (capped.code == expand_ok) {
        EXPECT_EQ(capped.text, whole.text);
        EXPECT_EQ(capped.said, whole.said);
        ends.insert("whole");
        continue;
      }
      ASSERT_EQ(capped.code, expand_no_memory);
      EXPECT_EQ(capped.text, c.given);
      // What was said before the end is what the whole expansion says
      // first (the traces of the values found).
      const bool name_end = capped.said.ends_with(c.name_end);
      const std::string before =
          capped.said.substr(0, capped.said.size() - (name_end ? c.name_end.size() : 0));
      EXPECT_EQ(whole.said.substr(0, before.size()), before);
      ends.insert(name_end ? "name" : "work copies");
    }
    EXPECT_EQ(ends, (std::set<std::string>{"work copies", "name", "whole"}));
  }
  set_verbose(false);
}

}  // namespace
}  // namespace zmt::sys
