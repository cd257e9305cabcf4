// Files left open reach the disk at exit: pending records written, headers
// of files not opened for reading rewritten and marked as closed at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/child.h"
#include "system/recfile.h"
#include "system/recvalue.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using rectest::dump;
using testkit::read_file;
using testkit::ScratchDir;

TEST(RecExit, OpenFilesAreClosedAtExit) {
  ScratchDir dir;
  rectest::make_file({"seq", dir / "read.inf", "I:1"});
  const std::string untouched = read_file(dir / "read.inf");
  const int child = platform::fork_child([&dir] {
    static int error = 0;
    int first = 0;
    fbopend(first, dir / "first.bas", 2, "3R", error);
    fbwritenext(first, error);
    fbputr(1.0f);
    wfbcloseall();  // the table is emptied; files opened later are closed at exit all the same
    int direct = 0;
    fbopend(direct, dir / "d.bas", 2, "1I", error);
    fbwriterec(direct, 2, error);
    fbputi(7);
    int seq = 0;
    fbopens(seq, dir / "s.inf", 2, error);
    fbwritenext(seq, error);
    fbputi(8);
    int reader = 0;
    fbopens(reader, dir / "read.inf", 1, error);
    if (error != 0) return 3;
    std::exit(0);
  });
  ASSERT_GT(child, 0);
  ASSERT_EQ(platform::wait_child(child), 0);
  EXPECT_EQ(dump(dir / "first.bas"),
            "direct LE count=1 last=306 hlen=166 flags=0101000101 size=306\n"
            "layout [003R ] record 12\nhdr \n#1 R 1 NV NV\n");
  EXPECT_EQ(dump(dir / "d.bas"),
            "direct LE count=2 last=302 hlen=166 flags=0101000101 size=302\n"
            "layout [001I ] record 4\nhdr \n#1 I NV\n#2 I 7\n");
  EXPECT_EQ(dump(dir / "s.inf"),
            "seq LE count=1 last=160 hlen=160 flags=0101010101 size=174\n"
            "#1 @160 L=10 prev=0 [001I ] I 8\n");
  EXPECT_EQ(read_file(dir / "read.inf"), untouched);
}

}  // namespace
}  // namespace zmt::sys
