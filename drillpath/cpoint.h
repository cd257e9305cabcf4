// The point-node pool of the projection kernel and the console progress bar.
//
// The pool hands out small nodes of three raw 32-bit words one after the
// other from blocks of 5000, never frees them one by one, and ends the
// program when it cannot grow. Nodes lie on one chain, block after block, in
// the order they are handed out, so that the nodes a caller took one after
// the other form a list that it walks by next. A node is named by its number
// in the chain (from 1); 0 names none.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>

namespace zmt::drill {

using CPointWord = std::uint32_t;
using CPointRef = std::uint32_t;
inline constexpr CPointRef cpoint_none = 0;

// Three words, each a 32-bit real or integer as the caller stored it, and the
// node after it on the chain.
struct CPointNode {
  CPointWord x = 0;
  CPointWord y = 0;
  CPointWord z = 0;
  CPointRef next = cpoint_none;
};
static_assert(sizeof(CPointNode) == 16);

inline constexpr int cpoint_default_block_size = 5000;
// Slots of the block table; the last one is never used.
inline constexpr int cpoint_block_table_size = 100000;
inline constexpr int cpoint_max_blocks = cpoint_block_table_size - 1;
// Exit statuses of the two stops of the pool.
inline constexpr int cpoint_overflow_status = -2;
inline constexpr int cpoint_no_memory_status = -1;

// A value the pool stores as one word: its bits, unconverted.
template <typename T>
concept CPointValue = std::is_arithmetic_v<T> && sizeof(T) == sizeof(CPointWord);

template <CPointValue T>
CPointWord cpoint_word(T value) {
  return std::bit_cast<CPointWord>(value);
}
template <CPointValue T>
T cpoint_value_of(CPointWord word) {
  return std::bit_cast<T>(word);
}

// Moves the cursor to the next free node, growing the pool when none is left;
// returns that node. A full block table or a block that cannot be allocated
// ends the program.
CPointRef cpoint_next_free();

// Takes the next free node and stores the three words in it.
void cpoint_new_words(CPointWord x, CPointWord y, CPointWord z, CPointRef& node);
// Takes the next free node and stores the word in its x; y and z keep what
// the node held.
void cpoint_new_value_word(CPointWord value, CPointRef& node);
// The node's words and the node after it; zeros and none for no node.
void cpoint_get_words(CPointRef node, CPointWord& x, CPointWord& y, CPointWord& z,
                      CPointWord& next);

template <CPointValue T>
void cpoint_new(const T& x, const T& y, const T& z, CPointRef& node) {
  cpoint_new_words(cpoint_word(x), cpoint_word(y), cpoint_word(z), node);
}
template <CPointValue T>
void cpoint_new_value(const T& value, CPointRef& node) {
  cpoint_new_value_word(cpoint_word(value), node);
}
template <CPointValue T>
void cpoint_get(CPointRef node, T& x, T& y, T& z, CPointRef& next) {
  CPointWord wx = 0, wy = 0, wz = 0;
  cpoint_get_words(node, wx, wy, wz, next);
  x = cpoint_value_of<T>(wx);
  y = cpoint_value_of<T>(wy);
  z = cpoint_value_of<T>(wz);
}
template <CPointValue T>
void cpoint_get_value(CPointRef node, T& value, CPointRef& next) {
  CPointWord wx = 0, wy = 0, wz = 0;
  cpoint_get_words(node, wx, wy, wz, next);
  value = cpoint_value_of<T>(wx);
}
// Copies the words of n nodes, following next from the node, into the three
// arrays (at most as many as the shortest holds); next receives the node
// after the last one copied.
template <CPointValue T>
void cpoint_read_chain(CPointRef node, std::span<T> x, std::span<T> y, std::span<T> z, int n,
                       CPointRef& next) {
  next = node;
  for (std::size_t i = 0; static_cast<int>(i) < n && i < x.size() && i < y.size() && i < z.size();
       ++i) {
    cpoint_get(next, x[i], y[i], z[i], next);
  }
}

// Puts the cursor back on the head: nodes are handed out again from the
// first, their words kept until overwritten.
void cpoint_rewind();
// Frees every block and empties the chain.
void cpoint_free_all();
// The size in nodes of the blocks allocated from now on (at least 1).
void cpoint_set_block_size(int nodes);

// The progress bar: up to 30 stars, three for every ten percent of count out
// of total, under a scale that a count of 0 prints; redrawn in place only
// when it grows, ended by two line feeds when full.
void show_progress(const int& total, const int& count);
// A carriage return, flushed.
void progress_return();
// Clears the console.
void clear_screen();

// The pool and the bar back to their start state (tests).
void reset_cpoint_pool();
void reset_progress();

}  // namespace zmt::drill
