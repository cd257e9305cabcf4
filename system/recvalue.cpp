/*
 * Puts and gets typed values in the record buffer of the current file, and moves that file between
 * records. A record call such as fbwritenext or fbreadrec makes its file current and prepares the
 * buffer; the put and get calls then name no file and work at that file's value cursor, after a
 * check of the type groups and the room left. When that check fails, neither cursor nor group
 * moves and the code is kept in last_error. A record being written stays in memory, marked
 * pending, until a later record call on the file, or fb_write_record, sends it to the stream.
 */
#include "system/recvalue.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "system/fixtext.h"
#include "system/profile.h"
#include "system/recstream.h"

namespace zmt::sys {

namespace {

constexpr int max_string = 255;

// The older builds in drillpath, compmark and partsync also cut trailing
// characters of codes 128 to 255 from the strings they put.
std::string_view string_to_put(std::string_view text) {
  const ProgramId program = profile().program;
  const bool cut_high = program == ProgramId::drillpath || program == ProgramId::compmark ||
                        program == ProgramId::partsync;
  std::size_t length = text.size();
  while (length > 0 && (is_blank_code(text[length - 1]) ||
                        (cut_high && static_cast<unsigned char>(text[length - 1]) >= 128))) {
    --length;
  }
  return text.substr(0, length);
}

// Null covers both no current file and one that is not open. The put and get calls then do nothing
// and store no code, while rec::get_string returns WF_NOTOPEN.
fb_desc* current_open() {
  RecordFileTable& table = record_file_table();
  return table.current != nullptr && table.current->open ? table.current : nullptr;
}

// The group that a value of type letter comes from in a file with
// descriptors or a layout, worked on a copy until the call succeeds.
struct Group {
  char letter;
  // Values still to be taken. While a sequential record is being written, the matching field of
  // fb_desc counts the values put so far instead.
  std::int32_t values;
  std::int32_t text_cursor;
};

Group current_group(const fb_desc& desc) {
  return {desc.group_letter, desc.group_values, desc.text_cursor};
}

void commit_group(fb_desc& desc, const Group& group) {
  desc.group_letter = group.letter;
  desc.group_values = group.values;
  desc.text_cursor = group.text_cursor;
}

// Takes n values of type letter from the group, entering the next one when
// the current one is used up: 0, -34 past the last group, -33 another type,
// short_code when the group has fewer values left.
int take_from_group(const fb_desc& desc, char letter, std::int32_t n, int short_code,
                    Group& group) {
  group = current_group(desc);
  if (group.values == 0 &&
      !rec::next_group(desc.text, group.text_cursor, group.letter, group.values)) {
    return WF_ENDREC;
  }
  if (group.letter != letter) return WF_BADTYPE;
  if (group.values < n) return short_code;
  group.values -= n;
  return 0;
}

// Readable bytes of the record in the buffer.
std::int32_t record_limit(const fb_desc& desc) {
  if (desc.header_record()) return fb_header_record_size;
  return std::min<std::int32_t>(desc.record_length,
                                static_cast<std::int32_t>(desc.buffer.capacity()));
}

// The put of n values of bytes in all into a sequential record: the
// descriptor's groups (at most 12, 999 values each) and the growing buffer.
int prepare_sequential_put(fb_desc& desc, char letter, std::int32_t n, std::int32_t bytes) {
  if (n > fb_max_group_count) return WF_OVERFLOW;
  const bool same_group =
      desc.group_letter == letter && desc.group_values + n <= fb_max_group_count;
  const bool close_group = !same_group && desc.group_letter != 'X' && desc.group_values > 0;
  // Closing the 12th group would open a 13th: refused at the put.
  if (close_group && desc.text.size() >= static_cast<std::size_t>(5 * (fb_max_groups - 1))) {
    return WF_BADDESC;
  }
  // Room is counted as if the record were written now: the groups already closed, 5 for one being
  // closed, 5 for the open one, the NUL and the values. Two closed groups and a change of type
  // give 10 + 5 + 5 = 20 characters of text.
  const std::size_t text_after = desc.text.size() + (close_group ? 5 : 0) + 5;
  if (text_after + 1 + static_cast<std::size_t>(desc.cursor) + static_cast<std::size_t>(bytes) >
      static_cast<std::size_t>(fb_max_record)) {
    return WF_OVERFLOW;
  }
  const std::size_t needed =
      static_cast<std::size_t>(desc.cursor) + static_cast<std::size_t>(bytes);
  if (needed > desc.buffer.capacity() && !desc.buffer.grow(static_cast<std::size_t>(bytes))) {
    return WF_NOMEM;
  }
  // The refusals all lie above this line, so a failed put leaves text and group unchanged. The old
  // group must be appended before its letter and count are replaced below.
  if (close_group) rec::append_group(desc.text, desc.group_letter, desc.group_values);
  if (same_group) {
    desc.group_values += n;
  } else {
    desc.group_letter = letter;
    desc.group_values = n;
  }
  return 0;
}

int prepare_direct_put(fb_desc& desc, char letter, std::int32_t n, std::int32_t bytes) {
  if (desc.header_record()) {
    return desc.cursor + bytes > fb_header_record_size ? WF_ENDREC : 0;
  }
  Group group = current_group(desc);
  if (desc.header.has_descriptors()) {
    if (int code = take_from_group(desc, letter, n, WF_OVERFLOW, group); code != 0) return code;
  }
  if (desc.cursor + bytes > desc.record_length) return WF_ENDREC;
  // Committed only after the length check, so a refused put does not use up values of the group.
  // Without descriptors the copy is unchanged and this has no effect.
  commit_group(desc, group);
  return 0;
}

// Room for n values of type letter, bytes in all, at the value cursor of the
// current record file; null when there is no such room (the code stored).
std::uint8_t* prepare_put(char letter, std::int32_t n, std::int32_t bytes) {
  fb_desc* desc = current_open();
  if (desc == nullptr) return nullptr;
  int code = desc->sequential() ? prepare_sequential_put(*desc, letter, n, bytes)
                                : prepare_direct_put(*desc, letter, n, bytes);
  if (code != 0) {
    rec::fail(*desc, code);
    return nullptr;
  }
  // The address is taken after the prepare step, because a sequential put may grow the buffer
  // there. The caller must fill all the bytes, since the cursor already counts them.
  std::uint8_t* at = desc->buffer.data() + desc->cursor;
  desc->cursor += bytes;
  return at;
}

// The bytes of n values of type letter at the value cursor, checked against
// the descriptor or layout and against the record's length.
int check_get(const fb_desc& desc, char letter, std::int32_t n, std::int32_t bytes, Group& group) {
  group = current_group(desc);
  // Sequential records are checked by type, direct ones only if the file has descriptors.
  // Otherwise the bytes within the record can be read as whatever type the caller names.
  if (!desc.header_record() && (desc.sequential() || desc.header.has_descriptors())) {
    if (int code = take_from_group(desc, letter, n, WF_BADTYPE, group); code != 0) return code;
  }
  return desc.cursor + bytes > record_limit(desc) ? WF_ENDREC : 0;
}

const std::uint8_t* prepare_get(char letter, std::int32_t n, std::int32_t bytes) {
  fb_desc* desc = current_open();
  if (desc == nullptr) return nullptr;
  Group group{};
  if (int code = check_get(*desc, letter, n, bytes, group); code != 0) {
    rec::fail(*desc, code);
    return nullptr;
  }
  commit_group(*desc, group);
  const std::uint8_t* at = desc->buffer.data() + desc->cursor;
  desc->cursor += bytes;
  return at;
}

bool swapped_current() {
  fb_desc* desc = current_open();
  return desc != nullptr && desc->swapped;
}

template <class T>
void put_numbers(char letter, std::span<const T> values) {
  if (values.empty()) return;
  const auto n = static_cast<std::int32_t>(values.size());
  std::uint8_t* at = prepare_put(letter, n, n * static_cast<std::int32_t>(sizeof(T)));
  if (at == nullptr) return;
  const bool big = swapped_current();
  // The bytes are stored one by one, so a value may lie unaligned: a D put after a single C at the
  // start of the values begins at offset 1, with no padding.
  for (T value : values) {
    rec::store(at, value, big);
    at += sizeof(T);
  }
}

template <class T>
void get_numbers(char letter, std::span<T> values) {
  if (values.empty()) return;
  const auto n = static_cast<std::int32_t>(values.size());
  const std::uint8_t* at = prepare_get(letter, n, n * static_cast<std::int32_t>(sizeof(T)));
  if (at == nullptr) return;
  const bool big = swapped_current();
  for (T& value : values) {
    value = rec::load<T>(at, big);
    at += sizeof(T);
  }
}

void put_logicals(std::span<const std::int32_t> values) {
  if (values.empty()) return;
  const auto n = static_cast<std::int32_t>(values.size());
  std::uint8_t* at = prepare_put('L', n, n);
  if (at == nullptr) return;
  // Only the lowest bit counts, so 2 is stored as 0 and -1 as 1; get_logicals reads a byte other
  // than 0 as 1.
  for (std::int32_t value : values) *at++ = (value & 1) != 0 ? 1 : 0;
}

void get_logicals(std::span<std::int32_t> values) {
  if (values.empty()) return;
  const auto n = static_cast<std::int32_t>(values.size());
  const std::uint8_t* at = prepare_get('L', n, n);
  if (at == nullptr) return;
  for (std::int32_t& value : values) value = *at++ != 0 ? 1 : 0;
}

void put_characters(std::string_view text) {
  if (text.empty()) return;
  const auto n = static_cast<std::int32_t>(text.size());
  std::uint8_t* at = prepare_put('C', n, n);
  if (at != nullptr) std::memcpy(at, text.data(), text.size());
}

void get_characters(std::span<char> text) {
  if (text.empty()) return;
  const auto n = static_cast<std::int32_t>(text.size());
  const std::uint8_t* at = prepare_get('C', n, n);
  if (at != nullptr) std::memcpy(text.data(), at, text.size());
}

// The count-and-array forms over the span forms.
template <class T, class Call>
void with_count(std::int32_t n, T* values, Call call) {
  // A negative count would turn into a huge size in the cast below. Zero passes and gives an empty
  // span, for which the calls do nothing.
  if (n < 0) {
    if (fb_desc* desc = current_open()) rec::fail(*desc, WF_OVERFLOW);
    return;
  }
  call(std::span<T>(values, static_cast<std::size_t>(n)));
}

// Sequential append: the open group closed into the descriptor text, the
// record written after the last one and counted.
int write_sequential(fb_desc& desc) {
  // A record without values skips this and is written with an empty descriptor: its length is 1,
  // just the NUL.
  if (desc.group_letter != 'X' && desc.group_values > 0) {
    if (desc.text.size() + 5 > static_cast<std::size_t>(5 * fb_max_groups)) {
      return rec::fail(desc, WF_BADDESC);
    }
    rec::append_group(desc.text, desc.group_letter, desc.group_values);
    desc.group_letter = 'X';
    desc.group_values = 0;
  }
  return rec::append_sequential(desc, desc.text, desc.buffer.data(),
                                static_cast<std::size_t>(desc.cursor));
}

int write_direct(fb_desc& desc) {
  const std::int32_t start = desc.position;
  const std::size_t size = desc.record_number == 0 ? fb_header_record_size
                                                   : static_cast<std::size_t>(desc.record_length);
  if (!rec::write(desc, desc.buffer.data(), size)) {
    rec::seek(desc, start);
    return rec::fail(desc, WF_WRITEERR);
  }
  // Only a record right behind the last one grows the file; rewriting an earlier one leaves the
  // header alone. last_offset then points past the last record: with H 200, RL 50 and a count
  // going from 2 to 3 it becomes 328 + 150 = 478.
  if (desc.record_number == desc.header.record_count + 1) {
    desc.header.record_count += 1;
    desc.header.last_offset = static_cast<std::int32_t>(
        rec::direct_offset(desc, static_cast<std::int64_t>(desc.header.record_count) + 1));
  }
  return 0;
}

// Starts a record: value cursor at the start, no group current, pending.
void start_record(fb_desc& desc) {
  desc.cursor = 0;
  desc.group_letter = 'X';
  desc.group_values = 0;
  desc.text_cursor = 0;
  desc.pending = true;
}

// The descriptor of a record call: found, made current with the error
// variable, open; null with the code set otherwise.
fb_desc* record_call(int number, int& error) {
  fb_desc* desc = fb_descriptor(number);
  if (desc == nullptr) {
    error = WF_BADFILE;
    return nullptr;
  }
  // The file becomes current even when it is not open, so later puts and gets do not fall on the
  // file used before.
  rec::make_current(number, *desc, &error);
  if (!desc->open) {
    error = WF_NOTOPEN;
    return nullptr;
  }
  return desc;
}

int write_pending(fb_desc& desc) { return desc.pending ? fb_write_record(desc) : 0; }

}  // namespace

namespace rec {

int append_sequential(fb_desc& desc, std::string_view text, const std::uint8_t* values,
                      std::size_t size) {
  const std::int32_t start = desc.position;
  // The length leaves out the 4-byte record head: the text "003I " with 12 value bytes gives 5 + 1
  // + 12 = 18, and the record takes 22 bytes of the file.
  const auto length = static_cast<std::int32_t>(text.size() + 1 + size);
  if (length > fb_max_record) return fail(desc, WF_OVERFLOW);
  if (!write_sequential_image(desc, {length, desc.previous_length}, text, values, size, 0)) {
    return fail(desc, WF_WRITEERR);
  }
  // Counted only once written, so that the header never points past the data.
  desc.header.last_offset = start;
  desc.header.record_count += 1;
  desc.previous_length = length;
  desc.record_number = desc.header.record_count;
  desc.at_end = true;
  return 0;
}

// Reads the record at the position into the buffer.
int read_record(fb_desc& desc) {
  if (desc.sequential()) desc.record_length = 0;
  desc.cursor = 0;
  desc.group_letter = 'X';
  desc.group_values = 0;
  desc.text_cursor = 0;
  if (desc.sequential()) {
    desc.at_end = false;
    desc.text.clear();
    rec::RecordHead head;
    if (rec::read_record_head(desc, head) != 0) return WF_READERR;
    const auto size = static_cast<std::size_t>(head.length);
    if (size > desc.buffer.capacity() && !desc.buffer.replace(size + 4)) return WF_NOMEM;
    if (!rec::read(desc, desc.buffer.data(), size)) return WF_READERR;
    const int text_length = rec::descriptor_length(desc.buffer.data(), head.length);
    if (text_length < 0) return text_length;
    desc.text.assign(reinterpret_cast<const char*>(desc.buffer.data()),
                     static_cast<std::size_t>(text_length));
    // The buffer holds the descriptor too, so values start behind its NUL, for "003I " at 6.
    // record_length also counts from the start of the buffer, which is what the end check of a get
    // relies on.
    desc.cursor = text_length + 1;
    desc.record_length = head.length;
  } else {
    // record_number still names the record before this one, so -1 means that record 0, the header
    // record, is about to be read.
    const std::size_t size = desc.record_number == -1
                                 ? fb_header_record_size
                                 : static_cast<std::size_t>(desc.record_length);
    if (!rec::read(desc, desc.buffer.data(), size)) return WF_READERR;
  }
  desc.record_number += 1;
  return 0;
}

int get_string(std::string& text) {
  text.clear();
  fb_desc* desc = current_open();
  if (desc == nullptr) return WF_NOTOPEN;
  Group group{};
  // First only the length byte is checked, so that it can be read, and then the string as a whole.
  // Both checks start from the file's own group, which is unchanged until the commit, so the
  // string counts as one S and not two.
  int code = check_get(*desc, 'S', 1, 1, group);
  std::int32_t length = 0;
  if (code == 0) {
    length = desc->buffer.data()[desc->cursor];
    code = check_get(*desc, 'S', 1, 1 + length, group);
  }
  if (code != 0) return fail(*desc, code);
  commit_group(*desc, group);
  text.assign(reinterpret_cast<const char*>(desc->buffer.data() + desc->cursor + 1),
              static_cast<std::size_t>(length));
  desc->cursor += 1 + length;
  return 0;
}

}  // namespace rec

// Numbers get the largest finite value of their type. The count of bytes written is returned so
// that a caller can step on: a W gives 2, a D gives 8. Other letters, S among them, write nothing
// and return 0.
int store_no_value(std::uint8_t* at, char letter, bool big_endian) {
  switch (letter) {
    case 'L': *at = 1; return 1;
    case 'C': *at = '*'; return 1;
    case 'W':
      rec::store<std::int16_t>(at, std::numeric_limits<std::int16_t>::max(), big_endian);
      return 2;
    case 'I':
      rec::store<std::int32_t>(at, std::numeric_limits<std::int32_t>::max(), big_endian);
      return 4;
    case 'R': rec::store<float>(at, std::numeric_limits<float>::max(), big_endian); return 4;
    case 'D': rec::store<double>(at, std::numeric_limits<double>::max(), big_endian); return 8;
    default: return 0;
  }
}

void fbputl(const std::int32_t& value) { put_logicals({&value, 1}); }
void fbputr(const float& value) { put_numbers<float>('R', {&value, 1}); }
void fbputd(const double& value) { put_numbers<double>('D', {&value, 1}); }
void fbputi(const std::int32_t& value) { put_numbers<std::int32_t>('I', {&value, 1}); }
void fbputw(const std::int16_t& value) { put_numbers<std::int16_t>('W', {&value, 1}); }
void fbputc(std::string_view text) {
  put_characters(text.empty() ? std::string_view(" ") : text.substr(0, 1));
}
void fbputal(std::span<const std::int32_t> values) { put_logicals(values); }
void fbputar(std::span<const float> values) { put_numbers('R', values); }
void fbputad(std::span<const double> values) { put_numbers('D', values); }
void fbputai(std::span<const std::int32_t> values) { put_numbers('I', values); }
void fbputaw(std::span<const std::int16_t> values) { put_numbers('W', values); }
void fbputac(std::string_view text) { put_characters(text); }

void fbputs(std::string_view text) {
  fb_desc* desc = current_open();
  if (desc == nullptr) return;
  if (text.size() > static_cast<std::size_t>(max_string)) {
    rec::fail(*desc, WF_OVERFLOW);
    return;
  }
  const std::string_view cut = string_to_put(text);
  // A string is one S value whatever its length: "ABC" takes 4 bytes, the length 3 and then the
  // characters. A string cut to nothing still takes its length byte.
  std::uint8_t* at = prepare_put('S', 1, 1 + static_cast<std::int32_t>(cut.size()));
  if (at == nullptr) return;
  at[0] = static_cast<std::uint8_t>(cut.size());
  std::memcpy(at + 1, cut.data(), cut.size());
}

void fbputal(const std::int32_t& n, const std::int32_t* values) {
  with_count(n, values, [](std::span<const std::int32_t> v) { fbputal(v); });
}
void fbputar(const std::int32_t& n, const float* values) {
  with_count(n, values, [](std::span<const float> v) { fbputar(v); });
}
void fbputad(const std::int32_t& n, const double* values) {
  with_count(n, values, [](std::span<const double> v) { fbputad(v); });
}
void fbputai(const std::int32_t& n, const std::int32_t* values) {
  with_count(n, values, [](std::span<const std::int32_t> v) { fbputai(v); });
}
void fbputaw(const std::int32_t& n, const std::int16_t* values) {
  with_count(n, values, [](std::span<const std::int16_t> v) { fbputaw(v); });
}

void fbgetl(std::int32_t& value) { get_logicals({&value, 1}); }
void fbgetr(float& value) { get_numbers<float>('R', {&value, 1}); }
void fbgetd(double& value) { get_numbers<double>('D', {&value, 1}); }
void fbgeti(std::int32_t& value) { get_numbers<std::int32_t>('I', {&value, 1}); }
void fbgetw(std::int16_t& value) { get_numbers<std::int16_t>('W', {&value, 1}); }

void fbgetc(std::span<char> text) {
  const std::uint8_t* at = prepare_get('C', 1, 1);
  if (at != nullptr && !text.empty()) text[0] = static_cast<char>(*at);
}

void fbgetal(std::span<std::int32_t> values) { get_logicals(values); }
void fbgetar(std::span<float> values) { get_numbers('R', values); }
void fbgetad(std::span<double> values) { get_numbers('D', values); }
void fbgetai(std::span<std::int32_t> values) { get_numbers('I', values); }
void fbgetaw(std::span<std::int16_t> values) { get_numbers('W', values); }
void fbgetac(std::span<char> text) { get_characters(text); }

void fbgets(std::span<char> text) {
  std::string value;
  if (rec::get_string(value) != 0) return;
  // Into four characters, a stored "AB" comes out with two blanks behind it and "ABCDEF" as
  // "ABCD". The long string is used up whole, and its code is stored after the part that fits has
  // been delivered.
  const std::size_t kept = std::min(text.size(), value.size());
  std::memcpy(text.data(), value.data(), kept);
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(kept), text.end(), ' ');
  if (kept < value.size()) rec::fail(*current_open(), WF_OVERFLOW);
}

