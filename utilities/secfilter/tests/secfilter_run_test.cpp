// secfilter run end to end on $TMP directories made by the fixture writer;
// diff.res is compared byte for byte with the file the same independent
// writer gives for the expected sections.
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
class SecfilterZone : public SectionRunZone {
 public:
  SecfilterZone() : SectionRunZone("secfilter") {}

  void inputs(const std::string& header, const Items& sections, const std::string& eps) {
    write_sections(tmp("bin.res"), header, sections);
    testkit::write_file(tmp("eps"), eps);
  }
  // What diff.res must hold: the header, one end record, the kept sections.
  std::string expected(const std::string& header, const Items& kept) {
    Items items{"end"};
    items.insert(items.end(), kept.begin(), kept.end());
    return write_sections(zone_file("expected.res"), header, items);
  }
};

const Items sections = {
    "end",
    "0,0,0;0.4,7,0.2",  // x and z agree within 0.5, y does not
    "0,0,0;1,0,0",      // x differs
    "3,3,3;",           // a single point always agrees
    "end",
    "5,5,5;9,9,9;5,5,5.6",  // z differs; inner points do not count
    "8,1,2;8.5,1.5,2.5",    // differences of exactly 0.5 agree
};

TEST(SecfilterRun, SectionsWhoseEndsAgreeAreDropped) {
  struct Case {
    std::string header;
    std::string eps;
    Items kept;
  } cases[] = {
      {"7,1", "0.5\n", {"0,0,0;1,0,0", "5,5,5;9,9,9;5,5,5.6"}},
      {"7,0", "0.5\n", {"0,0,0;0.4,7,0.2", "5,5,5;9,9,9;5,5,5.6"}},
      {"-3,1",
       " 0.1  \n",
       {"0,0,0;0.4,7,0.2", "0,0,0;1,0,0", "5,5,5;9,9,9;5,5,5.6", "8,1,2;8.5,1.5,2.5"}},
      {"0,1", "100", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " eps " + c.eps);
    SecfilterZone z;
    z.inputs(c.header, sections, c.eps);
    testkit::write_file(z.tmp("diff.res"), "stale");
    RunResult r = z.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testkit::read_file(z.tmp("diff.res")), z.expected(c.header, c.kept));
    EXPECT_FALSE(z.exists("erreur.tmp"));
  }
}

TEST(SecfilterRun, InputWithoutSectionsGivesHeaderAndOneEndRecord) {
  SecfilterZone z;
  z.inputs("4,0", {"end", "end"}, "0.5");
  ASSERT_EQ(z.run().status, 0);
  EXPECT_EQ(testkit::read_file(z.tmp("diff.res")), z.expected("4,0", {}));
}

TEST(SecfilterRun, DebugMarkerShowsDroppedSections) {
  SecfilterZone z;
  z.inputs("7,1", {"0,0,0;0.5,7.25,-0.125", "1,2,3;9,9,9"}, "0.5");
  testkit::write_file(z.tmp("dbug.dat"), "");
  RunResult r = z.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            " nombre de segments: 2\n"
            " premier: 0.0 0.0 0.0\n"
            " dernier: 0.5 7.25 -0.125\n");
}

TEST(SecfilterRun, PreviousErrorRefusesTheRun) {
  SecfilterZone z;
  z.inputs("0,1", sections, "0.5");
  testkit::write_file(z.tmp("erreur.tmp"), "\n");
  RunResult r = z.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "  A previous error has been detected. Previous program was:\n"
            "  - <unknown>\n"
            "  To run again, mend that error and remove " +
                z.tmp("erreur.tmp") + "\nStop - Program terminated.\n");
  EXPECT_FALSE(z.exists("diff.res"));
}

// A directory where an input file belongs.
void directory_at(const std::string& path) {
  std::remove(path.c_str());
  testkit::make_dirs(path);
}

// Every bad input ends the run with a numbered error naming the problem; the
// run marker stays and diff.res is left as it was.
TEST(SecfilterRun, BadInputEndsTheRunAndKeepsTheMarker) {
  using Zone = SecfilterZone;
  struct Case {
    const char* what;
    std::function<void(Zone&)> spoil;
    std::string message;
  } cases[] = {
      {"missing sections", [](Zone& t) { std::remove(t.tmp("bin.res").c_str()); },
       "file not found: $TMP/bin.res"},
      {"missing tolerance", [](Zone& t) { std::remove(t.tmp("eps").c_str()); },
       "file not found: $TMP/eps"},
      {"sections are a directory", [](Zone& t) { directory_at(t.tmp("bin.res")); },
       "not a file: $TMP/bin.res"},
      {"tolerance is a directory", [](Zone& t) { directory_at(t.tmp("eps")); },
       "not a file: $TMP/eps"},
      {"sections are a FIFO",
       [](Zone& t) { testkit::spoil(t.tmp("bin.res"), testkit::Spoil::fifo); },
       "not a file: $TMP/bin.res"},
      {"tolerance is a FIFO", [](Zone& t) { testkit::spoil(t.tmp("eps"), testkit::Spoil::fifo); },
       "not a file: $TMP/eps"},
      {"tolerance without a number", [](Zone& t) { testkit::write_file(t.tmp("eps"), "x\n"); },
       "no number in file: $TMP/eps"},
      {"empty section file", [](Zone& t) { testkit::write_file(t.tmp("bin.res"), ""); },
       "damaged section file: $TMP/bin.res"},
      {"bad first byte",
       [](Zone& t) {
         t.write_sections(t.tmp("bin.res"), "0,1", {"--patch", "0=0"});
       },
       "damaged section file: $TMP/bin.res"},
      {"broken framing in a later section",
       [](Zone& t) {
         t.write_sections(t.tmp("bin.res"), "0,1",
                          {"0,0,0;5,0,0", "1,1,1;7,7,7", "--patch", "66=1"});
       },
       "damaged section file: $TMP/bin.res"},
      {"header that selects no coordinate",
       [](Zone& t) { t.write_sections(t.tmp("bin.res"), "0,2", {"0,0,0;5,0,0"}); },
       "header value 2 is neither 0 nor 1 in $TMP/bin.res"},
      {"section above 10000 points",
       [](Zone& t) {
         t.write_sections(t.tmp("bin.res"), "0,1", {"0,0,0;9,9,9", "10001*1,1,1"});
       },
       "procedure section variable sec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Zone z;
    z.inputs("0,1", {"0,0,0;5,0,0"}, "0.5\n");
    c.spoil(z);
    testkit::write_file(z.tmp("diff.res"), "earlier");
    zmt::util::test_support::expect_numbered_error(z, z.run(), c.message);
    EXPECT_EQ(testkit::read_file(z.tmp("diff.res")), "earlier");
    EXPECT_TRUE(testkit::beside_files(z.tmp_dir()).empty());
  }
}

// An input that is there but may not be read is named with the reason,
// never said to be missing.
TEST(SecfilterRun, AnInputWithoutReadPermissionIsNamed) {
  if (!testkit::can_drop_rights()) GTEST_SKIP() << "cannot run without the rights of root";
  for (const char* name : {"bin.res", "eps"}) {
    SCOPED_TRACE(name);
    SecfilterZone z;
    z.inputs("0,1", {"0,0,0;5,0,0"}, "0.5\n");
    testkit::open_to_all(z.root());
    testkit::spoil(z.tmp(name), testkit::Spoil::no_permission);
    zmt::util::test_support::expect_numbered_error(
        z, z.run(true), std::string("cannot read $TMP/") + name + ": Permission denied");
  }
}

}  // namespace
