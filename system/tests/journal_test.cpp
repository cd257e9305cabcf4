// Tool journals: names, the safety-height entry, binary values, the refused
// code, marking all deleted, the bracket moving between tools, and locks
// independent of the zone's and of other tools'.
#include "system/journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/child.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "system/lockfile.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using testkit::ScratchDir;

// Drives the tool journals in a scratch directory that SetUp makes the zone directory. The cursor
// passed to a call is both input and result: tests set it to 0 to start afresh and get back a
// record number, or a negative status. A call outside a bracket takes and releases the tool's lock
// by itself, while journal_begin and journal_end hold it across calls. What reached the disk is
// checked by a separate Python reader, not by the code under test.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { zone_set_directory(dir_.path()); }
  // Reads the file in another process with its own parser, so an error made alike in the journal's
  // writing and reading code would still show up.
  std::string python_dump(const std::string& file) const {
    testkit::RunOptions options;
    options.args = {testkit::source_dir() + "/tests/fixtures/zoneinf.py", "dump", dir_ / file};
    return testkit::run(ZMT_PYTHON, options).out;
  }
  ScratchDir dir_;
};

TEST_F(JournalTest, NamesOfJournalAndLock) {
  struct Case {
    int tool;
    const char* journal;
    const char* lock;
  };
  // The journal name uses the split form of the number, 10001 giving 1.1, while the lock uses the
  // plain number. Tool 0 has no digit in its journal name but a 0 in its lock.
  const Case cases[] = {{0, "outil.inf", "outil0.lck"},
                        {12, "outil12.inf", "outil12.lck"},
                        {10001, "outil1.1.inf", "outil10001.lck"}};
  for (const Case& c : cases) {
    std::string journal, lock;
    EXPECT_EQ(journal_names(c.tool, journal, lock), 0);
    EXPECT_EQ(journal, dir_ / c.journal);
    EXPECT_EQ(lock, dir_ / c.lock);
  }
}

// The safety-height writer's way: get, then put with the cursor the get left.
TEST_F(JournalTest, SafetyHeightEntryAppendsThenRewritesInPlace) {
  int tool = 10001, code = 41;
  std::string text = std::string(20, ' ') + "12.5   outil.zma";
  text.resize(40, ' ');
  char field[40];
  int cursor = 0;
  wjournal_get_code(tool, cursor, code, field, sizeof field);
  EXPECT_EQ(cursor, -23);
  // The cursor still holds -23, not found, from the get. The put accepts that as a request to
  // append and returns record 1. Resetting it to 0 here would no longer test the writer's
  // sequence.
  wjournal_put_code(tool, cursor, code, text.data(), 40);
  EXPECT_EQ(cursor, 1);
  auto size = platform::file_size(dir_ / "outil1.1.inf");
  EXPECT_FALSE(platform::path_exists(dir_ / "outil10001.lck"));
  cursor = 0;
  wjournal_get_code(tool, cursor, code, field, sizeof field);
  EXPECT_EQ(cursor, 1);
  // Four characters replace four, so the entry keeps its length and can be rewritten where it
  // stands. The unchanged file size and the single record in the dump prove that nothing was
  // appended.
  text.replace(20, 4, "13.0");
  wjournal_put_code(tool, cursor, code, text.data(), 40);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(platform::file_size(dir_ / "outil1.1.inf"), size);
  EXPECT_EQ(python_dump("outil1.1.inf"),
            "records 1 last 160\n1 [ ] 41 L=100 prev=0 " + text + "\n");
}

TEST_F(JournalTest, PointValueNeedsALongerBuffer) {
  int tool = 3, cursor = 0;
  wjournal_put_pp(tool, cursor, 1.5f, -2.0f, 10.0f, 4.25f, 7);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(python_dump("outil3.inf"),
            "records 1 last 160\n1 [ ] PP L=39 prev=0 7,1.5,-2,10,4.25\n");
  // Filling the buffer with q makes the clearing visible: without it, the zero bytes checked below
  // might have been there by chance.
  char buffer[21];
  std::memset(buffer, 'q', sizeof buffer);
  cursor = 0;
  // The value is four floats and one 32-bit integer, 16 + 4 = 20 bytes, but a buffer of exactly 20
  // is refused with -32 and zeroed. One byte more is needed. The return value is 20 either way, so
  // it does not tell success: the cursor does.
  EXPECT_EQ(journal_get_code(tool, cursor, 101, buffer, 20), 20);
  EXPECT_EQ(cursor, -32);
  EXPECT_EQ(std::string(buffer, 20), std::string(20, '\0'));
  cursor = 0;
  EXPECT_EQ(journal_get_code(tool, cursor, 101, buffer, 21), 20);
  EXPECT_EQ(cursor, 1);
  float reals[4];
  std::int32_t type;
  // Copying the bytes out avoids reading floats through a char buffer that may not be aligned for
  // them. In the buffer the type comes last, in the file's text it comes first.
  std::memcpy(reals, buffer, 16);
  std::memcpy(&type, buffer + 16, 4);
  EXPECT_EQ(reals[0], 1.5f);
  EXPECT_EQ(reals[1], -2.0f);
  EXPECT_EQ(reals[2], 10.0f);
  EXPECT_EQ(reals[3], 4.25f);
  EXPECT_EQ(type, 7);
  float x, y, zmax, zmin;
  cursor = 0;
  wjournal_get_pp(tool, cursor, x, y, zmax, zmin, type);
  EXPECT_EQ(zmin, 4.25f);
  std::int32_t a = 0, b = 0;
  cursor = 0;
  wjournal_put_cs(tool, cursor, 5, 6);
  cursor = 0;
  wjournal_get_cs(tool, cursor, a, b);
  EXPECT_EQ(a * 10 + b, 56);
  cursor = 0;
  // The same rule for the pair of integers: 8 bytes of value do not go into a buffer of 8.
  EXPECT_EQ(journal_get_code(tool, cursor, 105, buffer, 8), 8);
  EXPECT_EQ(cursor, -32);
}

