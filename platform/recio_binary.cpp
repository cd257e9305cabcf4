// Sequential binary records (length-framed segments) and direct-access records.
#include <algorithm>
#include <bit>
#include <cstdio>

#include "platform/recio_detail.h"

namespace zmt::platform::rio {
namespace {

using detail::Kind;
using detail::Unit;

constexpr int file_start = 0x4B;
constexpr int file_end = 0x82;
// 129, one above the longest plain segment, so a length byte can carry the continuation flag
// itself. The end mark, 130, lies just outside the valid lengths and cannot be taken for one.
constexpr int continued = 0x81;
constexpr std::size_t segment_bytes = 128;

// Lowest byte first, whatever the byte order of the machine: 0x01020304 with count 4 gives 04 03
// 02 01. Callers pass unsigned types, so the shift brings in no sign bits.
template <typename Bits>
void append_bits(std::vector<std::byte>& bytes, Bits bits, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::byte>((bits >> (8 * i)) & 0xFF));
}

// Fields little-endian, one after the other.
std::vector<std::byte> serialise(std::initializer_list<Word> fields) {
  std::vector<std::byte> bytes;
  for (const Word& field : fields) {
    if (auto* v = std::get_if<std::int32_t>(&field))
      append_bits(bytes, static_cast<std::uint32_t>(*v), 4);
    else if (auto* v = std::get_if<std::int16_t>(&field))
      append_bits(bytes, static_cast<std::uint16_t>(*v), 2);
    else if (auto* v = std::get_if<float>(&field))
      append_bits(bytes, std::bit_cast<std::uint32_t>(*v), 4);
    else
      append_bits(bytes, std::bit_cast<std::uint64_t>(std::get<double>(field)), 8);
  }
  return bytes;
}

// These sizes must agree with the counts deserialise takes, because the read buffer is sized from
// them.
std::size_t field_size(const WordRef& field) {
  if (std::holds_alternative<std::int16_t*>(field)) return 2;
  if (std::holds_alternative<double*>(field)) return 8;
  return 4;
}

std::size_t fields_size(std::initializer_list<WordRef> fields) {
  std::size_t size = 0;
  for (const WordRef& field : fields) size += field_size(field);
  return size;
}

// Moves the caller's pointer past the bytes taken, so successive calls walk through the record.
// The cast to Bits comes before the shift because the upper bytes of a 64-bit value would not fit
// in an unsigned int.
template <typename Bits>
Bits take_bits(const std::byte*& at, int count) {
  Bits bits = 0;
  for (int i = 0; i < count; ++i)
    bits |= static_cast<Bits>(std::to_integer<unsigned>(at[i])) << (8 * i);
  at += count;
  return bits;
}

// There is no bounds check: bytes must hold at least fields_size(fields) bytes.
void deserialise(const std::vector<std::byte>& bytes, std::initializer_list<WordRef> fields) {
  const std::byte* at = bytes.data();
  for (const WordRef& field : fields) {
    if (auto* v = std::get_if<std::int32_t*>(&field))
      **v = static_cast<std::int32_t>(take_bits<std::uint32_t>(at, 4));
    else if (auto* v = std::get_if<std::int16_t*>(&field))
      **v = static_cast<std::int16_t>(take_bits<std::uint16_t>(at, 2));
    else if (auto* v = std::get_if<float*>(&field))
      **v = std::bit_cast<float>(take_bits<std::uint32_t>(at, 4));
    else
      *std::get<double*>(field) = std::bit_cast<double>(take_bits<std::uint64_t>(at, 8));
  }
}

bool put_byte(std::FILE* file, int byte) { return std::fputc(byte, file) != EOF; }

// The first byte of the file, when writing starts at its beginning.
bool put_file_start(std::FILE* file) { return std::ftell(file) != 0 || put_byte(file, file_start); }

// Reads one segment's data; its length byte has been read.
Io read_segment(std::FILE* file, int length, std::vector<std::byte>& data) {
  // Length 129 stands for 128 bytes of data; any other length is the byte count itself.
  std::size_t count = length == continued ? segment_bytes : static_cast<std::size_t>(length);
  std::size_t start = data.size();
  data.resize(start + count);
  if (std::fread(data.data() + start, 1, count, file) != count) return Io::error;
  // The closing length byte must repeat the opening one, continuation flag included; a mismatch
  // means damaged framing.
  return std::fgetc(file) == length ? Io::ok : Io::error;
}

// Appends the segments of one record to data. On Io::error data may hold part of the record, so
// callers use it only after Io::ok.
Io read_framed(Unit& unit, std::vector<std::byte>& data) {
  detail::begin_read(unit);
  std::FILE* file = unit.file;
  if (std::ftell(file) == 0) {
    int first = std::fgetc(file);
    if (first == EOF) return std::ferror(file) ? Io::error : Io::end;
    if (first != file_start) return Io::error;
  }
  for (bool first_segment = true;; first_segment = false) {
    int length = std::fgetc(file);
    // An end is only legal between records. After a continuation segment, EOF or the end mark
    // falls through to the range check below and gives Io::error.
    if (first_segment && (length == EOF || length == file_end)) {
      if (length == file_end) std::fseek(file, -1, SEEK_CUR);  // a write goes before the mark
      return std::ferror(file) ? Io::error : Io::end;
    }
    if (length < 1 || length > continued) return Io::error;
    if (read_segment(file, length, data) != Io::ok) return Io::error;
    if (length != continued) return Io::ok;
  }
}

// 300 bytes become segments 129, 129 and 44. An exact multiple needs no empty closing segment: 256
// bytes give 129, then 128. Empty data would give a length byte of 0, which read_framed refuses,
// so write_record stops on it beforehand.
Io write_framed(Unit& unit, std::span<const std::byte> data) {
  if (!detail::begin_write(unit)) return Io::error;
  std::FILE* file = unit.file;
  bool ok = put_file_start(file);
  std::size_t done = 0;
  do {
    std::size_t count = std::min(segment_bytes, data.size() - done);
    bool last = done + count == data.size();
    int length = last ? static_cast<int>(count) : continued;
    // Once a write has failed, ok stays false and the remaining rounds put nothing more into the
    // file.
    ok = ok && put_byte(file, length) && std::fwrite(data.data() + done, 1, count, file) == count &&
         put_byte(file, length);
    done += count;
  } while (done < data.size());
  unit.end_mark_due = true;
  return ok ? Io::ok : Io::error;
}

// Record 3 of 80 bytes starts at 160. runtime_stop does not return, so callers may turn record - 1
// into an unsigned index after this call.
long direct_offset(const Unit& unit, int record, std::string_view operation, int number) {
  if (record < 1) runtime_stop(operation, number, "record number " + std::to_string(record));
  return static_cast<long>(record - 1) * unit.record_length;
}

}  // namespace

