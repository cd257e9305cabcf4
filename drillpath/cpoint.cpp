/*
 * Hands out numbered nodes from linked blocks for the free cpoint functions, and draws a star bar
 * on standard output. A new node comes from next_free, which follows the chain from the cursor and
 * lets grow append a block at its end; reads and writes then turn the number into an address
 * through find. The pool and the star count are static in the process and take no lock, so callers
 * share one cursor.
 */
#include "drillpath/cpoint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zmt::drill {

namespace {

constexpr int progress_width = 30;

// The pool of the process: a head node that is never handed out, the cursor
// on the node handed out last (none: the head) and the blocks in chain order.
class CPointPool {
 public:
  // With the cursor on none, at() gives the head, so the first call and the first after a rewind
  // both follow head_.next; that is none only while no block exists.
  CPointRef next_free() {
    CPointRef after = at(cursor_).next;
    if (after == cpoint_none) after = grow();
    cursor_ = after;
    return cursor_;
  }

  // Neighbouring lookups mostly hit last_block_; otherwise a binary search finds the block. With
  // blocks starting at 1 and 5001, number 5001 gives upper bound 2, so block 1, slot 0. Numbers
  // start at 1, so the bound is at least 1 and the subtraction cannot wrap.
  CPointNode* find(CPointRef ref) {
    if (ref == cpoint_none || blocks_.empty()) return nullptr;
    if (!holds(last_block_, ref)) {
      auto after = std::upper_bound(first_.begin(), first_.end(), ref);
      last_block_ = static_cast<std::size_t>(after - first_.begin()) - 1;
      if (!holds(last_block_, ref)) return nullptr;
    }
    return &blocks_[last_block_][ref - first_[last_block_]];
  }

  void rewind() { cursor_ = cpoint_none; }

  void free_all() {
    blocks_.clear();
    first_.clear();
    sizes_.clear();
    // The old head still names node 1; without this reset the next call would hand out a number
    // that has no block.
    head_ = CPointNode{};
    cursor_ = cpoint_none;
    last_block_ = 0;
  }

  void set_block_size(int nodes) { block_size_ = std::max(nodes, 1); }

 private:
  CPointNode& at(CPointRef ref) {
    CPointNode* node = find(ref);
    return node != nullptr ? *node : head_;
  }

  bool holds(std::size_t block, CPointRef ref) const {
    return block < first_.size() && ref >= first_[block] &&
           ref - first_[block] < static_cast<CPointRef>(sizes_[block]);
  }

  // A new block linked after the cursor node; returns its first node.
  CPointRef grow() {
    const int count = static_cast<int>(blocks_.size());
    if (count >= cpoint_max_blocks) {
      std::fprintf(stderr, "cpoint: table overflow(%d > %d)\n", count, cpoint_block_table_size);
      std::exit(cpoint_overflow_status);
    }
    const CPointRef first =
        first_.empty() ? 1 : first_.back() + static_cast<CPointRef>(sizes_.back());
    std::unique_ptr<CPointNode[]> block;
    // Summed in 64 bits, as a 32-bit sum could wrap and pass. Numbers running out thus end the
    // program just as a failed allocation does.
    if (static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(block_size_) <=
        std::numeric_limits<CPointRef>::max()) {
      block.reset(new (std::nothrow) CPointNode[static_cast<std::size_t>(block_size_)]());
    }
    if (!block) {
      std::fprintf(stderr, "cpoint : cannot allocate new block(%d*%d already allocated)\n", count,
                   block_size_);
      std::exit(cpoint_no_memory_status);
    }
    // The last node keeps next at none, which is what makes next_free grow.
    for (int i = 0; i + 1 < block_size_; ++i) {
      block[static_cast<std::size_t>(i)].next = first + static_cast<CPointRef>(i) + 1;
    }
    at(cursor_).next = first;
    blocks_.push_back(std::move(block));
    first_.push_back(first);
    sizes_.push_back(block_size_);
    return first;
  }

  CPointNode head_;
  CPointRef cursor_ = cpoint_none;
  int block_size_ = cpoint_default_block_size;
  std::vector<std::unique_ptr<CPointNode[]>> blocks_;
  std::vector<CPointRef> first_;  // number of each block's first node
  std::vector<int> sizes_;
  std::size_t last_block_ = 0;  // the block of the last lookup
};

CPointPool& pool() {
  static CPointPool state;
  return state;
}

// Stars drawn by the bar so far.
int& stars_drawn() {
  static int stars = 0;
  return stars;
}

}  // namespace

CPointRef cpoint_next_free() { return pool().next_free(); }

void cpoint_new_words(CPointWord x, CPointWord y, CPointWord z, CPointRef& node) {
  node = cpoint_next_free();
  CPointNode* n = pool().find(node);
  n->x = x;
  n->y = y;
  n->z = z;
}

void cpoint_new_value_word(CPointWord value, CPointRef& node) {
  node = cpoint_next_free();
  pool().find(node)->x = value;
}

// The node comes by value, so a caller may pass the same variable as node and next, as
// cpoint_read_chain does.
void cpoint_get_words(CPointRef node, CPointWord& x, CPointWord& y, CPointWord& z,
                      CPointWord& next) {
  const CPointNode* n = pool().find(node);
  const CPointNode none;
  if (n == nullptr) n = &none;
  x = n->x;
  y = n->y;
  z = n->z;
  next = n->next;
}

void cpoint_rewind() { pool().rewind(); }
void cpoint_free_all() { pool().free_all(); }
void cpoint_set_block_size(int nodes) { pool().set_block_size(nodes); }

void show_progress(const int& total, const int& count) {
  // A total below 1 counts as 1 to avoid dividing by zero, and 64 bits keep count * 30 from
  // overflowing. Count 50 of 200 gives 1500 / 200 = 7 stars.
  const std::int64_t whole = std::max(total, 1);
  const std::int64_t stars = std::min<std::int64_t>(
      std::abs(static_cast<std::int64_t>(count) * progress_width / whole), progress_width);
  int& drawn = stars_drawn();
  if (count == 0) {
    std::printf("\r 10-20-30-40-50-60-70-80-90-100%%\n\n");
    drawn = 0;
  }
  if (stars > drawn) {
    std::printf("\r %s\r", std::string(static_cast<std::size_t>(stars), '*').c_str());
    if (stars == progress_width) {
      std::printf("\n\n");
    } else {
      std::fflush(stdout);
    }
  }
  // Stored even when the bar shrinks, so a smaller count lets later growth draw again.
  drawn = static_cast<int>(stars);
}

void progress_return() {
  std::printf("\r");
  std::fflush(stdout);
}

// An ANSI terminal's home and erase sequence, in place of a shell command.
void clear_screen() {
  std::printf("\033[H\033[2J");
  std::fflush(stdout);
}

// Unlike cpoint_free_all, this also restores the default block size.
void reset_cpoint_pool() { pool() = CPointPool{}; }
void reset_progress() { stars_drawn() = 0; }

}  // namespace zmt::drill
