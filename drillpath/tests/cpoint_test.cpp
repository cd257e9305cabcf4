// The point-node pool: nodes handed out in chain order from blocks, the
// words stored as given, rewinding and freeing, the overflow stop; and the
// console progress bar.
#include "drillpath/cpoint.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zmt::drill {
namespace {

// Reads the link through cpoint_get_words and drops the other three words, so the chain checks
// below never depend on what a node holds.
CPointRef next_of(CPointRef node) {
  CPointWord x = 0, y = 0, z = 0, next = 0;
  cpoint_get_words(node, x, y, z, next);
  return next;
}

// Takes exactly one default block of nodes, so that the next cpoint_new has to add a second block.
// The pool must be untouched at the start, because the first node is expected to be number 1.
TEST(CPointPool, SecondBlockFollowsTheFirstOnTheChain) {
  std::vector<CPointRef> taken;
  for (int i = 0; i < cpoint_default_block_size; ++i) {
    CPointRef node = cpoint_none;
    cpoint_new(static_cast<float>(i), 0.0f, 0.0f, node);
    taken.push_back(node);
  }
  EXPECT_EQ(taken.front(), 1u);
  // ASSERT ends the test at the first broken link, so a damaged chain does not repeat the same
  // failure for every later node.
  for (std::size_t i = 0; i + 1 < taken.size(); ++i) ASSERT_EQ(next_of(taken[i]), taken[i + 1]);
  // The last node of the only block has no next until a block follows.
  EXPECT_EQ(next_of(taken.back()), cpoint_none);
  CPointRef node = cpoint_none;
  cpoint_new(-1.0f, -2.0f, -3.0f, node);
  // Numbers run on across the block boundary, and the old last node is linked to the new one only
  // when the second block is added.
  EXPECT_EQ(node, taken.back() + 1);
  EXPECT_EQ(next_of(taken.back()), node);
  // The nodes of the first block kept their words.
  float x = 0, y = 0, z = 0;
  CPointRef next = cpoint_none;
  // Node i was given x = i, so index 1234 must still read 1234 after the second block arrived.
  cpoint_get(taken[1234], x, y, z, next);
  EXPECT_EQ(x, 1234.0f);
  cpoint_get(node, x, y, z, next);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{-1, -2, -3}));
  // The next of the node taken last is the following free node of its block.
  EXPECT_EQ(next, node + 1);
}

// Compares bit patterns instead of values. As floats, -0.0f equals 0.0f and a lost sign would
// pass; as a word it has to be 0x80000000.
TEST(CPointPool, WordsAreStoredUnconverted) {
  CPointRef real_node = cpoint_none, count_node = cpoint_none;
  cpoint_new(1.5f, -0.0f, 3.0e38f, real_node);
  cpoint_new_value(std::int32_t{-7}, count_node);
  CPointWord x = 0, y = 0, z = 0, next = 0;
  cpoint_get_words(real_node, x, y, z, next);
  EXPECT_EQ(x, std::bit_cast<CPointWord>(1.5f));
  EXPECT_EQ(y, 0x80000000u);
  EXPECT_EQ(next, count_node);
  std::int32_t as_int = 0;
  // The integer read returns the same bits without rounding: 1.5f comes back as 1069547520, not as
  // 1 or 2.
  cpoint_get_value(real_node, as_int, next);
  EXPECT_EQ(as_int, std::bit_cast<std::int32_t>(1.5f));
  // A value node holds its word in x; a fresh node reads y = z = 0.
  cpoint_get_words(count_node, x, y, z, next);
  EXPECT_EQ(std::bit_cast<std::int32_t>(x), -7);
  EXPECT_EQ(y, 0u);
  EXPECT_EQ(z, 0u);
}

TEST(CPointPool, RewindHandsOutTheNodesAgainKeepingTheirWords) {
  CPointRef first = cpoint_none, second = cpoint_none;
  cpoint_new(1.0f, 2.0f, 3.0f, first);
  cpoint_new(4.0f, 5.0f, 6.0f, second);
  cpoint_rewind();
  CPointRef again = cpoint_none;
  // Only x is overwritten after the rewind. The node therefore reads 9, 2, 3, with y and z left
  // from its first use, and its link to the second node still stands.
  cpoint_new_value(9.0f, again);
  EXPECT_EQ(again, first);
  float x = 0, y = 0, z = 0;
  CPointRef next = cpoint_none;
  cpoint_get(again, x, y, z, next);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{9, 2, 3}));
  EXPECT_EQ(next, second);
}

