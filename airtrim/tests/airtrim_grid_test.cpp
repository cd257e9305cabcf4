// The stock grid of airtrim is sized from the part and the cutting moves: a
// rapid far from the part (a tool change at the machine's home) takes no
// room in it, finds air, and leaves the trimmed toolpath as it is.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "airtrim/tests/trim_run.h"
#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;

struct Trimmed {
  testkit::RunResult run;
  std::string output;
  std::string margin;  // the console line of the grid's margin
};

// One zig-zag level over 60 x 40 with a flat end of radius 5, ending with a
// rapid to `home` when one is given.
Trimmed trim_roughing(const std::string& home) {
  testkit::ScratchDir scratch;
  const std::string root = scratch.path();
  std::vector<std::string> args = {"roughing", root + "/zone.json", "--levels", "1"};
  if (!home.empty()) args.insert(args.end(), {"--home", home});
  testkit::fixture("atzone.py", args);
  testkit::fixture("atzone.py", {"zone", root, root + "/zone.json"});
  Trimmed t;
  t.run = zmt::air::test::run_airtrim(root);
  t.output = testkit::read_file(root + "/zone/airtrim.res");
  const std::size_t at = t.run.out.find("offset   :");
  if (at != std::string::npos) t.margin = t.run.out.substr(at, t.run.out.find('\n', at) - at);
  return t;
}

TEST(AirtrimGrid, ARapidToTheMachinesHomeTakesNoRoomAndChangesNothing) {
  const Trimmed near = trim_roughing("");
  const Trimmed far = trim_roughing("3000,0,50");
  ASSERT_EQ(near.run.status, 0) << near.run.out;
  ASSERT_EQ(far.run.status, 0) << far.run.out;
  EXPECT_FALSE(near.margin.empty());
  EXPECT_EQ(far.margin, near.margin);
  EXPECT_GT(near.output.size(), 1000u);
  EXPECT_EQ(far.output, near.output);
  // A grid that took the rapid in would be some 565 MB.
  EXPECT_LT(far.run.peak_rss_kb, near.run.peak_rss_kb + 16 * 1024);
  std::cout << "peak resident set: " << near.run.peak_rss_kb << " kB without the rapid, "
            << far.run.peak_rss_kb << " kB with it\n";
}

}  // namespace
