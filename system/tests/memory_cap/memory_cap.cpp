/*
 * Replaces the global operator new and delete so that a cap can refuse requests and measure the
 * peak. A header before each block keeps its size and cap number, which delete uses to give the
 * bytes back to the right count. The state is a single one for the process, so caps must follow
 * one another and not overlap.
 */
#include "system/tests/memory_cap/memory_cap.h"

#include <cstdlib>
#include <new>

namespace zmt::testing_memory {
namespace {

// Each block starts with a header of the default new alignment: its size,
// and the cap it counts against (0 for none).
struct Header {
  std::size_t size;
  unsigned cap_number;
};
constexpr std::size_t header_size = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(sizeof(Header) <= header_size);

struct CapState {
  bool on = false;
  unsigned number = 0;  // of the cap in force, counting from 1
  std::size_t bytes = 0, live = 0, peak = 0;
};
// Initialised at compile time, because operator new may run while other static objects are still
// being built.
constinit CapState cap;

}  // namespace

MemoryCap::MemoryCap(std::size_t bytes) {
  cap.on = true;
  ++cap.number;
  cap.bytes = bytes;
  cap.live = cap.peak = 0;
}

MemoryCap::~MemoryCap() { cap.on = false; }

std::size_t MemoryCap::peak() const { return cap.peak; }

}  // namespace zmt::testing_memory

using zmt::testing_memory::cap;
using zmt::testing_memory::Header;
using zmt::testing_memory::header_size;

void* operator new(std::size_t size) {
  const bool counted = cap.on;
  // live never exceeds bytes, so the subtraction cannot wrap, whereas live + size could under the
  // largest cap. With a cap of 100 and 60 live, 40 passes and 41 is refused.
  if (counted && size > cap.bytes - cap.live) throw std::bad_alloc();
  void* block = std::malloc(header_size + size);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<Header*>(block) = Header{size, counted ? cap.number : 0};
  if (counted && (cap.live += size) > cap.peak) cap.peak = cap.live;
  return static_cast<char*>(block) + header_size;
}

void operator delete(void* address) noexcept {
  if (address == nullptr) return;
  void* block = static_cast<char*>(address) - header_size;
  const Header& header = *static_cast<Header*>(block);
  // Blocks from before this cap were never added to live; subtracting them would wrap it below
  // zero.
  if (cap.on && header.cap_number == cap.number) cap.live -= header.size;
  std::free(block);
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* address) noexcept { operator delete(address); }
void operator delete(void* address, std::size_t) noexcept { operator delete(address); }
void operator delete[](void* address, std::size_t) noexcept { operator delete(address); }
