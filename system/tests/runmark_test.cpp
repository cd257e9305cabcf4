// The run-marker protocol and the error journal, each end run in a child
// process whose console output is caught in a file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "system/runmark.h"
#include "system/tests/console_of_stop.h"
#include "system/units.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using testkit::ScratchDir;

// Shorter than 80 characters and with a tab inside, so the tests can tell padding and cutting
// apart from an unchanged copy.
constexpr const char* ident = "@(#)probe\t1.0 01/01/99 ZEMTRA VERSION \"";

// Whether the text is a date line "(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)"
// and its line end.
bool is_date_line(std::string_view text) {
  // # stands for a digit or a blank, because an I2 field pads on the left: the fifth of March
  // starts as " 5/ 3/". The other characters must match exactly.
  const std::string_view shape = "##/##/#### - ##:##:##\n";
  // Checked first, so the loop can index both texts by the same position.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    bool digit_or_blank = text[i] == ' ' || (text[i] >= '0' && text[i] <= '9');
    if (shape[i] == '#' ? !digit_or_blank : text[i] != shape[i]) return false;
  }
  return true;
}

// Gives each test a temporary directory inside its scratch zone, together with a known
// identification that the marker and messages must repeat.
class RunMarkTest : public testing::Test {
 protected:
  void SetUp() override {
    testkit::make_dirs(tmp_);
    ::setenv("ZMTTMPDIR", tmp_.c_str(), 1);
    ::setenv("ZMTZONE", zone_.path().c_str(), 1);
    set_identification(ident);
  }
  // Runs the statement in a child with its console in a file; the child
  // must end with status 1. Returns what it printed.
  template <typename Body>
  std::string console_of_stop(Body body) {
    return test_support::console_of_stop(zone_ / "console.txt", body);
  }
  std::string file(const std::string& name) const { return testkit::read_file(tmp_ + "/" + name); }
  bool exists(const std::string& name) const { return testkit::file_exists(tmp_ + "/" + name); }

  ScratchDir zone_;
  // Built from zone_, so it must stay declared after it: members are initialised in order of
  // declaration.
  std::string tmp_ = zone_ / "tmp";
};

TEST_F(RunMarkTest, StartCreatesTheMarkerAndDeletesTheJournal) {
  testkit::write_file(tmp_ + "/journal", "old");
  errstart(0);
  EXPECT_FALSE(exists("journal"));
  // The marker holds one line: a blank, the identification and a line end.
  EXPECT_EQ(file("erreur.tmp"), std::string(" ") + ident + "\n");
  errend();
  EXPECT_FALSE(exists("erreur.tmp"));
  errend();  // a missing marker is no error
}

TEST_F(RunMarkTest, LongTemporaryPathsAreNeverCut) {
  // The two names alone pass 240 characters, so a path held in a short fixed buffer would lose the
  // file name.
  std::string deep = tmp_ + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  testkit::make_dirs(deep);
  ::setenv("ZMTTMPDIR", deep.c_str(), 1);
  errstart(0);
  EXPECT_EQ(testkit::read_file(deep + "/erreur.tmp"), std::string(" ") + ident + "\n");
  errmsg("kept");
  EXPECT_EQ(testkit::read_file(deep + "/zmterror.prg"), " kept\n");
  errend();
  EXPECT_FALSE(testkit::file_exists(deep + "/erreur.tmp"));
}

TEST_F(RunMarkTest, IdentificationKeepsItsFirst80Characters) {
  std::string longer(100, 'i');
  // Of 100 characters 80 are kept. The blank in front and the line end are not counted in them.
  errident(0, longer);
  EXPECT_EQ(file("erreur.tmp"), " " + std::string(80, 'i') + "\n");
}

TEST_F(RunMarkTest, PreviousMarkerRefusesTheStart) {
  struct Case {
    std::string marker;
    std::string shown;
  } cases[] = {
      {"@(#)before\t2.0 ZEMTRA\nsecond line\n", "@(#)before\t2.0 ZEMTRA"},
      {"   \n", "<unknown>"},
      {"", "<unknown>"},
  };
  // Only the first line of the old marker is shown, and a blank or empty one is replaced by
  // <unknown>. The start ends the process, so each case runs in a child.
  for (const Case& c : cases) {
    testkit::write_file(tmp_ + "/erreur.tmp", c.marker);
    std::string console = console_of_stop([] { errstart(0); });
    EXPECT_EQ(console,
              "  A previous error has been detected. Previous program was:\n"
              "  - " +
                  c.shown + "\n  To run again, mend that error and remove " + tmp_ +
                  "/erreur.tmp\nStop - Program terminated.\n");
    EXPECT_EQ(file("erreur.tmp"), c.marker);  // left as it was
  }
}

