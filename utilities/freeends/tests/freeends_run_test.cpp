// freeends run end to end on $TMP directories made by the fixture writer; the
// end files are compared byte for byte with files of the expected points
// written by the same independent writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testkit.h"
#include "utilities/tests/section_run_zone.h"

namespace {

namespace testkit = zmt::testkit;
using testkit::RunResult;
using zmt::util::test_support::Items;
using zmt::util::test_support::SectionRunZone;

// A fresh zone with its $TMP, the inputs of a run, the run and its files.
class FreeendsZone : public SectionRunZone {
 public:
  FreeendsZone() : SectionRunZone("freeends") {}

  // Items go to the fixture writer unchanged, so a case can mix points with the writer's own
  // words, such as "end", a repeat like "60000*5,5,5" or "--patch".
  void sections(const std::string& name, const Items& items) {
    write_sections(tmp(name), "0,0", items);
  }
  // The inputs of a whole run: contours, the two section files, the tolerance.
  void inputs(const Items& contours, const Items& diff1, const Items& diff2,
              const std::string& tolerance) {
    sections("bin.res", contours);
    sections("diff1.res", diff1);
    sections("diff2.res", diff2);
    testkit::write_file(tmp("distance.tmp"), tolerance);
  }
  // The bytes the fixture writer gives for an end file of these points.
  std::string end_file(const Items& points) {
    // Each call writes the same expected.bin again, so a comparison must use the returned bytes
    // and not the file, which holds the points of the latest call only.
    return write_sections(zone_file("expected.bin"), "", points);
  }
};

// Gives section k the single point (k,0,0); the closing semicolon without a second point makes it
// a one-point section. A count of 1001 runs from k = 0 to 1000 and so stands one above
// max_contours.
Items one_point_sections(int count) {
  Items items;
  for (int k = 0; k < count; ++k) items.push_back(std::to_string(k) + ",0,0;");
  return items;
}

// An L of two segments, an upright at x = 20, and a segment only 0.05 long, which falls under the
// 0.1 limit and is therefore measured to its second end at x = 30.05. The gaps between them leave
// room for ends that are outside every widened box.
const Items contours = {"0,0,0;10,0,0;10,10,0", "20,0,0;20,10,0", "30,0,0;30.05,0,0"};

TEST(FreeendsRun, EndsOnAndOffContours) {
  // Distances are squared: 0.09 gives 0.0081, below 0.01, while 0.1 gives 0.01, which is not
  // strictly below. For the short segment, x = 29.93 is 0.12 from the second end, so 0.0144 leaves
  // it free although the first end is only 0.07 away; x = 30.11 gives 0.0036 and is on the
  // contour. The point (11.5,5) misses the box that ends at x = 11, so its 999 is free under 998
  // and on a contour under 1000.
  struct Case {
    const char* what;
    Items diff1, diff2;
    std::string tolerance;
    Items bordx1, bordx2, bordy1, bordy2;
  } cases[] = {
      {"first end at 0.09 of a segment is on it, at 0.1 it is not (squared, strict)",
       {"end", "5,0.09,1;15,5,2", "5,0.1,0;20.05,5,3"},
       {},
       "0.01\n",
       {"5,0.1,0"},
       {"15,5,2"},
       {},
       {}},
      {"a one-point section is tested as both ends; z plays no part",
       {"50,50,7;", "10.05,5,-300;10,10,400"},
       {"1,2,3;"},
       " 0.01 \n",
       {"50,50,7"},
       {"50,50,7"},
       {"1,2,3"},
       {"1,2,3"}},
      {"a segment shorter than 0.1 is measured to its second end only",
       {},
       {"29.93,0,4;30.2,0,4", "30.1,0,1;30.11,0,2"},
       "0.01",
       {},
       {},
       {"29.93,0,4"},
       {"30.2,0,4"}},
      {"outside the widened box the distance is 999: kept under a tolerance of 998",
       {"11.5,5,0;-1.5,-1.5,0"},
       {},
       "998\n",
       {"11.5,5,0"},
       {"-1.5,-1.5,0"},
       {},
       {}},
      {"a tolerance above 999 puts every end on a contour",
       {"11.5,5,0;-1.5,-1.5,0"},
       {"100,100,0;"},
       "1000.0\n",
       {},
       {},
       {},
       {}},
      {"the last section ended by the end of the file counts",
       {"40,40,0", "41,41,0"},
       {},
       "0.01\n",
       {"40,40,0"},
       {"41,41,0"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new zone for each case keeps the end files of one case from satisfying the checks of the
    // next.
    FreeendsZone z;
    z.inputs(contours, c.diff1, c.diff2, c.tolerance);
    // An old journal is planted because a good run must leave none; without it the last check of
    // the loop could pass on a file that never existed.
    testkit::write_file(z.tmp("journal"), "old");
    RunResult r = z.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Sections of diff1.res can show up only in the bordx pair and those of diff2.res only in the
    // bordy pair, so a case with one list empty also checks that the other pair gets no points.
    EXPECT_EQ(testkit::read_file(z.tmp("bordx1")), z.end_file(c.bordx1));
    EXPECT_EQ(testkit::read_file(z.tmp("bordx2")), z.end_file(c.bordx2));
    EXPECT_EQ(testkit::read_file(z.tmp("bordy1")), z.end_file(c.bordy1));
    EXPECT_EQ(testkit::read_file(z.tmp("bordy2")), z.end_file(c.bordy2));
    EXPECT_FALSE(z.exists("erreur.tmp"));
    EXPECT_FALSE(z.exists("journal"));
  }
}

TEST(FreeendsRun, InputWithoutSectionsLeavesEmptyEndFiles) {
  FreeendsZone z;
  z.inputs({}, {}, {}, "0.01\n");
  // The old content must go even though the pass has no point to write, so a run that opened its
  // end files only on the first free end would fail here.
  testkit::write_file(z.tmp("bordx1"), "stale");
  ASSERT_EQ(z.run().status, 0);
  for (const char* name : {"bordx1", "bordx2", "bordy1", "bordy2"}) {
    // An end file without points is not a file of length zero: it still holds these two bytes, and
    // all four files are written even when both section files are empty.
    EXPECT_EQ(testkit::read_file(z.tmp(name)), std::string("\x4b\x82")) << name;
  }
}

TEST(FreeendsRun, PreviousErrorRefusesTheRun) {
  FreeendsZone z;
  // The point (5,5,5) lies outside every widened contour box, so a run that went ahead would write
  // it to bordx1. The missing bordx1 below therefore shows that no pass took place.
  z.inputs(contours, {"5,5,5;"}, {}, "0.01\n");
  testkit::write_file(z.tmp("erreur.tmp"), "@(#)airtrim\t1.0\n");
  RunResult r = z.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "  A previous error has been detected. Previous program was:\n"
            "  - @(#)airtrim\t1.0\n"
            "  To run again, mend that error and remove " +
                z.tmp("erreur.tmp") + "\nStop - Program terminated.\n");
  EXPECT_FALSE(z.exists("bordx1"));
  // The refusal must leave the earlier program's record as it was, since that text is what names
  // the program to mend.
  EXPECT_EQ(testkit::read_file(z.tmp("erreur.tmp")), "@(#)airtrim\t1.0\n");
}

TEST(FreeendsRun, EndFilesAreReplacedOnlyOnceThePassCanRun) {
  FreeendsZone z;
  z.inputs(contours, {"50,50,1;"}, {"60,60,1;"}, "0.01\n");
  // The tolerance is removed after the inputs are written, so contours and sections are good and
  // the failure can come from distance.tmp alone.
  std::remove(z.tmp("distance.tmp").c_str());
  for (const char* name : {"bordx1", "bordx2"}) testkit::write_file(z.tmp(name), "earlier");
  EXPECT_EQ(z.run().status, 1);
  EXPECT_TRUE(z.exists("erreur.tmp"));
  EXPECT_EQ(testkit::read_file(z.tmp("bordx1")), "earlier");
  EXPECT_EQ(testkit::read_file(z.tmp("bordx2")), "earlier");
}

// A directory where an input file belongs.
void directory_at(const std::string& path) {
  // The inputs have already put a plain file at this path, and a directory cannot be made while it
  // is there.
  std::remove(path.c_str());
  testkit::make_dirs(path);
}

// Every bad input ends the run with a numbered error naming the problem; the
// run marker stays, and the end files of the failing pass are left as they
// were.
TEST(FreeendsRun, BadInputEndsTheRunAndKeepsTheMarker) {
  using Zone = FreeendsZone;
  // first_pass_written is true just for the cases that spoil diff2.res: by then the first pass is
  // complete and its bordx pair has been replaced. Trouble in the contours, the tolerance or
  // diff1.res must leave all four files alone.
  struct Case {
    const char* what;
    std::function<void(Zone&)> spoil;
    std::string message;
    bool first_pass_written;
  } cases[] = {
      {"missing contours", [](Zone& t) { std::remove(t.tmp("bin.res").c_str()); },
       "file not found: $TMP/bin.res", false},
      {"missing first sections", [](Zone& t) { std::remove(t.tmp("diff1.res").c_str()); },
       "file not found: $TMP/diff1.res", false},
      {"missing second sections", [](Zone& t) { std::remove(t.tmp("diff2.res").c_str()); },
       "file not found: $TMP/diff2.res", true},
      {"missing tolerance", [](Zone& t) { std::remove(t.tmp("distance.tmp").c_str()); },
       "file not found: $TMP/distance.tmp", false},
      {"contours are a directory", [](Zone& t) { directory_at(t.tmp("bin.res")); },
       "not a file: $TMP/bin.res", false},
      {"second sections are a directory", [](Zone& t) { directory_at(t.tmp("diff2.res")); },
       "not a file: $TMP/diff2.res", true},
      {"tolerance is a directory", [](Zone& t) { directory_at(t.tmp("distance.tmp")); },
       "not a file: $TMP/distance.tmp", false},
      {"contours are a FIFO",
       [](Zone& t) { testkit::spoil(t.tmp("bin.res"), testkit::Spoil::fifo); },
       "not a file: $TMP/bin.res", false},
      {"tolerance is a FIFO",
       [](Zone& t) { testkit::spoil(t.tmp("distance.tmp"), testkit::Spoil::fifo); },
       "not a file: $TMP/distance.tmp", false},
      {"tolerance without a number",
       [](Zone& t) { testkit::write_file(t.tmp("distance.tmp"), "close\n"); },
       "no number in file: $TMP/distance.tmp", false},
      {"empty tolerance file", [](Zone& t) { testkit::write_file(t.tmp("distance.tmp"), ""); },
       "no number in file: $TMP/distance.tmp", false},
      {"empty contour file", [](Zone& t) { testkit::write_file(t.tmp("bin.res"), ""); },
       "damaged section file: $TMP/bin.res", false},
      {"bad first byte",
       [](Zone& t) {
         t.sections("bin.res", {"1,1,1;2,2,2", "--patch", "0=0x4a"});
       },
       "damaged section file: $TMP/bin.res", false},
      {"broken framing after the first section",
       [](Zone& t) {
         // The damage comes after a whole section whose point is free, so the pass fails with an
         // end already found; bordx1 must still keep its earlier content.
         t.sections("diff1.res", {"50,50,1;", "60,60,1;", "--patch", "52=0x0d"});
       },
       "damaged section file: $TMP/diff1.res", false},
      {"short record",
       [](Zone& t) {
         // The second item has two coordinates instead of three. It follows a good section in the
         // second pass, so bordy1 must stay untouched while the bordx pair is new.
         t.sections("diff2.res", {"50,50,1;", "1,2"});
       },
       "damaged section file: $TMP/diff2.res", true},
      {"section above 100000 points",
       [](Zone& t) {
         // One point more than max_section_points, all in a single section.
         t.sections("diff1.res", {"100001*5,5,5", "end"});
       },
       "procedure section variable sec", false},
      {"more than 99999 contour points",
       [](Zone& t) {
         // The limit is on the points of all contours together: 60000 and 40000 make 100000, one
         // too many, though neither contour reaches the limit alone.
         t.sections("bin.res", {"60000*5,5,5", "end", "40000*6,6,6"});
       },
       "procedure lecture variable cont", false},
      {"more than 1000 contours", [](Zone& t) { t.sections("bin.res", one_point_sections(1001)); },
       "procedure lecture variable nbcont", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Zone z;
    z.inputs(contours, {"50,50,1;"}, {"60,60,1;"}, "0.01\n");
    c.spoil(z);
    for (const char* name : {"bordx1", "bordx2", "bordy1", "bordy2"}) {
      testkit::write_file(z.tmp(name), "earlier");
    }
    zmt::util::test_support::expect_numbered_error(z, z.run(), c.message);
    for (const char* name : {"bordx1", "bordx2", "bordy1", "bordy2"}) {
      // name[4] is the letter after "bord": x for the files of the first pass, y for those of the
      // second.
      const bool written = c.first_pass_written && name[4] == 'x';
      EXPECT_EQ(testkit::read_file(z.tmp(name)) == "earlier", !written) << name;
      EXPECT_TRUE(testkit::beside_files(z.tmp_dir()).empty()) << name;
    }
  }
}

// An input that is there but may not be read is named with the reason,
// never said to be missing.
TEST(FreeendsRun, AnInputWithoutReadPermissionIsNamed) {
  // Root can read a file whatever its permission bits say, so the test means something only when
  // the program can run as another user.
  if (!testkit::can_drop_rights()) GTEST_SKIP() << "cannot run without the rights of root";
  for (const char* name : {"bin.res", "diff1.res", "distance.tmp"}) {
    SCOPED_TRACE(name);
    FreeendsZone z;
    z.inputs(contours, {"50,50,1;"}, {"60,60,1;"}, "0.01\n");
    // The zone is opened before the one input is closed, so that the refusal comes from that input
    // and not from a directory on the way to it.
    testkit::open_to_all(z.root());
    testkit::spoil(z.tmp(name), testkit::Spoil::no_permission);
    zmt::util::test_support::expect_numbered_error(
        z, z.run(true), std::string("cannot read $TMP/") + name + ": Permission denied");
  }
}

}  // namespace
