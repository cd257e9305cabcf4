// Creations that must not write: nothing to do, or a failure that leaves the
// target as it was and says why; and a run under a French locale.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "flatmaker/planar_output.h"
#include "flatmaker/tests/french_locale.h"
#include "tests/support/testkit.h"

namespace {

namespace fs = std::filesystem;
namespace testkit = zmt::testkit;
using namespace zmt::flat;

// Calls create_planar_output without the window and checks the status, the problem, the file named
// in the result and what the folder holds afterwards. A creation is skipped, with no problem and
// no file, when it has no usable curve or output name; it fails, with both, when it was properly
// asked for but cannot be done. In neither case may the target change, the names be emptied or a
// file be left behind. The last two tests do create, over a longer old file and under a locale
// with a decimal comma.
const char* const square = "0 0 5\n1 0 5\n1 1 5\n0 1 5\n";

// Each test has its own scratch folder, so the number of entries in it tells whether a creation
// left anything there.
class PlanarFaults : public testing::Test {
 protected:
  // The curve is written again at each call, so every turn of a loop starts from the same text.
  // The output is named but not made, and the other fields keep their defaults.
  PlanarFields fields_for(const std::string& curve_text) {
    testkit::write_file(dir_ / "c.ccv", curve_text);
    PlanarFields fields;
    fields.curve_name = dir_ / "c.ccv";
    fields.output_name = dir_ / "out.zmt";
    return fields;
  }
  // Folders and links count as well as files.
  int files_in_dir() const {
    return static_cast<int>(
        std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()));
  }
  testkit::ScratchDir dir_;
};

TEST_F(PlanarFaults, NoCurveOrNoOutputNameDoesNothing) {
  // A folder or a pattern given as the curve counts as no curve, like a missing file, so these
  // rows are skipped and not reported as unreadable.
  struct Case {
    const char* what;
    std::string curve, output;
  } cases[] = {
      {"empty curve name", "", dir_ / "out.zmt"},
      {"missing curve file", dir_ / "none.ccv", dir_ / "out.zmt"},
      {"curve name of a directory", dir_.path(), dir_ / "out.zmt"},
      {"curve name of a pattern", dir_ / "*.ccv", dir_ / "out.zmt"},
      {"empty output name", dir_ / "c.ccv", ""},
      {"the name shown for a curve without extension", dir_ / "c.ccv", "erreur!!!"},
  };
  for (const Case& c : cases) {
    PlanarFields fields = fields_for(square);
    fields.curve_name = c.curve;
    fields.output_name = c.output;
    CreationResult result = create_planar_output(fields);
    EXPECT_EQ(result.status, CreationStatus::skipped) << c.what;
    EXPECT_EQ(result.problem, CreationProblem::none) << c.what;
    EXPECT_EQ(result.file, "") << c.what;
    EXPECT_EQ(fields.curve_name, c.curve) << c.what;  // nothing emptied
    // The one entry is the curve that fields_for wrote.
    EXPECT_EQ(files_in_dir(), 1) << c.what;
  }
  // This name is relative: a file made from it would land in the current directory, where
  // files_in_dir does not look.
  EXPECT_FALSE(testkit::file_exists("erreur!!!"));
}

TEST_F(PlanarFaults, OutputThatIsTheCurveFileIsRefused) {
  fs::create_symlink(dir_ / "c.ccv", dir_ / "link.ccv");
  // Three names of one file: the plain path, the path through "./" and a symbolic link. Comparing
  // the texts of the names would catch only the first.
  for (const std::string& output : {dir_ / "c.ccv", dir_ / "./c.ccv", dir_ / "link.ccv"}) {
    PlanarFields fields = fields_for(square);
    fields.output_name = output;
    CreationResult result = create_planar_output(fields);
    EXPECT_EQ(result.status, CreationStatus::failed) << output;
    EXPECT_EQ(result.problem, CreationProblem::same_file) << output;
    EXPECT_EQ(result.file, output);
    EXPECT_EQ(testkit::read_file(dir_ / "c.ccv"), square) << output;
    EXPECT_EQ(fields.curve_name, dir_ / "c.ccv");
  }
}

TEST_F(PlanarFaults, FailuresLeaveTheTargetAsItWas) {
  testkit::make_dirs(dir_ / "sub");
  // One matrix line after the first line is too few for the full form and for the older one.
  testkit::write_file(dir_ / "bad.ref", "1\n1 0 0 0\n");
  struct Case {
    const char* what;
    std::string output, axis;
    CreationProblem problem;
    std::string named;  // the file the message names
  } cases[] = {
      {"output folder missing", dir_ / "none/out.zmt", "", CreationProblem::cannot_write,
       dir_ / "none/out.zmt"},
      {"output is a folder", dir_ / "sub", "", CreationProblem::cannot_write, dir_ / "sub"},
      {"axis-system file missing", dir_ / "out.zmt", dir_ / "none.ref",
       CreationProblem::cannot_read_axis, dir_ / "none.ref"},
      {"axis-system file malformed", dir_ / "out.zmt", dir_ / "bad.ref",
       CreationProblem::malformed_axis, dir_ / "bad.ref"},
  };
  for (const Case& c : cases) {
    PlanarFields fields = fields_for(square);
    // The old output is written in every turn, even when the case aims elsewhere, so the folder
    // always holds the curve, "bad.ref", "sub" and "out.zmt": the four entries counted below.
    testkit::write_file(dir_ / "out.zmt", "old");
    fields.output_name = c.output;
    fields.axis_name = c.axis;
    CreationResult result = create_planar_output(fields);
    EXPECT_EQ(result.status, CreationStatus::failed) << c.what;
    EXPECT_EQ(result.problem, c.problem) << c.what;
    EXPECT_EQ(result.file, c.named) << c.what;
    // For the two axis-system cases this is the target itself, so the failure must come before its
    // old text is replaced.
    EXPECT_EQ(testkit::read_file(dir_ / "out.zmt"), "old") << c.what;
    EXPECT_TRUE(fs::is_directory(dir_ / "sub")) << c.what;
    EXPECT_EQ(files_in_dir(), 4) << c.what << ": a file left behind";
    // The names stay after a failure, so the user can correct one and try again.
    EXPECT_EQ(fields.output_name, c.output) << c.what;
  }
}

