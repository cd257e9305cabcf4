// A cap on the memory that operator new hands out, for the tests of the
// library's ends when no memory is left: while a MemoryCap lives, a request
// that would take the blocks handed out since it began beyond its bytes is
// refused with std::bad_alloc, as the system refuses one when memory runs
// out. The test binary that links this unit gets its operator new.
#pragma once

#include <cstddef>

namespace zmt::testing_memory {

class MemoryCap {
 public:
  explicit MemoryCap(std::size_t bytes);
  ~MemoryCap();
  MemoryCap(const MemoryCap&) = delete;
  MemoryCap& operator=(const MemoryCap&) = delete;

  // The most bytes that the blocks handed out under the cap held at once.
  std::size_t peak() const;
};

}  // namespace zmt::testing_memory
