// airtrim.res is the earlier one or the whole output of one run: it is
// written beside its name and put in place at the normal end only, so that
// neither a kill at any moment nor a console pipe closed under the run
// leaves a torn or empty toolpath.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;

constexpr const char* old_output = "an earlier trimmed toolpath\n";

// A roughing job of four levels over a 100 x 50 part, three of them in the
// block of stock at height -2.
class RoughingJob {
 public:
  RoughingJob() {
    testkit::fixture("atzone.py",
                     {"roughing", dir_ / "job.json", "--levels", "4", "--box", "0,100,0,50",
                      "--radius", "5", "--stepover", "4", "--depth", "1", "--sampling", "1"});
    testkit::fixture("atzone.py", {"zone", dir_.path(), dir_ / "job.json"});
  }
  std::string zone() const { return dir_ / "zone"; }
  std::string output() const { return zone() + "/airtrim.res"; }
  testkit::RunOptions options() const {
    testkit::RunOptions options;
    options.env = {{"ZMTZONE", zone()},
                   {"ZMTTMPDIR", zone() + "/tmp"},
                   {"ZMTUNITS", "mm"},
                   {"ZMTLANG", "ang"}};
    options.cwd = dir_ / "work";
    options.args = {"-2"};
    return options;
  }
  testkit::RunResult run(int kill_after_ms = 0) const {
    testkit::RunOptions o = options();
    o.kill_after_ms = kill_after_ms;
    return testkit::run(testkit::program("airtrim"), o);
  }
  // The earlier output in place and no marker of a run before.
  void prepare() const {
    testkit::write_file(output(), old_output);
    std::remove((zone() + "/tmp/erreur.tmp").c_str());
  }

 private:
  testkit::ScratchDir dir_;
};

void expect_old_or_whole(const std::string& written, const std::string& whole) {
  EXPECT_TRUE(written == old_output || written == whole)
      << written.size() << " bytes of " << whole.size();
}

TEST(AirtrimReplace, KilledRunLeavesTheOldOutputOrTheWholeNewOne) {
  const RoughingJob job;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(job.run().status, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string whole = testkit::read_file(job.output());
  const int span_ms =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + 5;

  std::mt19937 moments(31);
  std::uniform_int_distribution<int> moment(1, span_ms);
  for (int trial = 0; trial < 12; ++trial) {
    job.prepare();
    const int kill_ms = moment(moments);
    const testkit::RunResult run = job.run(kill_ms);
    SCOPED_TRACE("killed after " + std::to_string(kill_ms) + " ms, status " +
                 std::to_string(run.status));
    expect_old_or_whole(testkit::read_file(job.output()), whole);
    if (run.status == 0) {
      EXPECT_EQ(testkit::read_file(job.output()), whole);
    }
    // What a killed run leaves beside: named after the output and the
    // process id, never read by a run.
    for (const std::string& name : testkit::beside_files(job.zone())) {
      EXPECT_TRUE(testkit::is_beside_name(name, "airtrim.res")) << name;
    }
  }
}

// The console read by a command that ends after the line of the first level:
// the run is killed by the closed pipe, or, with the signal ignored, goes on
// writing into it in vain.
TEST(AirtrimReplace, ClosedConsolePipeLeavesTheOldOutputOrTheWholeNewOne) {
  const RoughingJob job;
  ASSERT_EQ(job.run().status, 0);
  const std::string whole = testkit::read_file(job.output());
  for (const char* pipe_signal : {"", "trap '' PIPE;"}) {
    SCOPED_TRACE(std::string("pipe signal: ") + pipe_signal);
    job.prepare();
    testkit::RunOptions options = job.options();
    options.env["P"] = testkit::program("airtrim");
    options.args = {"-c", std::string(pipe_signal) + R"( "$P" -2 | head -n 9 >/dev/null)"};
    ASSERT_EQ(testkit::run("/bin/sh", options).status, 0);
    expect_old_or_whole(testkit::read_file(job.output()), whole);
  }
}

}  // namespace