// The exclusive create is the check: of two starts at one moment on one
// $TMP exactly one goes on, the other refuses with status 1.
TEST_F(RunMarkTest, OfTwoStartsTogetherExactlyOneGoesOn) {
  // Repeated because a faulty check could still pass a single round by lucky timing. Removing the
  // marker makes each round start clean.
  for (int round = 0; round < 20; ++round) {
    std::remove((tmp_ + "/erreur.tmp").c_str());
    int gate[2];
    // The pipe serves as a starting gate: nothing is ever written to it, and both children block
    // on reading until the last write end is closed.
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    const std::string consoles[2] = {zone_ / "first.txt", zone_ / "second.txt"};
    for (int i = 0; i < 2; ++i) {
      // A child inherits the write end too and must close its own copy, or its read would never
      // see the end of the pipe.
      children[i] = ::fork();
      if (children[i] == 0) {
        ::close(gate[1]);
        char go = 0;
        // A result of 0 means end of file, the release signal. Status 3 keeps a setup failure
        // apart from a start that went on (0) or was refused (1).
        if (::read(gate[0], &go, 1) != 0) std::_Exit(3);  // both wait for the gate to close
        if (!std::freopen(consoles[i].c_str(), "w", stdout)) std::_Exit(3);
        errstart(0);
        std::_Exit(0);
      }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int statuses[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ::waitpid(children[i], &status, 0);
      statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The sum alone would also accept 2 and -1. Together with the minimum of 0 below it leaves
    // only one 0 and one 1.
    EXPECT_EQ(statuses[0] + statuses[1], 1) << "round " << round;
    const int loser = statuses[0] == 1 ? 0 : 1;
    EXPECT_EQ(std::min(statuses[0], statuses[1]), 0) << "round " << round;
    const std::string refusal = testkit::read_file(consoles[loser]);
    EXPECT_EQ(refusal.rfind("  A previous error has been detected. Previous program was:\n", 0), 0u)
        << refusal;
    EXPECT_NE(refusal.find("Stop - Program terminated.\n"), std::string::npos) << refusal;
  }
  // The winner leaves without calling errend, so the marker of the last round is still there.
  EXPECT_EQ(file("erreur.tmp"), std::string(" ") + ident + "\n");
}

TEST_F(RunMarkTest, FlagOneOverwritesAPreviousMarker) {
  testkit::write_file(tmp_ + "/erreur.tmp", "previous\n");
  // Flag 1 skips the check that refuses the start with flag 0, and the old text is replaced, not
  // extended.
  errstart(1);
  EXPECT_EQ(file("erreur.tmp"), std::string(" ") + ident + "\n");
}

TEST_F(RunMarkTest, SecondStartDoesNothing) {
  errstart(0);
  std::remove((tmp_ + "/erreur.tmp").c_str());
  testkit::write_file(tmp_ + "/journal", "x");
  // The process has already started, so this call neither creates the removed marker again nor
  // deletes the new journal.
  errstart(0);
  EXPECT_FALSE(exists("erreur.tmp"));
  EXPECT_TRUE(exists("journal"));
}

TEST_F(RunMarkTest, MarkerThatCannotBeCreatedStops) {
  ::setenv("ZMTTMPDIR", (zone_ / "missing").c_str(), 1);
  std::string console = console_of_stop([] { errstart(0); });
  // On the console the identification is filled with blanks to 80 characters, unlike in the
  // marker, where it ends with its last character.
  std::string padded = std::string(ident) + std::string(80 - std::string(ident).size(), ' ');
  EXPECT_EQ(console, " " + padded + "\n Cannot open erreur.tmp\nStop - Program terminated.\n");
}

TEST_F(RunMarkTest, NumberedFatalErrorAppendsThreeLinesAndKeepsTheMarker) {
  testkit::write_file(tmp_ + "/zmterror.prg", "earlier line\n");
  errstart(0);
  // The trailing blanks must be gone from both outputs, while the number is right-aligned in five
  // places.
  std::string console = console_of_stop([] { errfatal(42, "something failed   "); });
  const std::string lines =
      " Error number   42 : something failed\n"
      " in program : " +
      std::string(ident) + "\n";
  // Used only for its length, since the time of the run cannot be known beforehand.
  const std::string date_line = "dd/mm/yyyy - hh:mm:ss\n";
  const std::string journal = file("zmterror.prg");
  const std::string earlier = "earlier line\n";
  // The sizes are asserted first because the substr calls below depend on them, and substr throws
  // when its start lies past the end.
  ASSERT_EQ(journal.size(), earlier.size() + date_line.size() + lines.size()) << journal;
  EXPECT_EQ(journal.substr(0, earlier.size()), earlier);
  EXPECT_TRUE(is_date_line(journal.substr(earlier.size(), date_line.size()))) << journal;
  EXPECT_EQ(journal.substr(earlier.size() + date_line.size()), lines);
  const std::string header = "  *** The following error(s) occurred ***\n";
  const std::string stop = "Stop - Program terminated.\n";
  ASSERT_EQ(console.size(), header.size() + date_line.size() + lines.size() + stop.size())
      << console;
  EXPECT_EQ(console.substr(0, header.size()), header);
  // Console and journal must carry the same date text, so the time may not be taken separately for
  // each.
  EXPECT_EQ(console.substr(header.size(), date_line.size()),
            journal.substr(earlier.size(), date_line.size()));
  EXPECT_EQ(console.substr(header.size() + date_line.size()), lines + stop);
  // The marker outlives the fatal error, which is what makes the next start refuse.
  EXPECT_EQ(file("erreur.tmp"), std::string(" ") + ident + "\n");
}

TEST_F(RunMarkTest, NumberedFatalErrorWithoutStartCreatesMarkerAndJournal) {
  // No errstart comes before this, so the error itself has to create both files.
  console_of_stop([] { errfatal(7, "early"); });
  EXPECT_TRUE(exists("erreur.tmp"));
  EXPECT_NE(file("zmterror.prg").find(" Error number    7 : early\n"), std::string::npos);
}

TEST_F(RunMarkTest, PlainMessageGoesToConsoleAndJournal) {
  errmsg("first message  ");
  errmsg("second");
  // Trailing blanks are dropped and each message adds a line after the earlier ones.
  EXPECT_EQ(file("zmterror.prg"), " first message\n second\n");
}

TEST_F(RunMarkTest, JournalThatCannotBeOpenedIsShownAndTheRunGoesOn) {
  // A directory with the journal's name makes opening it as a file fail.
  testkit::make_dirs(tmp_ + "/zmterror.prg");
  std::string out = zone_ / "console.txt";
  // Runs in a child because stdout is redirected for good. The explicit flush is needed as _Exit
  // does not write out buffered output.
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(3);
        errmsg("note");
        std::fflush(stdout);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(testkit::read_file(out), " note\n  Error opening zmterror.prg.  1 3\n");
}

TEST_F(RunMarkTest, InternalFatalErrorShowsRoutineAndMessage) {
  std::string console = console_of_stop([] {
    // The values replace the % signs from left to right, and a negative one keeps its sign.
    const int values[] = {3, -7};
    fatalerr("lecture", "from % to %", values);
  });
  EXPECT_EQ(console,
            " Fatal error in lecture : \n from 3 to -7\n Program terminated.\n"
            "Stop - Program terminated.\n");
  // A blank routine name drops the whole heading line, leaving just the message.
  console = console_of_stop([] { fatalerr1("   ", "mode=%", 12); });
  EXPECT_EQ(console, " mode=12\n Program terminated.\nStop - Program terminated.\n");
  // Unlike errfatal, these errors go to the console only.
  EXPECT_FALSE(exists("zmterror.prg"));
}

TEST_F(RunMarkTest, TableOverflowOnlyPastTheMaximum) {
  // An index equal to the maximum is still valid. Were it refused, the process would end here and
  // take the whole test run with it.
  taboverflow("ranger", "tilot", 10, 10);  // returns
  std::string console = console_of_stop([] { taboverflow("ranger", "tilot", 10, 11); });
  EXPECT_EQ(console,
            " Fatal error in ranger : \n Table tilot overflow, index=11 > max=10\n"
            " Program terminated.\nStop - Program terminated.\n");
}

}  // namespace
}  // namespace zmt::sys