TEST_F(PlanarFaults, UnreadableCurveFileIsReported) {
  // The memory of the process itself: a regular file that opens, whose
  // first read fails.
  PlanarFields fields = fields_for(square);
  // On Linux address 0 is not mapped, so a read from the start gives an error and not an end of
  // file. Taken for an end of file it would look like an empty curve and be reported as no_plane.
  fields.curve_name = "/proc/self/mem";
  CreationResult result = create_planar_output(fields);
  EXPECT_EQ(result.status, CreationStatus::failed);
  EXPECT_EQ(result.problem, CreationProblem::cannot_read_curve);
  EXPECT_EQ(result.file, "/proc/self/mem");
  EXPECT_FALSE(testkit::file_exists(dir_ / "out.zmt"));
  EXPECT_EQ(files_in_dir(), 1);
}

TEST_F(PlanarFaults, NoNormalAtAllWritesNothing) {
  // One point, or points along an axis through the origin: no plane and a
  // zero normal of the whole file.
  for (const char* curve : {"1 2 3\n", "0 0 0\n1 0 0\n2 0 0\n", "text only\n", ""}) {
    PlanarFields fields = fields_for(curve);
    testkit::write_file(dir_ / "out.zmt", "old");
    CreationResult result = create_planar_output(fields);
    EXPECT_EQ(result.status, CreationStatus::failed) << curve;
    // This flag alone does not mean failure: the case folders can expect it beside a created file.
    // Only when the whole file gives no normal either does it become the problem.
    EXPECT_TRUE(result.no_plane) << curve;
    EXPECT_EQ(result.problem, CreationProblem::no_plane) << curve;
    // The message must name the curve, where the cause lies, and not the output.
    EXPECT_EQ(result.file, dir_ / "c.ccv") << curve;
    EXPECT_EQ(testkit::read_file(dir_ / "out.zmt"), "old") << curve;
    EXPECT_EQ(files_in_dir(), 2) << curve;
  }
}

TEST_F(PlanarFaults, ExistingOutputIsReplacedWhole) {
  PlanarFields fields = fields_for(square);
  // Surface 0 asks for a curve file, which has the points alone, without header and normal.
  fields.surface = 0;
  // The old text is far longer than the four lines written, so a tail left by writing over it
  // would show in the comparison.
  testkit::write_file(dir_ / "out.zmt", std::string(10000, 'x'));
  EXPECT_EQ(create_planar_output(fields).status, CreationStatus::created);
  EXPECT_EQ(testkit::read_file(dir_ / "out.zmt"),
            "   0.000\t   0.000\t   5.000\n   1.000\t   0.000\t   5.000\n"
            "   1.000\t   1.000\t   5.000\n   0.000\t   1.000\t   5.000\n");
}

TEST_F(PlanarFaults, FrenchLocaleGivesTheSameFile) {
  PlanarFields fields = fields_for("0 0 5.5\n1 0 5.5\n1 1 5.5\n0 1 5.5\n");
  fields.define_z = 1;
  fields.z_value = 2.25f;
  fields.axis_name = dir_ / "t.ref";
  // The two matrices shift by (0.5, 0, 0.5) and back. A point enters the system, takes its new z
  // there and returns, so an x of 1 becomes 0.5 and then 1 again.
  testkit::write_file(fields.axis_name,
                      "1\n1 0 0 0.5\n0 1 0 0\n0 0 1 0.5\n0 0 0 1\n1 0 0 -0.5\n0 1 0 0\n0 0 1 -0.5\n"
                      "0 0 0 1\n");
  testkit::ScratchDir locale_dir;
  // The locale changes after the files are written and before they are read. A conversion that
  // followed it would stop at the point and read 5.5 as 5, and would print "2,750".
  if (!zmt::flat::test_support::use_french_locale(locale_dir)) GTEST_SKIP() << "no French locale";
  CreationResult result = create_planar_output(fields);
  // The locale belongs to the whole process, so it is put back before a check can end the test.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(result.status, CreationStatus::created) << result.file;
  // z 2.25 in the system shifted by (0.5, 0, 0.5): 2.75 in the reference.
  EXPECT_EQ(testkit::read_file(dir_ / "out.zmt"),
            "2\t2\t10\t0.\n   0.000\t   0.000\t   1.000\n"
            "   0.000\t   0.000\t   2.750\n   1.000\t   0.000\t   2.750\n"
            "   1.000\t   1.000\t   2.750\n   0.000\t   1.000\t   2.750\n");
}

}  // namespace
