// drillpath's results are the previous ones or those of one whole run: the
// toolpath is written beside its name and put in place at the normal end with
// outil5.zma and journal entry 41, so that a kill at any moment, two runs at
// once, a full file system or a store that fails never leave a torn, mixed
// or missing toolpath; a job past the bounds is refused before anything is
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "drillpath/tests/drill_run.h"
#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;
using zmt::drill::testing::drill_options;
using zmt::drill::testing::journal_dump;

// A long job: 2,601 holes of 50 pecks, about 260,000 lines.
constexpr const char* long_job = R"({"params": {"7": 1, "14": 50, "16": 50, "78": 3, "19": 0.5}})";
// The same zone drilled with other parameters: another clearance height and
// other pecks.
constexpr const char* other_job =
    R"({"params": {"7": 1, "14": 50, "16": 50, "78": 3, "19": 0.7, "18": 20}})";
constexpr const char* old_toolpath = "an earlier toolpath\n";
constexpr const char* old_height = " 1.5\n";

// A zone laid by drzone.py, run with its own $TMP or another one.
class Job {
 public:
  explicit Job(const std::string& json) {
    testkit::write_file(dir_ / "job.json", json);
    testkit::fixture("drzone.py", {"zone", dir_.path(), dir_ / "job.json"});
  }
  const std::string& root() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_ / ("zone/" + name); }
  std::string tmp() const { return dir_ / "zone/tmp"; }
  testkit::RunResult run(const std::string& tmp_dir, int kill_after_ms = 0) const {
    testkit::RunOptions options = drill_options(root(), tmp_dir);
    options.kill_after_ms = kill_after_ms;
    return testkit::run(testkit::program("drillpath"), options);
  }
  testkit::RunResult run() const { return run(tmp()); }
  // What a killed or failed run leaves for the next one to refuse or wait
  // for: the run marker and the journal's lock.
  void clear_after(const std::string& tmp_dir) const {
    std::remove((tmp_dir + "/erreur.tmp").c_str());
    std::remove(file("outil5.lck").c_str());
  }

 private:
  testkit::ScratchDir dir_;
};

// The three files that belong together.
struct Stored {
  std::string toolpath, height, journal;
  bool operator==(const Stored&) const = default;
};

Stored stored(const Job& job) {
  return {testkit::read_file(job.file("outil5.res")), testkit::read_file(job.file("outil5.zma")),
          journal_dump(job.file("outil5.inf"))};
}

std::string shown(const Stored& s) {
  return "toolpath of " + std::to_string(s.toolpath.size()) + " bytes, height '" + s.height +
         "', journal:\n" + s.journal;
}

