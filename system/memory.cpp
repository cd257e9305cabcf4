/*
 * Keeps a table of heap blocks by address, so that a wrong resize or release is caught from the
 * table, and builds a growable byte store on top of it. Requests go through new_block,
 * resize_block and release_block, which keep the table and the two running totals in step.
 * Permanent requests above 1024 bytes are first tested by permanent_fits, which fixes the limit on
 * first use. The growable store takes its record and its bytes as permanent blocks and hands out
 * offsets, since a resize can move the bytes. The state is process-wide and has no lock, so
 * callers must serialize calls from several threads.
 */
#include "system/memory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>

#include "platform/meminfo.h"
#include "system/hooks.h"
#include "system/profile.h"

namespace zmt::sys {
namespace {

// The tag tells which pair of functions a live block belongs to. A released block keeps its entry
// under tag_released, which tells a second release apart from a foreign address.
constexpr std::uint32_t tag_permanent = 0xA5A5A5A5u;
constexpr std::uint32_t tag_temporary = 0xFC0DCAB4u;
constexpr std::uint32_t tag_released = 0xFD0ECBB5u;
constexpr std::size_t unlimited_size = 1024;  // permanent requests up to this are never tested

// size is the size asked for, so a request of 0 counts as 0 in the totals. serial numbers the
// blocks in order of allocation and survives a resize.
struct Block {
  std::size_t size = 0;
  std::uint32_t tag = 0;
  std::uint32_t serial = 0;
};

// Every block handed out, and every address released since, by address: a
// release is checked here, never by reading memory already given back.
struct MemoryState {
  std::unordered_map<void*, Block> blocks;
  std::uint64_t permanent_total = 0;
  std::uint64_t overall_total = 0;
  // 0 means not fixed yet; fix_limit_when_unset then computes it.
  std::uint64_t limit = 0;
  std::uint32_t serial = 0;
};

// Never destroyed: exit handlers of other units may still release blocks.
MemoryState& memory_state() {
  static MemoryState* state = new MemoryState;
  return *state;
}

// The largest limit a user can set, in megabytes, so that it holds in bytes.
constexpr std::uint64_t largest_cap = std::numeric_limits<std::uint64_t>::max() >> 20;

// The cap of the limit in bytes, none when the variable is not set or empty;
// a value that is not a whole number of megabytes above 0 is fatal.
std::optional<std::uint64_t> memory_cap() {
  const char* text = std::getenv(memory_cap_variable);
  if (text == nullptr || *text == '\0') return std::nullopt;
  const char* end = text + std::strlen(text);
  std::uint64_t megabytes = 0;
  // from_chars takes no leading blank or plus sign and stops at the first character that is no
  // digit, so "1.5" leaves stop before end and is refused.
  const auto [stop, error] = std::from_chars(text, end, megabytes);
  if (error != std::errc{} || stop != end || megabytes == 0 || megabytes > largest_cap) {
    fatal(std::string("The variable ") + memory_cap_variable +
          " must be a whole number of megabytes above 0, not '" + text + "'");
  }
  // 512 gives 536,870,912 bytes; the test against largest_cap keeps the shift from losing high
  // bits.
  return megabytes << 20;
}

void fix_limit_when_unset() {
  MemoryState& m = memory_state();
  if (m.limit != 0) return;
  m.limit = static_cast<std::uint64_t>(0.7L * static_cast<long double>(probe_memory()));
  // The cap can only lower the limit: with 1000 MB available the limit is 700 MB, and a cap of 512
  // brings it to 512 MB, while a cap of 800 changes nothing.
  if (const std::optional<std::uint64_t> cap = memory_cap()) m.limit = std::min(m.limit, *cap);
}

Block* find_block(void* address) {
  auto it = memory_state().blocks.find(address);
  return it == memory_state().blocks.end() ? nullptr : &it->second;
}

void* new_block(std::size_t size, std::uint32_t tag) {
  // malloc(0) may return null, which would look like a refusal, so an empty request takes one
  // byte.
  void* address = std::malloc(size == 0 ? 1 : size);
  if (address == nullptr) return nullptr;
  MemoryState& m = memory_state();
  // The system may hand out an address released earlier, so this must overwrite an old released
  // entry and not merely insert.
  m.blocks[address] = Block{size, tag, ++m.serial};
  m.overall_total += size;
  if (tag == tag_permanent) m.permanent_total += size;
  return address;
}

void release_block(void* address, Block& block) {
  MemoryState& m = memory_state();
  m.overall_total -= block.size;
  if (block.tag == tag_permanent) m.permanent_total -= block.size;
  // block refers into the table, so this marks the address as released while its entry stays.
  block.tag = tag_released;
  std::free(address);
}

// Resizes a live block of the given tag; null with the block unchanged when
// the system refuses.
void* resize_block(void* address, Block block, std::size_t size) {
  void* moved = std::realloc(address, size == 0 ? 1 : size);
  if (moved == nullptr) return nullptr;
  MemoryState& m = memory_state();
  m.overall_total = m.overall_total - block.size + size;
  if (block.tag == tag_permanent) m.permanent_total = m.permanent_total - block.size + size;
  // block is a copy, so it still holds the live tag after the old entry is marked released; the
  // new entry takes over that tag and the serial.
  if (moved != address) m.blocks[address].tag = tag_released;
  m.blocks[moved] = Block{size, block.tag, block.serial};
  return moved;
}

}  // namespace

void* Wmallocp(std::size_t size) {
  if (size > unlimited_size && !permanent_fits(size)) return nullptr;
  void* address = new_block(size, tag_permanent);
  if (address == nullptr) warning("Wmallocp: No more memory !");
  return address;
}

void* Wreallocp(void* address, std::size_t size) {
  if (address == nullptr) return Wmallocp(size);
  Block* block = find_block(address);
  if (block == nullptr) fatal("Trying to reallocp not allocated or corrupted memory #-1");
  if (block->tag == tag_released) {
    fatal(format_text("Trying to reallocp previously freed memory #%u", block->serial));
  }
  if (block->tag == tag_temporary) {
    fatal(format_text("Trying to reallocp temporary allocated memory#%u", block->serial));
  }
  // Only the growth is tested, as the old size is already in the total: going from 2000 to 3000
  // bytes asks for 1000 more. Shrinking, or a new size up to 1024, passes untested.
  if (size > block->size && size > unlimited_size && !permanent_fits(size - block->size)) {
    return nullptr;
  }
  void* moved = resize_block(address, *block, size);
  if (moved == nullptr) {
    warning(format_text("Wreallocp: unable to increase size from %zu to %zu.", block->size, size));
  }
  return moved;
}

void* Wmalloc(std::size_t size) {
  void* address = new_block(size, tag_temporary);
  if (address == nullptr) {
    warning(profile().wmalloc_text_without_size
                ? std::string("Wmalloc: No more memory !")
                : format_text("Wmalloc(%zu) : No more memory !", size));
  }
  return address;
}

void* Wrealloc(void* address, std::size_t size) {
  if (address == nullptr) return Wmalloc(size);
  Block* block = find_block(address);
  if (block == nullptr) fatal("Trying to realloc (tmp) not allocated or corrupted memory");
  if (block->tag == tag_released) fatal("Trying to realloc previously freed memory");
  if (block->tag == tag_permanent) fatal("Trying to realloc (tmp) permanently allocated memory");
  void* moved = resize_block(address, *block, size);
  if (moved == nullptr) {
    warning(format_text("Wrealloc: unable to increase size from %zu to %zu.", block->size, size));
  }
  return moved;
}

// Accepts permanent and temporary blocks alike; null gives -1 and changes nothing.
int Wfree(void* address) {
  if (address == nullptr) return -1;
  Block* block = find_block(address);
  if (block == nullptr) fatal("Trying to free not allocated or corrupted memory");
  if (block->tag == tag_released) fatal("Trying to free previously freed memory");
  release_block(address, *block);
  return 0;
}

bool permanent_fits(std::size_t size) {
  fix_limit_when_unset();
  // The sum must stay strictly below the limit: with a limit of 10,000 and a total of 9,000, 999
  // more bytes fit and 1000 do not.
  return memory_state().permanent_total + size < memory_state().limit;
}

std::uint64_t probe_memory() { return platform::available_memory(); }

std::string& memory_usage_text(std::string& buffer) {
  buffer = format_text("data base memory : %llu/%llu, rest : %llu",
                       static_cast<unsigned long long>(memory_state().permanent_total),
                       static_cast<unsigned long long>(memory_state().overall_total),
                       static_cast<unsigned long long>(probe_memory()));
  return buffer;
}

std::uint64_t permanent_memory() { return memory_state().permanent_total; }
std::uint64_t overall_memory() { return memory_state().overall_total; }

std::uint64_t memory_limit() {
  fix_limit_when_unset();
  return memory_state().limit;
}

// Signed because small permanent requests are not tested and can carry the total past the limit,
// which gives a negative rest.
std::int64_t memory_rest() {
  fix_limit_when_unset();
  return static_cast<std::int64_t>(memory_state().limit) -
         static_cast<std::int64_t>(memory_state().permanent_total);
}

void set_memory_limit(std::uint64_t limit) { memory_state().limit = limit; }

// The memory itself is not given back. A block obtained earlier can no longer be resized or
// released here, because its address is unknown afterwards.
void reset_memory() { memory_state() = MemoryState{}; }

// ---- Dynamic storage

struct DynamicStorage {
  char* base = nullptr;
  // Bytes below used are reserved; used is a multiple of 4 and does not exceed capacity.
  std::int32_t used = 0;
  std::int32_t capacity = 0;
  std::int32_t increment = 0;
};

namespace {
constexpr std::int32_t max_storage = std::numeric_limits<std::int32_t>::max();
}

DynamicStorage* dynamic_create(std::size_t increment) {
  void* record = Wmallocp(sizeof(DynamicStorage));
  if (record == nullptr) {
    warning("Dynamic storage: no more memory\n");
    return nullptr;
  }
  // An increment of 0 could never make room; the smallest reservation is 4.
  const auto step = static_cast<std::int32_t>(
      std::clamp<std::size_t>(increment, 4, static_cast<std::size_t>(max_storage)));
  auto* storage = new (record) DynamicStorage{};
  storage->base = static_cast<char*>(Wmallocp(static_cast<std::size_t>(step)));
  // When the bytes are refused, the record is released again, so a failed creation leaves nothing
  // behind.
  if (storage->base == nullptr) {
    warning("Dynamic storage: no more memory\n");
    Wfree(record);
    return nullptr;
  }
  storage->capacity = step;
  storage->increment = step;
  return storage;
}

// With 1000 of 1024 bytes used and an increment of 1024, a request for 30 bytes is rounded to 32,
// needs 1032, grows the block once to 2048 and returns offset 1000.
std::int32_t dynamic_alloc(DynamicStorage* storage, std::int32_t n) {
  if (storage == nullptr || n < 0) return -1;
  // Rounding keeps each offset a multiple of 4, and 64-bit arithmetic keeps sizes near the 32-bit
  // maximum from overflowing.
  const std::int64_t rounded = (static_cast<std::int64_t>(n) + 3) / 4 * 4;
  const std::int64_t needed = storage->used + rounded;
  // One increment at a time, each growth checked against the limit, so that a
  // refusal names the step that failed.
  while (needed > storage->capacity) {
    const std::int64_t grown = static_cast<std::int64_t>(storage->capacity) + storage->increment;
    void* moved =
        grown > max_storage ? nullptr : Wreallocp(storage->base, static_cast<std::size_t>(grown));
    if (moved == nullptr) {
      warning(
          format_text("Dynamic storage: no more memory, could not expand from %d to %lld bytes\n",
                      storage->capacity, static_cast<long long>(grown)));
      return -1;
    }
    // Stored after each step, since the old address may be gone and a refusal in a later step must
    // leave base and capacity matching. Steps already made are kept.
    storage->base = static_cast<char*>(moved);
    storage->capacity = static_cast<std::int32_t>(grown);
  }
  const std::int32_t offset = storage->used;
  storage->used = static_cast<std::int32_t>(needed);
  return offset;
}

// The increment stays as it was, so the storage can grow again later. The block may move, which
// ends the validity of addresses from dynamic_address.
void dynamic_shrink(DynamicStorage* storage) {
  if (storage == nullptr || storage->used == 0 || storage->used == storage->capacity) return;
  void* moved = Wreallocp(storage->base, static_cast<std::size_t>(storage->used));
  if (moved == nullptr) return;
  storage->base = static_cast<char*>(moved);
  storage->capacity = storage->used;
}

void dynamic_destroy(DynamicStorage* storage) {
  if (storage == nullptr) return;
  // The bytes go first, because their address is read from the record.
  Wfree(storage->base);
  storage->~DynamicStorage();
  Wfree(storage);
}

void* dynamic_address(DynamicStorage* storage, std::int32_t offset) {
  if (storage == nullptr || offset < 0) return nullptr;
  if (offset >= storage->used) {
    warning("Dynamic storage: trying to access unallocated memory\n");
    return nullptr;
  }
  return storage->base + offset;
}

std::int32_t dynamic_store_string(DynamicStorage* storage, std::string_view text) {
  if (text.size() >= static_cast<std::size_t>(max_storage)) return -1;
  // text must not lie in this same storage: the reservation may move the block before the bytes
  // are copied.
  const std::int32_t offset = dynamic_alloc(storage, static_cast<std::int32_t>(text.size() + 1));
  if (offset < 0) return -1;
  char* target = storage->base + offset;
  std::memcpy(target, text.data(), text.size());
  target[text.size()] = '\0';
  return offset;
}

std::int32_t dynamic_used(const DynamicStorage* storage) { return storage ? storage->used : -1; }
std::int32_t dynamic_capacity(const DynamicStorage* storage) {
  return storage ? storage->capacity : -1;
}

}  // namespace zmt::sys