void fbgetal(const std::int32_t& n, std::int32_t* values) {
  with_count(n, values, [](std::span<std::int32_t> v) { fbgetal(v); });
}
void fbgetar(const std::int32_t& n, float* values) {
  with_count(n, values, [](std::span<float> v) { fbgetar(v); });
}
void fbgetad(const std::int32_t& n, double* values) {
  with_count(n, values, [](std::span<double> v) { fbgetad(v); });
}
void fbgetai(const std::int32_t& n, std::int32_t* values) {
  with_count(n, values, [](std::span<std::int32_t> v) { fbgetai(v); });
}
void fbgetaw(const std::int32_t& n, std::int16_t* values) {
  with_count(n, values, [](std::span<std::int16_t> v) { fbgetaw(v); });
}

int fb_write_record(fb_desc& desc) {
  // Cleared before writing, so the next record call does not try a failed record again.
  desc.pending = false;
  return desc.sequential() ? write_sequential(desc) : write_direct(desc);
}

void fbwritenext(const int& number, int& error) {
  fb_desc* desc = record_call(number, error);
  if (desc == nullptr) return;
  if (desc->mode == FbMode::read) {
    rec::fail(*desc, WF_BADMODE);
    return;
  }
  // The pending record must go out first: its values are in the same buffer that the new record
  // takes over.
  if (write_pending(*desc) != 0) return;
  if (desc->sequential()) {
    // After a read the stream stands behind that record, which need not be the last. After an
    // append at_end is still set, and the header need not be followed again.
    if (!desc->at_end) {
      if (int code = rec::move_after_last(*desc); code != 0) {
        rec::fail(*desc, code);
        return;
      }
    }
    desc->text.clear();
  } else {
    // No seek is made: a record just written or read leaves the stream at the start of the next
    // one.
    desc->record_number += 1;
    std::memcpy(desc->buffer.data(), desc->default_record.data(),
                static_cast<std::size_t>(desc->record_length));
  }
  start_record(*desc);
  // last_error is not reset by success, so a failure kept from earlier puts shows up here although
  // this call worked.
  error = desc->last_error;
}

