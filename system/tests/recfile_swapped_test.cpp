// Files written in the other byte order: read in this machine's order,
// updated in their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system/recfile.h"
#include "system/recvalue.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using rectest::make_file;
using testkit::ScratchDir;

// Checks that record files in either byte order give the same values, and that an update goes on
// in the order the file already has. An independent writer makes one sequential and one direct
// file, and the library opens both. The gets and puts name no file: they act on the one whose
// record was last started, and report through the error variable registered at open. Updated files
// are closed first and then decoded by the independent reader.
struct Values {
  float r[2] = {};
  std::int32_t i = 0;
  std::int16_t w = 0;
  double d = 0;
  std::int32_t l = 0;
  std::string s = std::string(3, ' ');
};

TEST(RecSwapped, BothByteOrdersReadAlike) {
  for (std::string order : {"LE", "--big"}) {
    ScratchDir dir;
    // One record of six groups. The values change when their bytes are reversed: -4 is FFFC, which
    // would come back as FCFF, or -769.
    std::vector<std::string> seq_args{"seq", dir / "s.inf",
                                      "R:1.5,-2/I:-300000/W:-4/D:0.125/S:abc/L:1"};
    std::vector<std::string> direct_args{"direct", dir / "d.bas", "1W,2I,1R,1D",
                                         "5,-6,70000,2.5,0.75"};
    if (order == "--big") {
      seq_args.push_back(order);
      direct_args.push_back(order);
    }
    make_file(seq_args);
    make_file(direct_args);
    int error = 0;
    int seq = 0;
    int direct = 0;
    ASSERT_EQ(rectest::open_seq(seq, dir / "s.inf", 1, error), 0) << order;
    ASSERT_EQ(rectest::open_direct(direct, dir / "d.bas", 1, "1W,2I,1R,1D", error), 0) << order;
    // The flag is relative to this machine, so the expectation assumes a little-endian one.
    EXPECT_EQ(fb_descriptor(seq)->swapped, order == "--big");
    // 181 is 160 plus 5 characters for each of the four layout groups plus 1.
    EXPECT_EQ(fb_descriptor(direct)->header.header_length, 181) << order;
    Values v;
    fbreadnext(seq, error);
    fbgetar(v.r);
    fbgeti(v.i);
    fbgetw(v.w);
    fbgetd(v.d);
    // Gets must follow the group order, so the string comes before the logical. Its present size
    // of 3 is the width to fill.
    fbgets(v.s);
    fbgetl(v.l);
    EXPECT_EQ(error, 0) << order;
    EXPECT_EQ(v.r[0], 1.5f);
    EXPECT_EQ(v.r[1], -2.0f);
    EXPECT_EQ(v.i, -300000);
    EXPECT_EQ(v.w, -4);
    EXPECT_EQ(v.d, 0.125);
    EXPECT_EQ(v.s, "abc");
    EXPECT_EQ(v.l, 1);

    std::int16_t w = 0;
    std::int32_t ints[2] = {};
    float r = 0;
    double d = 0;
    fbreadrec(direct, 1, error);
    fbgetw(w);
    fbgetai(ints);
    fbgetr(r);
    fbgetd(d);
    EXPECT_EQ(error, 0) << order;
    EXPECT_EQ(w, 5);
    EXPECT_EQ(ints[0], -6);
    EXPECT_EQ(ints[1], 70000);
    EXPECT_EQ(r, 2.5f);
    EXPECT_EQ(d, 0.75);
    EXPECT_EQ(fbclose(seq), 0);
    EXPECT_EQ(fbclose(direct), 0);
  }
}

TEST(RecSwapped, UpdatesKeepTheFileOrder) {
  ScratchDir dir;
  make_file({"seq", dir / "s.inf", "I:1", "--big"});
  make_file({"direct", dir / "d.bas", "1W,2I,1R,1D", "5,-6,7,2.5,0.75", "--big"});
  int error = 0;
  int seq = 0;
  int direct = 0;
  ASSERT_EQ(rectest::open_seq(seq, dir / "s.inf", 3, error), 0);
  ASSERT_EQ(rectest::open_direct(direct, dir / "d.bas", 3, "1W 2I 1R 1D", error), 0);
  fbwritenext(seq, error);
  fbputw(-2);
  fbputr(0.5f);
  // From here the puts go to the direct file; the W and R above belong to the sequential record.
  fbwritenext(direct, error);
  fbputw(9);  // the rest of the record keeps its no-value markers
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fbclose(seq), 0);
  EXPECT_EQ(fbclose(direct), 0);
  // Record 2 starts at 160 + 4 + 10 = 174. Its length 17 is a 10-character descriptor, 1 byte, and
  // 2 + 4 bytes of values.
  EXPECT_EQ(rectest::dump(dir / "s.inf"),
            "seq BE count=2 last=174 hlen=160 flags=0101010100 size=195\n"
            "#1 @160 L=10 prev=0 [001I ] I 1\n"
            "#2 @174 L=17 prev=10 [001W 001R ] W -2; R 0.5\n");
  EXPECT_EQ(rectest::dump(dir / "d.bas"),
            "direct BE count=2 last=353 hlen=181 flags=0101000100 size=353\n"
            "layout [001W 002I 001R 001D ] record 22\nhdr \n"
            "#1 W 5; I -6 7; R 2.5; D 0.75\n"
            "#2 W 9; I NV NV; R NV; D NV\n");
}

}  // namespace
}  // namespace zmt::sys