// The plain code put of a point takes its 20 bytes whatever their C length.
TEST_F(JournalTest, PlainCodePutOfAPoint) {
  // x = 0 makes the very first byte a NUL, so a length taken as for a C string would be 0 and the
  // values of y and zmin would be lost.
  struct {
    float x = 0, y = 1, zmax = 0, zmin = -2;
    std::int32_t type = 0;
  } point;
  // Padding would shift the fields and change the size, so the cast below relies on this layout of
  // exactly 20 bytes.
  static_assert(sizeof point == 20);
  int tool = 4, cursor = 0;
  journal_put_code(tool, cursor, 101, reinterpret_cast<const char*>(&point));
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(python_dump("outil4.inf"), "records 1 last 160\n1 [ ] PP L=39 prev=0 0,0,1,0,-2\n");
}

TEST_F(JournalTest, Code107IsRefusedButByTheNextCall) {
  int tool = 2, cursor = 0, code = 55;
  wjournal_put_code(tool, cursor, code, "fifty-five", 10);
  char buffer[30];
  cursor = 0;
  journal_get_code(tool, cursor, code, buffer, sizeof buffer);  // key "55" becomes the shared one
  EXPECT_EQ(cursor, 1);
  int refused = 107;
  // Get, put and delete each refuse code 107 with -31. The cursor is reset every time, so a status
  // left by the previous call cannot pass for a new one.
  for (int call = 0; call < 3; ++call) {
    cursor = 0;
    if (call == 0) journal_get_code(tool, cursor, refused, buffer, sizeof buffer);
    if (call == 1) wjournal_put_code(tool, cursor, refused, "x", 1);
    if (call == 2) wjournal_delete_code(tool, cursor, refused);
    EXPECT_EQ(cursor, -31) << call;
  }
  cursor = 0;
  // The next call accepts 107 and lands on the entry stored under code 55: it works with the key
  // that the successful get left, which the three refused calls have not replaced.
  wjournal_next_code(tool, cursor, refused);
  EXPECT_EQ(cursor, 1);
}

TEST_F(JournalTest, DeleteAfterKeepsTheFile) {
  int tool = 4, cursor = 0;
  journal_put_ip(tool, cursor, "first");
  cursor = 0;
  wjournal_put_co(tool, cursor, 1, 2);
  cursor = 0;
  // Starting from cursor 0, both entries are marked deleted. They stay in the file, as the [X]
  // marks in the dump show, but a get no longer finds them.
  journal_delete_after(tool, cursor);
  EXPECT_EQ(cursor, 0);
  EXPECT_TRUE(platform::path_exists(dir_ / "outil4.inf"));
  char text[10];
  cursor = 0;
  journal_get_ip(tool, cursor, text, sizeof text);
  EXPECT_EQ(cursor, -23);
  EXPECT_EQ(python_dump("outil4.inf"),
            "records 2 last 264\n1 [X] IP L=100 prev=0 first\n2 [X] CO L=27 prev=100 1,2\n");
  // Code -1 stands for the journal as a whole: the file itself is removed, not just its entries
  // marked.
  int code = -1;
  cursor = 0;
  wjournal_delete_code(tool, cursor, code);
  EXPECT_EQ(cursor, 0);
  EXPECT_FALSE(platform::path_exists(dir_ / "outil4.inf"));
}