bool detail::write_end_mark(Unit& unit) {
  if (!unit.end_mark_due) return true;
  // Cleared before the attempt, so a failed mark is reported once and not tried again by a later
  // call.
  unit.end_mark_due = false;
  if (!detail::begin_write(unit)) return false;
  // At position 0 the start byte goes in first, so a file without records still becomes 4B 82. The
  // flush makes a failure to write buffered bytes show in the result.
  return put_file_start(unit.file) && put_byte(unit.file, file_end) && std::fflush(unit.file) == 0;
}

Io write_record(int unit, std::span<const std::byte> data) {
  Unit& open = detail::unit_of_kind(unit, Kind::binary, "write");
  if (data.empty()) runtime_stop("write", unit, "empty binary record");
  return write_framed(open, data);
}

Io read_record(int unit, std::span<std::byte> data, std::size_t* got) {
  Unit& open = detail::unit_of_kind(unit, Kind::binary, "read");
  std::vector<std::byte> record;
  Io result = read_framed(open, record);
  // The whole record has been consumed by now, even if data takes only its first bytes, so the
  // next read starts at the following record.
  if (result != Io::ok) return result;
  std::size_t stored = std::min(record.size(), data.size());
  std::copy_n(record.begin(), stored, data.begin());
  // Without got, a short record is an error, yet its bytes have already been copied into data.
  if (got != nullptr)
    *got = stored;
  else if (stored < data.size())
    return Io::error;
  return Io::ok;
}

Io write_record(int unit, std::initializer_list<Word> fields) {
  return write_record(unit, serialise(fields));
}

Io read_record(int unit, std::initializer_list<WordRef> fields) {
  std::vector<std::byte> bytes(fields_size(fields));
  Io result = read_record(unit, bytes);
  // Fields are assigned only after a complete read; on an end or an error they keep their values.
  if (result == Io::ok) deserialise(bytes, fields);
  return result;
}

Io write_direct(int unit, int record, std::span<const std::byte> data) {
  Unit& open = detail::unit_of_kind(unit, Kind::direct, "write");
  long offset = direct_offset(open, record, "write", unit);
  std::size_t length = static_cast<std::size_t>(open.record_length);
  if (data.size() > length || !detail::begin_write(open)) return Io::error;
  std::vector<std::byte> bytes(data.begin(), data.end());
  // Pads with zero bytes to the full record length.
  bytes.resize(length);
  if (std::fseek(open.file, offset, SEEK_SET) != 0 ||
      std::fwrite(bytes.data(), 1, length, open.file) != length)
    return Io::error;
  std::size_t index = static_cast<std::size_t>(record - 1);
  // Writing record 5 first leaves 1 to 4 marked as unwritten, so read_direct refuses them even
  // though the file now reaches past them.
  if (open.written.size() <= index) open.written.resize(index + 1, false);
  open.written[index] = true;
  return Io::ok;
}

Io read_direct(int unit, int record, std::span<std::byte> data) {
  Unit& open = detail::unit_of_kind(unit, Kind::direct, "read");
  long offset = direct_offset(open, record, "read", unit);
  std::size_t index = static_cast<std::size_t>(record - 1);
  // Asking for fewer bytes than the record holds is allowed and reads its beginning.
  if (data.size() > static_cast<std::size_t>(open.record_length)) return Io::error;
  if (index >= open.written.size() || !open.written[index]) return Io::error;
  detail::begin_read(open);
  if (std::fseek(open.file, offset, SEEK_SET) != 0 ||
      std::fread(data.data(), 1, data.size(), open.file) != data.size())
    return Io::error;
  return Io::ok;
}

Io write_direct(int unit, int record, std::initializer_list<Word> fields) {
  // Fields that together exceed the record length give Io::error in the span overload, before
  // anything is written.
  return write_direct(unit, record, serialise(fields));
}

Io read_direct(int unit, int record, std::initializer_list<WordRef> fields) {
  std::vector<std::byte> bytes(fields_size(fields));
  Io result = read_direct(unit, record, bytes);
  if (result == Io::ok) deserialise(bytes, fields);
  return result;
}

}  // namespace zmt::platform::rio
