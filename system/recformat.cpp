/*
 * Reads and writes one whole record of a sequential record file at a time, moving values between
 * caller variables and the record's bytes as a descriptor text directs. The public calls first
 * make the named file current, then find record n by walking the record headers from the front,
 * since no index of offsets is used. A read loads the record, compares its descriptor with the
 * caller's list and hands each value out through the get calls, which act on that current file. A
 * write encodes all values into a separate byte vector first, so a wrong type or an overlong
 * string is found before this record reaches the file. It then overwrites record n within its old
 * length or appends after the last record.
 */
#include "system/recformat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "system/fixtext.h"
#include "system/recstream.h"
#include "system/recvalue.h"

namespace zmt::sys {

namespace {

// S comes on top of the six letters of fb_type_size: a string has no fixed size, as its length
// byte goes with the value.
constexpr std::string_view value_letters = "LCIWRDS";
constexpr std::uint8_t padding_byte = 1;

// The descriptor of a whole-record call: found, made current with the error
// variable, open, sequential; null with the code set otherwise.
fb_desc* whole_record_call(int number, int* error) {
  // A number without a descriptor leaves the current file as it was. With a descriptor, the file
  // is made current before the open and mode checks, so a failure there still changes the current
  // file.
  fb_desc* desc = fb_descriptor(number);
  if (desc == nullptr) {
    if (error != nullptr) *error = WF_BADFILE;
    return nullptr;
  }
  rec::make_current(number, *desc, error);
  if (!desc->open) {
    if (error != nullptr) *error = WF_NOTOPEN;
    return nullptr;
  }
  if (!desc->sequential()) {
    rec::fail(*desc, WF_BADMODE);
    return nullptr;
  }
  return desc;
}

// Walks the record headers from the first to record n and leaves the file
// at the start of its header.
int seek_record(fb_desc& desc, std::int64_t n, rec::RecordHead& head) {
  // Each record takes 4 header bytes plus its length L. With lengths 20 and 30, record 1 starts at
  // 160, record 2 at 184 and record 3 at 218. Cost grows with n, and an n below 1 matches no
  // record, so the walk ends with a code.
  if (!rec::seek(desc, fb_header_size)) return WF_READERR;
  std::int64_t start = fb_header_size;
  if (int code = rec::read_raw_record_head(desc, head); code != 0) return code;
  std::int64_t record = 1;
  while (record != n && head.length > 0) {
    start += 4 + head.length;
    if (!rec::seek(desc, start)) return WF_READERR;
    if (int code = rec::read_raw_record_head(desc, head); code != 0) return code;
    ++record;
  }
  // A record of no length cannot be walked over, nor read.
  if (head.length <= 0) return record == n ? WF_READERR : WF_NOREC;
  // The header of record n has just been read, so the file goes back over it. On success
  // head.length is above 0, which make_room relies on when it casts the length to an unsigned
  // size.
  return rec::seek(desc, start) ? 0 : WF_READERR;
}

// Replaces the buffer only when the record does not fit. The old content is then lost, so anything
// still needed from it must be written out before.
int make_room(fb_desc& desc, std::int32_t length) {
  const auto size = static_cast<std::size_t>(length);
  if (size > desc.buffer.capacity() && !desc.buffer.replace(size + 4)) return WF_NOMEM;
  return 0;
}

// Reads record n into the buffer; the file goes back to the record's start.
int load_record(fb_desc& desc, std::int64_t n, rec::RecordHead& head, int& text_length) {
  if (int code = seek_record(desc, n, head); code != 0) return code;
  // seek_record leaves the position at the record's header. It is kept because rewrite_in_place
  // writes header and body again from this very place.
  const std::int32_t start = desc.position;
  if (int code = make_room(desc, head.length); code != 0) return code;
  if (rec::read_record_head(desc, head) != 0 ||
      !rec::read(desc, desc.buffer.data(), static_cast<std::size_t>(head.length))) {
    return WF_READERR;
  }
  // The buffer begins with the descriptor text, and a negative length is itself the code to
  // return.
  text_length = rec::descriptor_length(desc.buffer.data(), head.length);
  if (text_length < 0) return text_length;
  return rec::seek(desc, start) ? 0 : WF_READERR;
}

// Walks as many records as the header counts and leaves the file ready for an append. An empty
// file ends at offset 160 with record number 0 and a previous length of 0. The number and at_end
// are set only once the whole walk has succeeded.
int seek_end(fb_desc& desc) {
  if (!rec::seek(desc, fb_header_size)) return WF_READERR;
  desc.previous_length = 0;
  for (std::int32_t record = 0; record < desc.header.record_count; ++record) {
    rec::RecordHead head;
    if (int code = rec::read_raw_record_head(desc, head); code != 0) return code;
    if (head.length <= 0) return WF_NOREC;
    // The header read has already moved the position past its 4 bytes, so adding L alone reaches
    // the next header.
    if (!rec::seek(desc, static_cast<std::int64_t>(desc.position) + head.length)) {
      return WF_READERR;
    }
    // The next record appended stores this length in its own header as the previous L.
    desc.previous_length = head.length;
  }
  desc.record_number = desc.header.record_count;
  desc.at_end = true;
  return 0;
}

// Makes the next get or put start from the first group, with its values at the given buffer
// offset.
void reset_groups(fb_desc& desc, std::int32_t cursor) {
  desc.cursor = cursor;
  desc.group_letter = 'X';
  desc.group_values = 0;
  desc.text_cursor = 0;
}

// The letters of a descriptor text, one per value.
std::string value_types(std::string_view text) {
  // "001C 002C 001S " becomes "CCCS", so position i in the result belongs to variable i of the
  // call.
  std::string types;
  std::int32_t cursor = 0;
  char letter = 'X';
  std::int32_t count = 0;
  while (rec::next_group(text, cursor, letter, count)) {
    types.append(static_cast<std::size_t>(count), letter);
  }
  return types;
}

// Guards the untyped address of a field: the casts in get_field and encode_fields hold only for a
// letter and kind that pass here. C and S both take text.
bool kind_fits(char letter, FieldKind kind) {
  switch (letter) {
    case 'L':
    case 'I': return kind == FieldKind::int32;
    case 'W': return kind == FieldKind::int16;
    case 'R': return kind == FieldKind::real;
    case 'D': return kind == FieldKind::real64;
    default: return kind == FieldKind::text;
  }
}

// Gets one value of the record into its variable.
void get_field(char letter, const FieldOut& field) {
  switch (letter) {
    case 'L': fbgetl(*static_cast<std::int32_t*>(field.address)); return;
    case 'I': fbgeti(*static_cast<std::int32_t*>(field.address)); return;
    case 'W': fbgetw(*static_cast<std::int16_t*>(field.address)); return;
    case 'R': fbgetr(*static_cast<float*>(field.address)); return;
    case 'D': fbgetd(*static_cast<double*>(field.address)); return;
    case 'C':
      if (field.capacity > 0) fbgetc({static_cast<char*>(field.address), 1});
      return;
    default: break;
  }
  std::string text;
  if (rec::get_string(text) != 0 || field.capacity == 0) return;
  auto* out = static_cast<char*>(field.address);
  // One byte is kept for the closing NUL. A 256-byte area therefore takes the 255 characters a
  // length byte can count; a longer text is cut, stored and reported as -32.
  const std::size_t kept = std::min(text.size(), field.capacity - 1);
  std::memcpy(out, text.data(), kept);
  out[kept] = '\0';
  if (kept < text.size()) rec::fail(*record_file_table().current, WF_OVERFLOW);
}

// Skips a value whose variable has another type, so that the next values
// still come from their own place.
void skip_field(char letter) {
  std::int32_t i32 = 0;
  std::int16_t i16 = 0;
  float r = 0;
  double d = 0;
  char c = 0;
  switch (letter) {
    case 'L': fbgetl(i32); break;
    case 'I': fbgeti(i32); break;
    case 'W': fbgetw(i16); break;
    case 'R': fbgetr(r); break;
    case 'D': fbgetd(d); break;
    case 'C': fbgetc({&c, 1}); break;
    default: {
      std::string text;
      rec::get_string(text);
    }
  }
}

// The string of a write: the length byte leaves out trailing padding bytes,
// the first character always counting; the characters keep the padding.
bool encode_string(std::string_view text, std::vector<std::uint8_t>& out) {
  // The limit covers the padding too. "AB" with two padding bytes is stored as length 2 followed
  // by four characters, 5 bytes in all; an empty text is the single byte 0.
  if (text.size() > 255) return false;
  std::size_t counted = text.size();
  while (counted > 1 && static_cast<std::uint8_t>(text[counted - 1]) == padding_byte) --counted;
  out.push_back(static_cast<std::uint8_t>(counted));
  out.insert(out.end(), text.begin(), text.end());
  return true;
}

template <class T>
void encode_number(const void* address, bool big, std::vector<std::uint8_t>& out) {
  std::uint8_t bytes[sizeof(T)];
  rec::store(bytes, *static_cast<const T*>(address), big);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The value bytes of a write, in the file's byte order: 0, -33 (a variable of
// another type) or -32 (a string above 255 characters).
int encode_fields(const std::string& types, std::span<const FieldIn> fields, bool big,
                  std::vector<std::uint8_t>& out) {
  // The caller has checked that there are as many fields as types. After a failure, out holds the
  // values encoded so far and must not be written.
  for (std::size_t i = 0; i < types.size(); ++i) {
    const FieldIn& field = fields[i];
    if (!kind_fits(types[i], field.kind)) return WF_BADTYPE;
    switch (types[i]) {
      case 'L':
        // Only the lowest bit counts: 3 is stored as 1, but 2 as 0.
        out.push_back((*static_cast<const std::int32_t*>(field.address) & 1) != 0 ? 1 : 0);
        break;
      case 'C':
        out.push_back(field.text.empty() ? ' ' : static_cast<std::uint8_t>(field.text[0]));
        break;
      case 'W': encode_number<std::int16_t>(field.address, big, out); break;
      case 'I': encode_number<std::int32_t>(field.address, big, out); break;
      case 'R': encode_number<float>(field.address, big, out); break;
      case 'D': encode_number<double>(field.address, big, out); break;
      default:
        if (!encode_string(field.text, out)) return WF_OVERFLOW;
    }
  }
  return 0;
}

// Rewrites record n in place: its own header {L, previous L} and its
// descriptor length kept, the values in its old value part, zeros after them.
// The record count and the offset of the last record do not change.
int rewrite_in_place(fb_desc& desc, std::int64_t n, const std::string& text,
                     const std::vector<std::uint8_t>& values) {
  rec::RecordHead head;
  int stored_text = 0;
  if (int code = load_record(desc, n, head, stored_text); code != 0) return code;
  // Only the lengths of the two descriptors are compared. "001I " may replace "001R ", and the new
  // text is then written with the values.
  if (static_cast<std::size_t>(stored_text) != text.size()) return WF_BADTYPE;
  // L covers the text, one byte after it and the values. With L 40 and a text of 15 characters the
  // room is 24; 20 value bytes are followed by 4 zeros, so L stays 40 and the next record keeps
  // its offset.
  const auto room = static_cast<std::size_t>(head.length - stored_text - 1);
  if (values.size() > room) return WF_OVERFLOW;
  if (!rec::write_sequential_image(desc, head, text, values.data(), values.size(),
                                   room - values.size())) {
    return WF_WRITEERR;
  }
  desc.record_number = static_cast<std::int32_t>(n);
  // False even when n is the last record; an append goes through seek_end, which sets it again.
  desc.at_end = false;
  return 0;
}

}  // namespace

// "C,2C S" gives "001C 002C 001S ". A missing or zero count means 1, and a list of separators
// alone gives an empty text and 0. On failure, text keeps the groups made before the bad word.
int fb_normalise_list(std::string_view list, std::string& text) {
  text.clear();
  std::size_t at = 0;
  auto is_separator = [](char c) { return is_blank_code(c) || c == ','; };
  int groups = 0;
  while (true) {
    while (at < list.size() && is_separator(list[at])) ++at;
    if (at == list.size()) return 0;
    std::size_t end = at;
    while (end < list.size() && !is_separator(list[end])) ++end;
    const std::string_view word = list.substr(at, end - at);
    at = end;
    int count = 0;
    std::size_t digit = 0;
    for (; digit < word.size() && word[digit] >= '0' && word[digit] <= '9'; ++digit) {
      // Capped at 1000, so a long row of digits cannot overflow and is still refused as above 999.
      count = std::min(count * 10 + (word[digit] - '0'), fb_max_group_count + 1);
    }
    // The first type letter anywhere in the word is taken, and only leading digits count: "C3" is
    // one C.
    const std::size_t letter = word.find_first_of(value_letters);
    if (letter == std::string_view::npos || count > fb_max_group_count) return WF_BADDESC;
    if (groups == fb_max_groups) return WF_OVERFLOW;
    rec::append_group(text, word[letter], count == 0 ? 1 : count);
    ++groups;
  }
}

std::string fb_format_list(std::string_view list) {
  std::string text;
  if (int code = fb_normalise_list(list, text); code != 0) {
    RecordFileTable& table = record_file_table();
    if (table.current != nullptr) rec::fail(*table.current, code);
  }
  return text;
}

void fb_seek_record(const int& number, const int& record, int& error) {
  fb_desc* desc = whole_record_call(number, &error);
  if (desc == nullptr) return;
  rec::RecordHead head;
  int code = seek_record(*desc, record, head);
  if (code == 0) code = make_room(*desc, head.length);
  if (code != 0) {
    rec::fail(*desc, code);
    return;
  }
  desc->record_length = head.length;
  // The file stands before the record, so seeking record 3 leaves the number at 2.
  desc->record_number = record - 1;
  desc->at_end = false;
  reset_groups(*desc, 0);
}

void fb_seek_end(const int& number, int& error) {
  fb_desc* desc = whole_record_call(number, &error);
  if (desc == nullptr) return;
  if (int code = seek_end(*desc); code != 0) rec::fail(*desc, code);
}

void fb_record_size(const int& number, const int& record, int& result) {
  result = WF_READERR;
  fb_desc* desc = fb_descriptor(number);
  if (desc == nullptr) {
    result = WF_BADFILE;
    return;
  }
  // Tested ahead of whole_record_call, so that a null from that call can only mean a file that is
  // not sequential.
  if (!desc->open) {
    result = WF_NOTOPEN;
    return;
  }
  // No error variable of its own: the one registered last keeps receiving.
  if (whole_record_call(number, desc->error_variable) == nullptr) {
    result = WF_BADMODE;
    return;
  }
  rec::RecordHead head;
  int text_length = 0;
  if (int code = load_record(*desc, record, head, text_length); code != 0) {
    rec::fail(*desc, code);
    result = code;
    return;
  }
  desc->at_end = false;
  // With L 40 and a 15-character text this is 21: the 24 value bytes less three. For "001C 002C
  // 001S " that leaves the string's length byte and 20 characters.
  result = head.length - text_length - 4;
}

void fb_read_fields_list(const int& number, const int& record, std::string_view list, int& error,
                         std::span<const FieldOut> fields) {
  error = 0;
  fb_desc* desc = whole_record_call(number, &error);
  if (desc == nullptr) return;
  rec::RecordHead head;
  if (int code = seek_record(*desc, record, head); code != 0) {
    rec::fail(*desc, code);
    return;
  }
  desc->record_number = record - 1;
  if (int code = rec::read_record(*desc); code != 0) {
    rec::fail(*desc, code);
    return;
  }
  // The list is not normalised here, unlike in a write: "C" does not match a stored "001C ".
  // fb_format_list gives the form needed.
  if (list != desc->text) {
    rec::fail(*desc, WF_BADDESC);
    return;
  }
  const std::string types = value_types(desc->text);
  // Checked before any variable is touched. A wrong type found later does not stop the loop, so
  // the other variables are still filled.
  if (types.size() != fields.size()) {
    rec::fail(*desc, WF_OVERFLOW);
    return;
  }
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (kind_fits(types[i], fields[i].kind)) {
      get_field(types[i], fields[i]);
    } else {
      skip_field(types[i]);
      rec::fail(*desc, WF_BADTYPE);
    }
  }
  // The record stays in the buffer, ready to be read again by the gets.
  reset_groups(*desc, static_cast<std::int32_t>(desc->text.size()) + 1);
}

void fb_write_fields_list(const int& number, int& record, std::string_view list, int& error,
                          std::span<const FieldIn> fields) {
  error = 0;
  fb_desc* desc = whole_record_call(number, &error);
  if (desc == nullptr) return;
  if (desc->mode == FbMode::read) {
    rec::fail(*desc, WF_BADMODE);
    return;
  }
  // A record still being built by puts goes out first, since the steps below move the file and may
  // load another record into the buffer.
  if (desc->pending && fb_write_record(*desc) != 0) return;
  std::string text;
  if (int code = fb_normalise_list(list, text); code != 0) {
    rec::fail(*desc, code);
    return;
  }
  const std::string types = value_types(text);
  std::vector<std::uint8_t> values;
  int code = types.size() == fields.size() ? encode_fields(types, fields, desc->swapped, values)
                                           : WF_OVERFLOW;
  if (code == 0) {
    if (record > 0) {
      code = rewrite_in_place(*desc, record, text, values);
    } else {
      code = seek_end(*desc);
      if (code == 0) code = rec::append_sequential(*desc, text, values.data(), values.size());
      // The caller's number changes only after a successful append.
      if (code == 0) record = desc->record_number;
    }
  }
  // Done after a failed rewrite or append as well, so no group of an earlier record stays current.
  desc->text = text;
  reset_groups(*desc, 0);
  if (code != 0) rec::fail(*desc, code);
}

}  // namespace zmt::sys