TEST_F(JournalTest, BracketMovesToAnotherTool) {
  int err = -1;
  EXPECT_TRUE(journal_begin(1, err));
  EXPECT_TRUE(platform::path_exists(dir_ / "outil1.lck"));
  int tool = 2, cursor = 0;
  // Using tool 2 inside tool 1's bracket closes journal 1 and drops its lock. The bracket now
  // covers tool 2, so that lock outlives the put and goes at journal_end.
  wjournal_put_cr(tool, cursor, 3, 4);
  EXPECT_EQ(cursor, 1);
  EXPECT_FALSE(platform::path_exists(dir_ / "outil1.lck"));
  EXPECT_TRUE(platform::path_exists(dir_ / "outil2.lck"));
  journal_end(err);
  EXPECT_FALSE(platform::path_exists(dir_ / "outil2.lck"));
  EXPECT_TRUE(platform::path_exists(dir_ / "outil2.inf"));
}

// Closing when no journal is open is an error; so is a second end.
TEST_F(JournalTest, EndWithoutAnOpenJournalGivesNotOpen) {
  int err = 0;
  wjournal_end(err);
  EXPECT_EQ(err, -12);
  int tool = 3;
  EXPECT_TRUE(wjournal_begin(tool, err));
  journal_end(err);
  EXPECT_EQ(err, 0);
  journal_end(err);
  EXPECT_EQ(err, -12);
}

// Removing the journal inside a bracket leaves the bracket in force: the
// next call reopens under a fresh lock and keeps it until the end.
TEST_F(JournalTest, DeletingTheFileKeepsTheBracket) {
  int err = -1, tool = 3, cursor = 0, whole_file = -1;
  ASSERT_TRUE(journal_begin(tool, err));
  wjournal_put_co(tool, cursor, 1, 2);
  EXPECT_EQ(cursor, 1);
  wjournal_delete_code(tool, cursor, whole_file);
  EXPECT_EQ(cursor, 0);
  EXPECT_FALSE(platform::path_exists(dir_ / "outil3.inf"));
  EXPECT_FALSE(platform::path_exists(dir_ / "outil3.lck"));
  cursor = 0;
  wjournal_put_co(tool, cursor, 5, 6);
  EXPECT_EQ(cursor, 1);
  EXPECT_TRUE(platform::path_exists(dir_ / "outil3.lck"));
  journal_end(err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(platform::path_exists(dir_ / "outil3.lck"));
  // The new file holds the second entry alone. The pair 1,2 went with the removed journal and must
  // not come back from any state kept in memory.
  EXPECT_EQ(python_dump("outil3.inf"), "records 1 last 160\n1 [ ] CO L=27 prev=0 5,6\n");
}

// At exit the journal is closed before the zone and both before the record
// files: every header is written and no lock is left.
TEST_F(JournalTest, ExitClosesJournalAndZoneInOrder) {
  // A child process is used because running the exit handlers closes whatever the process has
  // open, which would disturb the test program itself.
  int child = platform::fork_child([&] {
    int err = 0, tool = 9, cursor = 0;
    journal_begin(tool, err);
    wjournal_put_co(tool, cursor, 1, 2);
    zone_begin(err);
    cursor = 0;
    wzone_put_cn(cursor, 3);
    // Neither bracket is ended by the child, so writing the headers and removing both locks is
    // left entirely to the handlers.
    platform::run_exit_handlers();
    return 0;
  });
  EXPECT_EQ(platform::wait_child(child), 0);
  EXPECT_EQ(python_dump("outil9.inf"), "records 1 last 160\n1 [ ] CO L=27 prev=0 1,2\n");
  EXPECT_EQ(python_dump("zone.inf"), "records 1 last 160\n1 [ ] CN L=23 prev=0 3\n");
  EXPECT_FALSE(platform::path_exists(dir_ / "outil9.lck"));
  EXPECT_FALSE(platform::path_exists(dir_ / "zone.lck"));
}

// While another process holds tool 5's lock, the zone and other tools are
// reached at once.
TEST_F(JournalTest, LocksOfToolsAreIndependent) {
  std::string ready = dir_ / "ready";
  int child = platform::fork_child([&] {
    int err = 0;
    journal_begin(5, err);
    // The file is written after the lock is taken, so once the parent sees it, tool 5 is certainly
    // locked.
    testkit::write_file(ready, "");
    platform::sleep_ms(2000);
    return 0;
  });
  while (!platform::path_exists(ready)) platform::sleep_ms(5);
  // The clock starts when the lock is known to be held. The child keeps it for 2000 ms, so a call
  // that wrongly waited for it would go well past the 500 ms limit.
  auto start = std::chrono::steady_clock::now();
  int tool = 6, cursor = 0;
  wjournal_put_cs(tool, cursor, 1, 1);
  EXPECT_EQ(cursor, 1);
  cursor = 0;
  wzone_put_cn(cursor, 1);
  EXPECT_EQ(cursor, 1);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 500);
  // Killing the child saves the rest of its sleep, and the wait then collects it so that no
  // finished process is left behind.
  platform::kill_child(child);
  platform::wait_child(child);
}

}  // namespace
}  // namespace zmt::sys
