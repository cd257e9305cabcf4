/*
 * Moves record-file data between memory and a C stream, keeping desc.position at the place where
 * the next read or write belongs and desc.state at what the stream did last. Headers, record heads
 * and whole sequential records are layered on seek, read and write, and load and store convert
 * their numbers in the byte order that read_header found. The reading functions report a code
 * without storing it; that is the caller's step, through fail. Walking the records or moving after
 * the last one leaves the stream at a new position.
 */
#include "system/recstream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zmt::sys::rec {

namespace {

constexpr std::array<std::uint8_t, 4> magic{'Z', 'M', 'T', 'F'};

bool seek_stream(std::FILE* stream, std::int64_t offset) {
  if (offset < 0 || offset > std::numeric_limits<long>::max()) return false;
  return std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

}  // namespace

int fail(fb_desc& desc, int code) {
  desc.last_error = code;
  if (desc.error_variable != nullptr) *desc.error_variable = code;
  return code;
}

void make_current(int number, fb_desc& desc, int* error) {
  RecordFileTable& table = record_file_table();
  table.current_number = number;
  table.current = &desc;
  // The pointer is kept, not the value, so the variable must stay alive for as long as later
  // failures on this file can be written through it.
  desc.error_variable = error;
}

bool seek(fb_desc& desc, std::int64_t offset) {
  // Positions are held in 32 bits, so larger offsets fail even where the stream could go there. On
  // failure the stream is sent back to the old position, and position and state stay as they were.
  if (offset > std::numeric_limits<std::int32_t>::max() || !seek_stream(desc.stream, offset)) {
    seek_stream(desc.stream, desc.position);
    return false;
  }
  desc.position = static_cast<std::int32_t>(offset);
  desc.state = FbState::positioned;
  return true;
}

bool read(fb_desc& desc, void* bytes, std::size_t size) {
  if (size == 0) return true;
  if (desc.state == FbState::written && !seek_stream(desc.stream, desc.position)) return false;
  std::size_t got = std::fread(bytes, 1, size, desc.stream);
  // A short read still advances the position by the bytes obtained, so that it keeps matching the
  // stream; a caller that wants to retry must seek back itself.
  desc.position += static_cast<std::int32_t>(got);
  desc.state = FbState::read;
  return got == size;
}

bool write(fb_desc& desc, const void* bytes, std::size_t size) {
  if (size == 0) return true;
  if (desc.state == FbState::read && !seek_stream(desc.stream, desc.position)) return false;
  std::size_t put = std::fwrite(bytes, 1, size, desc.stream);
  desc.position += static_cast<std::int32_t>(put);
  desc.state = FbState::written;
  return put == size;
}

std::optional<std::int64_t> stream_size(fb_desc& desc) {
  if (std::fseek(desc.stream, 0, SEEK_END) != 0) return std::nullopt;
  long size = std::ftell(desc.stream);
  if (!seek_stream(desc.stream, desc.position) || size < 0) return std::nullopt;
  desc.state = FbState::positioned;
  return size;
}

int read_header(fb_desc& desc) {
  std::array<std::uint8_t, fb_header_size> bytes{};
  if (!read(desc, bytes.data(), bytes.size())) return WF_READERR;
  // The magic in reverse order marks a file whose numbers are big-endian. The flag must be set
  // before the loads below, which depend on it.
  if (std::memcmp(bytes.data(), magic.data(), 4) == 0) {
    desc.swapped = false;
  } else if (bytes[0] == magic[3] && bytes[1] == magic[2] && bytes[2] == magic[1] &&
             bytes[3] == magic[0]) {
    desc.swapped = true;
  } else {
    return WF_BADMAGIC;
  }
  fb_header& h = desc.header;
  h.minus_one = load<std::int32_t>(&bytes[4], desc.swapped);
  h.last_offset = load<std::int32_t>(&bytes[8], desc.swapped);
  h.header_length = load<std::int32_t>(&bytes[12], desc.swapped);
  h.record_count = load<std::int32_t>(&bytes[16], desc.swapped);
  h.zero = load<std::int32_t>(&bytes[20], desc.swapped);
  std::memcpy(h.tail.data(), &bytes[24], h.tail.size());
  return 0;
}

bool write_header(fb_desc& desc) {
  std::array<std::uint8_t, fb_header_size> bytes{};
  const fb_header& h = desc.header;
  for (int i = 0; i < 4; ++i) bytes[i] = magic[desc.swapped ? 3 - i : i];
  store(&bytes[4], h.minus_one, desc.swapped);
  store(&bytes[8], h.last_offset, desc.swapped);
  store(&bytes[12], h.header_length, desc.swapped);
  store(&bytes[16], h.record_count, desc.swapped);
  store(&bytes[20], h.zero, desc.swapped);
  std::memcpy(&bytes[24], h.tail.data(), h.tail.size());
  return seek(desc, 0) && write(desc, bytes.data(), bytes.size());
}

int read_raw_record_head(fb_desc& desc, RecordHead& head) {
  std::array<std::uint8_t, 4> bytes{};
  if (!read(desc, bytes.data(), bytes.size())) return WF_READERR;
  head.length = load<std::int16_t>(&bytes[0], desc.swapped);
  head.previous = load<std::int16_t>(&bytes[2], desc.swapped);
  return 0;
}

int read_record_head(fb_desc& desc, RecordHead& head) {
  if (int code = read_raw_record_head(desc, head); code != 0) return code;
  return head.length > 0 ? 0 : WF_READERR;
}

bool write_record_head(fb_desc& desc, RecordHead head) {
  std::array<std::uint8_t, 4> bytes{};
  store(&bytes[0], static_cast<std::int16_t>(head.length), desc.swapped);
  store(&bytes[2], static_cast<std::int16_t>(head.previous), desc.swapped);
  return write(desc, bytes.data(), bytes.size());
}

bool write_sequential_image(fb_desc& desc, RecordHead head, std::string_view text,
                            const std::uint8_t* values, std::size_t size, std::size_t zero_fill) {
  const std::int32_t start = desc.position;
  const std::string zeros(zero_fill, '\0');
  const char nul = '\0';
  if (write_record_head(desc, head) && write(desc, text.data(), text.size()) &&
      write(desc, &nul, 1) && write(desc, values, size) &&
      write(desc, zeros.data(), zeros.size())) {
    return true;
  }
  seek(desc, start);
  return false;
}

int walk_records(fb_desc& desc, RecordWalk& walk) {
  walk = RecordWalk{};
  std::optional<std::int64_t> size = stream_size(desc);
  if (!size) return WF_READERR;
  std::int64_t at = fb_header_size;
  while (at + 4 <= *size) {
    RecordHead head;
    if (!seek(desc, at) || read_raw_record_head(desc, head) != 0) return WF_READERR;
    // With a size of 200, a head at 160 with length 20 ends at 184 and counts; a second one at 184
    // with length 20 would end at 208, so the walk stops with count 1 and last_offset 160.
    if (head.length <= 0 || at + 4 + head.length > *size) break;
    walk.last_offset = static_cast<std::int32_t>(at);
    ++walk.count;
    at += 4 + head.length;
  }
  return 0;
}

int move_after_last(fb_desc& desc) {
  const fb_header& h = desc.header;
  std::int64_t end = fb_header_size;
  desc.previous_length = 0;
  if (h.record_count != 0) {
    RecordHead last;
    if (h.last_offset < fb_header_size || !seek(desc, h.last_offset) ||
        read_record_head(desc, last) != 0) {
      return WF_READERR;
    }
    end = static_cast<std::int64_t>(h.last_offset) + 4 + last.length;
    std::optional<std::int64_t> size = stream_size(desc);
    // With last_offset 160 and length 20 the end is 184. A file of 180 bytes fails here, since
    // appending at 184 would leave a gap inside the last record.
    if (!size || end > *size) return WF_READERR;
    desc.previous_length = last.length;
  }
  if (!seek(desc, end)) return WF_READERR;
  desc.at_end = true;
  return 0;
}

bool next_group(std::string_view text, std::int32_t& cursor, char& letter, std::int32_t& count) {
  // A group is exactly five characters: "012I " at cursor 0 gives letter I, count 12 and cursor 5.
  // The outputs are set only after the whole group has passed, so a false result leaves them
  // unchanged.
  if (cursor < 0 || static_cast<std::size_t>(cursor) + 5 > text.size()) return false;
  std::string_view group = text.substr(static_cast<std::size_t>(cursor), 5);
  int value = 0;
  for (int i = 0; i < 3; ++i) {
    if (group[i] < '0' || group[i] > '9') return false;
    value = value * 10 + (group[i] - '0');
  }
  if (std::string_view("LCIWRDS").find(group[3]) == std::string_view::npos || group[4] != ' ') {
    return false;
  }
  letter = group[3];
  count = value;
  cursor += 5;
  return true;
}

void append_group(std::string& text, char letter, int count) {
  // Counts must stay within 0 to 999: a fourth digit would make the group six characters long and
  // break the five-character steps of next_group.
  char group[8];
  std::snprintf(group, sizeof group, "%03d%c ", count, letter);
  text += group;
}

int descriptor_length(const std::uint8_t* record, std::int32_t length) {
  std::int32_t limit = std::min(length, fb_max_text + 1);
  // memchr takes an unsigned size, so a negative length is raised to 0 first; no NUL is then found
  // and the result is WF_READERR.
  const void* nul = std::memchr(record, 0, static_cast<std::size_t>(std::max(limit, 0)));
  if (nul == nullptr) return WF_READERR;
  return static_cast<int>(static_cast<const std::uint8_t*>(nul) - record);
}

std::int64_t direct_offset(const fb_desc& desc, std::int64_t n) {
  // With H 200 and RL 50, record 1 starts at 328 and record 3 at 428.
  return static_cast<std::int64_t>(desc.header.header_length) + fb_header_record_size +
         (n - 1) * desc.record_length;
}

}  // namespace zmt::sys::rec
