// Tracked memory blocks (permanent ones counted against a limit, temporary
// ones free) and dynamic storage: a growable permanent block addressed by
// byte offsets, so that offsets stay valid when the block moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zmt::sys {

// Permanent block; null when the limit or the system refuses it.
void* Wmallocp(std::size_t size);
void* Wreallocp(void* address, std::size_t size);
// Temporary block, not limited.
void* Wmalloc(std::size_t size);
void* Wrealloc(void* address, std::size_t size);
// Releases a tracked block; misuse (released, foreign) is fatal.
int Wfree(void* address);

// The variable that caps the limit of permanent blocks, in megabytes of
// 1,048,576 bytes: the limit is 70% of the memory the system reports as
// available, or the cap when that is less.
inline constexpr const char* memory_cap_variable = "ZMTMEMLIMIT";

// True when the permanent total plus size stays below the limit (fixed first).
bool permanent_fits(std::size_t size);
// Memory available to the process, in bytes, as the system reports it.
std::uint64_t probe_memory();
// "data base memory : %d/%d, rest : %d" into buffer; returns buffer.
std::string& memory_usage_text(std::string& buffer);
std::uint64_t permanent_memory();
std::uint64_t overall_memory();
std::uint64_t memory_limit();
std::int64_t memory_rest();
void set_memory_limit(std::uint64_t limit);
// Forgets every block, the totals, the limit and the serial counter (tests).
void reset_memory();

struct DynamicStorage;

DynamicStorage* dynamic_create(std::size_t increment);
// Reserves n bytes (rounded up to 4) at the end; their offset, or -1.
std::int32_t dynamic_alloc(DynamicStorage* storage, std::int32_t n);
void dynamic_shrink(DynamicStorage* storage);
void dynamic_destroy(DynamicStorage* storage);
// Address of an offset below the used size; valid until the next reservation.
void* dynamic_address(DynamicStorage* storage, std::int32_t offset);
// Reserves and copies the text with its terminator; its offset, or -1.
std::int32_t dynamic_store_string(DynamicStorage* storage, std::string_view text);
std::int32_t dynamic_used(const DynamicStorage* storage);
std::int32_t dynamic_capacity(const DynamicStorage* storage);

}  // namespace zmt::sys