TEST(CPointPool, ReadChainCopiesNodesInChainOrder) {
  CPointRef head = cpoint_none, node = cpoint_none;
  for (int i = 0; i < 4; ++i) {
    cpoint_new(static_cast<float>(i), static_cast<float>(10 * i), static_cast<float>(100 * i),
               node);
    if (i == 0) head = node;
  }
  std::array<float, 3> x{}, y{}, z{};
  CPointRef next = cpoint_none;
  // Starts at the second node, whose x is 1, and copies three nodes. The returned next is the one
  // after the last copied node, here the free node that follows the fourth.
  cpoint_read_chain(head + 1, std::span<float>(x), std::span<float>(y), std::span<float>(z), 3,
                    next);
  EXPECT_EQ(x, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(y, (std::array<float, 3>{10, 20, 30}));
  EXPECT_EQ(z, (std::array<float, 3>{100, 200, 300}));
  EXPECT_EQ(next, node + 1);
}

TEST(CPointPool, FreeAllEmptiesThePool) {
  // With two nodes to a block, the third node needs a second block, so the freeing has more than
  // one block to release.
  cpoint_set_block_size(2);
  CPointRef node = cpoint_none;
  for (int i = 0; i < 3; ++i) cpoint_new(7.0f, 7.0f, 7.0f, node);
  cpoint_free_all();
  float x = -1, y = -1, z = -1;
  // The values -1 and 5 are there to be overwritten: they prove that reading a freed node stores
  // zeros and does not leave the arguments alone.
  CPointRef next = 5;
  cpoint_get(node, x, y, z, next);
  EXPECT_EQ((std::array<float, 4>{x, y, z, static_cast<float>(next)}),
            (std::array<float, 4>{0, 0, 0, 0}));
  cpoint_new_value(1.0f, node);
  // Numbering starts over at 1 once the pool has been freed.
  EXPECT_EQ(node, 1u);
}

// One node per block makes the block table fill after cpoint_max_blocks nodes, and the next
// request must stop the program. Exit status -2 is seen as 254, since only its low eight bits
// survive. Statuses 3 and 4 mark a wrong node number before the overflow and a request that
// returned. The body runs in a child process, so the block size set there does not reach other
// tests.
TEST(CPointPoolDeathTest, FullBlockTableStopsWithStatusMinusTwo) {
  EXPECT_EXIT(
      {
        cpoint_set_block_size(1);
        CPointRef node = cpoint_none;
        for (int i = 0; i < cpoint_max_blocks; ++i) cpoint_new_value(i, node);
        if (node != static_cast<CPointRef>(cpoint_max_blocks)) std::_Exit(3);
        cpoint_new_value(0, node);
        std::_Exit(4);
      },
      testing::ExitedWithCode(254), "^cpoint: table overflow\\(99999 > 100000\\)\n$");
}

struct ProgressCase {
  const char* name;
  int total;
  std::vector<int> counts;
  std::vector<std::string> shown;  // what each call prints
};

// A full bar has 30 stars, so 10 of 100 gives 3 and 20 of 100 gives 6. The following 15 would give
// only 4 and prints nothing, because the bar does not shrink. With a total of 1000, a count of 20
// is 0.6 of a star and prints nothing, while 34 is 1.02 and prints one. A count of 0 prints the
// scale.
TEST(Progress, StarsForCountOutOfTotal) {
  const std::string scale = "\r 10-20-30-40-50-60-70-80-90-100%\n\n";
  const std::string full = "\r " + std::string(30, '*') + "\r\n\n";
  const ProgressCase cases[] = {
      {"total 0 counts as 1", 0, {5}, {full}},
      {"grows in place", 100, {0, 10, 20, 15}, {scale, "\r ***\r", "\r ******\r", ""}},
      {"full bar ends the line", 7, {0, 7, 7, 0}, {scale, full, "", scale}},
      {"negative count counts its size", 10, {-5}, {"\r " + std::string(15, '*') + "\r"}},
      {"below one star", 1000, {0, 20, 34}, {scale, "", "\r *\r"}},
  };
  for (const ProgressCase& c : cases) {
    // The bar remembers its length between calls, so each case has to start from a reset, while
    // the calls within a case build on each other.
    reset_progress();
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      testing::internal::CaptureStdout();
      show_progress(c.total, c.counts[i]);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shown[i]) << c.name << " call " << i;
    }
  }
}

// Both calls are captured together: a carriage return, then the terminal sequences that move the
// cursor home and erase the display.
TEST(Progress, ReturnAndClear) {
  testing::internal::CaptureStdout();
  progress_return();
  clear_screen();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r\033[H\033[2J");
}

}  // namespace
}  // namespace zmt::drill
