// Building blocks shared by the record-file units: the stream of a
// descriptor kept at its file position, the file's byte order, the sticky
// last error, headers and descriptor groups.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "system/recfile.h"

namespace zmt::sys::rec {

// Stores a failure as the file's last error and in its registered error
// variable; returns the code.
int fail(fb_desc& desc, int code);
// The current record file becomes this one, with its error variable.
void make_current(int number, fb_desc& desc, int* error);

// Stream access at the descriptor's position. A read after a write, or a
// write after a read, seeks first, as the C library requires.
bool seek(fb_desc& desc, std::int64_t offset);
bool read(fb_desc& desc, void* bytes, std::size_t size);
bool write(fb_desc& desc, const void* bytes, std::size_t size);
// Size of the stream, the position kept; empty when it cannot be had.
std::optional<std::int64_t> stream_size(fb_desc& desc);

// Values in a file's byte order: little-endian, or big-endian when swapped.
template <class T>
void store(std::uint8_t* bytes, T value, bool big_endian) {
  using Bits = std::make_unsigned_t<
      std::conditional_t<sizeof(T) == 8, std::int64_t,
                         std::conditional_t<sizeof(T) == 4, std::int32_t, std::int16_t>>>;
  auto bits = std::bit_cast<Bits>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    std::size_t at = big_endian ? sizeof(T) - 1 - i : i;
    bytes[at] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

template <class T>
T load(const std::uint8_t* bytes, bool big_endian) {
  using Bits = std::make_unsigned_t<
      std::conditional_t<sizeof(T) == 8, std::int64_t,
                         std::conditional_t<sizeof(T) == 4, std::int32_t, std::int16_t>>>;
  Bits bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    std::size_t at = big_endian ? sizeof(T) - 1 - i : i;
    bits = static_cast<Bits>(bits | static_cast<Bits>(static_cast<Bits>(bytes[at]) << (8 * i)));
  }
  return std::bit_cast<T>(bits);
}

// Reads and checks the 160-byte header at the stream's position: 0, -25
// (short) or -27 (no magic in either byte order). Sets the swapped flag.
int read_header(fb_desc& desc);
// Writes the header image at offset 0 in the file's own byte order.
bool write_header(fb_desc& desc);

// A sequential record header {L, previous L} at the position.
struct RecordHead {
  std::int32_t length = 0;
  std::int32_t previous = 0;
};
// Reads a record header as it stands (its length possibly 0 or below): 0, or
// -25 when short.
int read_raw_record_head(fb_desc& desc, RecordHead& head);
// Reads a record header: -25 when short or when L is 0 or below.
int read_record_head(fb_desc& desc, RecordHead& head);
bool write_record_head(fb_desc& desc, RecordHead head);

// Writes a sequential record at the position: its header, the descriptor
// text and its NUL, the value bytes and zero_fill zero bytes. On a failure
// the position goes back to the record's start.
bool write_sequential_image(fb_desc& desc, RecordHead head, std::string_view text,
                            const std::uint8_t* values, std::size_t size, std::size_t zero_fill);

// The next group "%03d%c " of a descriptor or layout text from cursor;
// false at the end or on a malformed group.
bool next_group(std::string_view text, std::int32_t& cursor, char& letter, std::int32_t& count);
// Appends a group "%03d%c " to a text.
void append_group(std::string& text, char letter, int count);

// The descriptor text at the start of a sequential record of length bytes:
// its length, or -25 when no NUL ends it within 63 characters and the record.
int descriptor_length(const std::uint8_t* record, std::int32_t length);

// Appends a sequential record after the last one and counts it: 0, -32
// (longer than a record holds) or -26, stored as the last error.
int append_sequential(fb_desc& desc, std::string_view text, const std::uint8_t* values,
                      std::size_t size);
// The records of a sequential file as its record headers chain them from the
// first: each with a positive length and ending within the file; the walk
// stops at the first that does not.
struct RecordWalk {
  std::int32_t count = 0;
  std::int32_t last_offset = fb_header_size;  // of the last record walked
};
// 0, or -25 when the stream cannot be read.
int walk_records(fb_desc& desc, RecordWalk& walk);
// Moves a sequential file after its last record as the header gives it,
// that record's length becoming the previous length of the next one: 0 or
// -25 (the last record unreadable or running past the end of the file).
int move_after_last(fb_desc& desc);
// Reads the record at the position into the buffer, numbered one after the
// current record: 0, -25 (short or damaged) or -41.
int read_record(fb_desc& desc);
// Gets one string value of the current record file exactly as stored.
int get_string(std::string& text);

// Offset of record n of a direct file (n >= 1), H + 128 + (n - 1) x RL.
std::int64_t direct_offset(const fb_desc& desc, std::int64_t n);

}  // namespace zmt::sys::rec