void fbwriterec(const int& number, const int& record, int& error) {
  fb_desc* desc = record_call(number, error);
  if (desc == nullptr) return;
  if (desc->mode == FbMode::read || desc->sequential()) {
    rec::fail(*desc, WF_BADMODE);
    return;
  }
  if (write_pending(*desc) != 0) return;
  const std::int64_t n = record;
  // The offset for n + 1 is the end of record n, which must also fit the 32-bit position and
  // last_offset once the record is written.
  if (n < 0 || rec::direct_offset(*desc, n + 1) > std::numeric_limits<std::int32_t>::max()) {
    rec::fail(*desc, WF_NOREC);
    return;
  }
  const auto size = static_cast<std::size_t>(desc->record_length);
  std::memcpy(desc->buffer.data(), desc->default_record.data(), size);
  if (n == 0) {
    if (size < fb_header_record_size) {
      std::memset(desc->buffer.data() + size, 0, fb_header_record_size - size);
    }
    if (!rec::seek(*desc, desc->header.header_length)) {
      rec::fail(*desc, WF_READERR);
      return;
    }
  } else {
    std::int32_t& count = desc->header.record_count;
    // With 3 records and n = 6 the stream goes to record 4; the loop below writes 4 and 5, which
    // leaves it at the start of record 6.
    const std::int64_t target = n > count + 1 ? count + 1 : n;
    if (desc->position != rec::direct_offset(*desc, target) &&
        !rec::seek(*desc, rec::direct_offset(*desc, target))) {
      rec::fail(*desc, WF_READERR);
      return;
    }
    // Records skipped beyond the end are written as default records.
    while (count < n - 1) {
      // The loop ends through write_direct, which raises the count only for the number one past
      // it. The buffer still holds the defaults at this point, as the caller's puts come later.
      desc->record_number = count + 1;
      if (write_direct(*desc) != 0) return;
    }
  }
  desc->record_number = record;
  start_record(*desc);
  error = desc->last_error;
}