// A numbered error fails the run: status 1, the marker left.
void expect_numbered_error(const testkit::RunResult& run, const std::string& text,
                           const std::string& tmp) {
  EXPECT_NE(run.out.find(" Error number  100 : " + text + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(testkit::file_exists(tmp + "/erreur.tmp"));
  EXPECT_NE(testkit::read_file(tmp + "/zmterror.prg").find(text), std::string::npos);
}

// What a killed run may leave beside the results: files named after the
// result and the process id, which no run reads.
void expect_only_leftovers_of_killed_runs(const Job& job) {
  for (const std::string& name : testkit::beside_files(job.file(""))) {
    EXPECT_TRUE(testkit::is_beside_name(name, "outil5.res") ||
                testkit::is_beside_name(name, "outil5.zma"))
        << name;
  }
}

TEST(DrillpathReplace, KilledRunLeavesTheOldToolpathOrTheWholeNewOne) {
  const Job job(long_job);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(job.run().status, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  const Stored whole = stored(job);
  const int span_ms =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + 5;

  std::mt19937 moments(31);
  std::uniform_int_distribution<int> moment(1, span_ms);
  for (int trial = 0; trial < 12; ++trial) {
    testkit::write_file(job.file("outil5.res"), old_toolpath);
    testkit::write_file(job.file("outil5.zma"), old_height);
    const int kill_ms = moment(moments);
    const testkit::RunResult run = job.run(job.tmp(), kill_ms);
    SCOPED_TRACE("killed after " + std::to_string(kill_ms) + " ms, status " +
                 std::to_string(run.status));
    const std::string toolpath = testkit::read_file(job.file("outil5.res"));
    EXPECT_TRUE(toolpath == old_toolpath || toolpath == whole.toolpath)
        << toolpath.size() << " bytes of " << whole.toolpath.size();
    const std::string height = testkit::read_file(job.file("outil5.zma"));
    EXPECT_TRUE(height == old_height || height == whole.height) << height;
    if (run.status == 0) {
      EXPECT_EQ(toolpath, whole.toolpath);
    }
    expect_only_leftovers_of_killed_runs(job);
    job.clear_after(job.tmp());
  }
}

// Each run alone first gives what the zone holds after it; then both run at
// once, each with its own $TMP, again and again.
TEST(DrillpathReplace, TwoRunsAtOnceLeaveTheThreeFilesOfOneOfThem) {
  const Job job(long_job);
  const Job other(other_job);
  ASSERT_EQ(job.run(job.tmp()).status, 0);
  const Stored first = stored(job);
  ASSERT_EQ(job.run(other.tmp()).status, 0);
  const Stored second = stored(job);
  ASSERT_NE(first.toolpath, second.toolpath);
  ASSERT_NE(first.height, second.height);

  testkit::RunOptions both = drill_options(job.root(), job.tmp());
  both.env["A"] = job.tmp();
  both.env["B"] = other.tmp();
  both.env["P"] = testkit::program("drillpath");
  both.env["D"] = job.root();
  both.args = {"-c",
               R"((ZMTTMPDIR="$A" "$P" >"$D/a.out"; echo $? >"$D/a.status") &
                  (ZMTTMPDIR="$B" "$P" >"$D/b.out"; echo $? >"$D/b.status") & wait)"};
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_EQ(testkit::run("/bin/sh", both).status, 0);
    EXPECT_EQ(testkit::read_file(job.root() + "/a.status"), "0\n");
    EXPECT_EQ(testkit::read_file(job.root() + "/b.status"), "0\n");
    const Stored now = stored(job);
    EXPECT_TRUE(now == first || now == second) << shown(now);
    EXPECT_TRUE(testkit::beside_files(job.file("")).empty());
  }
}

bool runs_as_root() {
  testkit::RunOptions options;
  options.args = {"-u"};
  return testkit::run("/usr/bin/id", options).out == "0\n";
}

// The zone copied onto a small file system of its own that a filler file
// then fills, in a mount namespace of the run alone.
TEST(DrillpathReplace, FullFileSystemLeavesTheOldToolpath) {
  if (!runs_as_root() || !testkit::file_exists("/usr/bin/unshare")) {
    GTEST_SKIP() << "needs root and unshare to mount a small file system";
  }
  const Job job("{}");
  const Job other(R"({"params": {"18": 20}})");
  ASSERT_EQ(job.run().status, 0);
  testkit::make_dirs(job.root() + "/full");
  testkit::make_dirs(job.root() + "/after");
  testkit::RunOptions options = drill_options(job.root(), other.tmp());
  options.env["ZMTZONE"] = job.root() + "/full";
  options.env["SRC"] = job.root() + "/zone";
  options.env["P"] = testkit::program("drillpath");
  options.env["D"] = job.root();
  options.args = {"-m",
                  "--propagation",
                  "private",
                  "/bin/sh",
                  "-c",
                  R"(mount -t tmpfs -o size=1m tmpfs "$D/full" || exit 99
                     cp -a "$SRC/." "$D/full/" || exit 98
                     { cat /dev/zero >"$D/full/filler"; } 2>/dev/null
                     "$P" >"$D/after/out"; echo $? >"$D/after/status"
                     cp "$D/full/outil5.res" "$D/full/outil5.zma" "$D/full/outil5.inf" "$D/after/"
                     ls "$D/full" >"$D/after/listing")"};
  const testkit::RunResult run = testkit::run("/usr/bin/unshare", options);
  if (run.status == 99) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testkit::read_file(job.root() + "/after/status"), "255\n");
  EXPECT_NE(testkit::read_file(job.root() + "/after/out")
                .find(" *** Cannot write the toolpath file " + job.root() + "/full/outil5.res"),
            std::string::npos);
  const Stored before = stored(job);
  EXPECT_EQ(testkit::read_file(job.root() + "/after/outil5.res"), before.toolpath);
  EXPECT_EQ(testkit::read_file(job.root() + "/after/outil5.zma"), before.height);
  EXPECT_EQ(journal_dump(job.root() + "/after/outil5.inf"), before.journal);
  EXPECT_EQ(testkit::read_file(job.root() + "/after/listing").find(".new"), std::string::npos);
}

// A run that cannot store the clearance height fails with a numbered error
// naming the file; the journal keeps its entry of the run before.
TEST(DrillpathReplace, StoreThatFailsFailsTheRun) {
  struct Case {
    const char* what;
    const char* spoiled;  // the file put out of use
    const char* message;  // the error's text before the file's name
    bool toolpath_kept;   // the failure comes before the toolpath is replaced
    bool as_nobody;
  };
  const Case cases[] = {
      {"a directory in place of the journal", "outil5.inf", "cannot open ", true, false},
      {"a directory in place of outil5.zma", "outil5.zma", "cannot replace ", true, false},
      {"a journal that cannot be written", "outil5.inf", "cannot write entry 41 of ", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_nobody && !testkit::can_drop_rights()) continue;
    const Job job("{}");
    const Job other(R"({"params": {"18": 20}})");
    ASSERT_EQ(job.run(other.tmp()).status, 0);
    const Stored before = stored(job);
    testkit::RunOptions options = drill_options(job.root(), job.tmp());
    options.as_nobody = c.as_nobody;
    if (c.as_nobody) {
      testkit::open_to_all(job.root());
      ASSERT_EQ(::chmod(job.file(c.spoiled).c_str(), 0444), 0);
    } else {
      std::remove(job.file(c.spoiled).c_str());
      testkit::make_dirs(job.file(c.spoiled));
    }
    const testkit::RunResult run = testkit::run(testkit::program("drillpath"), options);
    expect_numbered_error(run, c.message + job.file(c.spoiled), job.tmp());
    if (c.toolpath_kept) {
      EXPECT_EQ(testkit::read_file(job.file("outil5.res")), before.toolpath);
    }
    if (!c.as_nobody && std::string(c.spoiled) == "outil5.inf") continue;
    EXPECT_EQ(journal_dump(job.file("outil5.inf")), before.journal);
    EXPECT_TRUE(testkit::beside_files(job.file("")).empty());
  }
}

// Pecks per hole and lines of the toolpath past their bounds: refused before
// anything is written, the earlier toolpath left as it was. The holes of the
// flat-grid run are 25 deep.
TEST(DrillpathBounds, JobsPastTheBoundsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    const char* json;
    const char* refusal;  // empty: the job is drilled
  };
  const Case cases[] = {
      {"12,500 pecks with a short retract", R"({"params": {"78": 3, "19": 0.002}})",
       "more than 10000 pecks in a hole: depth 25, peck step (parameter 19) 0.002"},
      {"12,500 pecks with a return to the top", R"({"params": {"78": 4, "19": 0.002}})",
       "more than 10000 pecks in a hole: depth 25, peck step (parameter 19) 0.002"},
      {"2,500,000 pecks", R"({"params": {"78": 3, "19": 0.00001}})",
       "more than 10000 pecks in a hole: depth 25, peck step (parameter 19) 1e-05"},
      {"6,250 pecks", R"({"params": {"78": 3, "19": 0.004}})", ""},
      {"plunges whatever the peck step", R"({"params": {"78": 2, "19": 0.00001}})", ""},
      {"1,681 holes of 6,250 pecks: about 21 million lines",
       R"({"params": {"78": 3, "19": 0.004, "7": 1, "14": 40, "16": 40}})",
       "more than 20000000 lines in the toolpath outil5.res"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Job job(c.json);
    testkit::write_file(job.file("outil5.res"), old_toolpath);
    const testkit::RunResult run = job.run();
    if (std::string(c.refusal).empty()) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_TRUE(testkit::read_file(job.file("outil5.res")) != old_toolpath);
      continue;
    }
    expect_numbered_error(run, c.refusal, job.tmp());
    EXPECT_TRUE(testkit::read_file(job.file("outil5.res")) == old_toolpath);
    EXPECT_FALSE(testkit::file_exists(job.file("outil5.zma")));
    EXPECT_TRUE(testkit::beside_files(job.file("")).empty());
  }
}

}  // namespace