void fbreadnext(const int& number, int& error) {
  fb_desc* desc = record_call(number, error);
  if (desc == nullptr) return;
  if (desc->record_number >= desc->header.record_count) {
    rec::fail(*desc, WF_NOREC);
    return;
  }
  if (write_pending(*desc) != 0) return;
  if (int code = rec::read_record(*desc); code != 0) {
    rec::fail(*desc, code);
    return;
  }
  error = desc->last_error;
}

void fbreadrec(const int& number, const int& record, int& error) {
  fb_desc* desc = record_call(number, error);
  if (desc == nullptr) return;
  if (desc->sequential()) {
    rec::fail(*desc, WF_BADMODE);
    return;
  }
  // This comes before the range check because the pending write may add the very record asked for:
  // with a count of 3 and record 4 pending, reading record 4 works.
  if (write_pending(*desc) != 0) return;
  if (record < 0 || record > desc->header.record_count) {
    rec::fail(*desc, WF_NOREC);
    return;
  }
  const std::int64_t offset =
      record == 0 ? desc->header.header_length : rec::direct_offset(*desc, record);
  if (desc->position != offset && !rec::seek(*desc, offset)) {
    rec::fail(*desc, WF_READERR);
    return;
  }
  // read_record adds 1 on success, and it needs -1 here to recognise record 0.
  desc->record_number = record - 1;
  if (int code = rec::read_record(*desc); code != 0) {
    rec::fail(*desc, code);
    return;
  }
  error = desc->last_error;
}

}  // namespace zmt::sys
