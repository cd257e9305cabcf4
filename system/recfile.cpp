#include "system/recfile.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/console.h"
#include "platform/fs.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/fixtext.h"
#include "system/memory.h"
#include "system/recstream.h"
#include "system/recvalue.h"

namespace zmt::sys {

namespace {

constexpr std::size_t wide_name_field = 384;  // expansion field of wfbopend

void put_header_defaults(fb_header& header, bool sequential) {
  header = fb_header{};
  header.byte(152) = 1;
  header.byte(153) = 1;
  header.byte(154) = sequential ? 1 : 0;
  header.byte(155) = 1;
}

// Frees what an open has taken; the descriptor stays closed.
void discard(fb_desc& desc) {
  if (desc.stream != nullptr) std::fclose(desc.stream);
  desc.stream = nullptr;
  desc.buffer.release();
  desc.default_record.release();
  desc.open = false;
  desc.pending = false;
  desc.mode = FbMode::closed;
}

int fail_open(fb_desc& desc, int code) {
  discard(desc);
  rec::fail(desc, code);
  desc.error_variable = nullptr;  // a closed file reports nothing more
  return code;
}

// The common first steps of both opens: name, number, descriptor, mode.
// Returns the descriptor, or null with the error variable set.
fb_desc* begin_open(int& number, std::string_view name, int mode, int& error) {
  std::string_view cut = significant_text(name);
  if (cut.size() > static_cast<std::size_t>(fb_max_name)) {
    error = WF_BADMODE;
    return nullptr;
  }
  if (number == 0) number = fb_free_number();
  fb_desc* desc = fb_descriptor(number);
  if (desc == nullptr) {
    error = WF_BADFILE;
    return nullptr;
  }
  // An open file stays as it was, its own error variable with it.
  rec::make_current(number, *desc, desc->open ? desc->error_variable : &error);
  if (desc->open) {
    error = WF_ISOPEN;
    return nullptr;
  }
  desc->name = std::string(cut);
  if (mode < 1 || mode > 3) {
    fail_open(*desc, WF_BADMODE);
    return nullptr;
  }
  desc->mode = static_cast<FbMode>(mode);
  desc->position = 0;
  desc->state = FbState::positioned;
  desc->record_number = 0;
  desc->swapped = false;
  desc->pending = false;
  desc->records_cut = false;
  desc->at_end = false;
  desc->text.clear();
  desc->text_cursor = 0;
  desc->group_letter = 'X';
  desc->group_values = 0;
  desc->cursor = 0;
  desc->previous_length = 0;
  desc->record_length = 0;
  return desc;
}

void finish_open(fb_desc& desc) {
  desc.last_error = 0;
  desc.pending = false;
  desc.open = true;
}

// A file opened to be read or updated must be a regular file that opens: a
// directory or a FIFO in its place is not opened at all (a FIFO would block).
std::FILE* open_stream(const fb_desc& desc, const char* how) {
  if (how[0] == 'w') return std::fopen(desc.name.c_str(), how);
  platform::InputCheck check;
  return platform::open_input(desc.name, how, check);
}

// Header checks of a sequential file opened for reading or update.
int check_sequential_header(fb_desc& desc) {
  if (int code = rec::read_header(desc); code != 0) return code;
  const fb_header& h = desc.header;
  if (!h.sequential()) return WF_BADMODE;
  if (h.header_length != fb_header_size || h.record_count < 0) return WF_READERR;
  return 0;
}

// The header reaches the file only at the close, so a run that was killed
// leaves it counting fewer records than the file holds: the count and the
// offset of the last record then follow the records walked. A header that
// counts more records than the file holds is damage: false, the header as
// it stands.
bool match_records(fb_desc& desc, int& code) {
  rec::RecordWalk walk;
  code = rec::walk_records(desc, walk);
  if (code != 0 || desc.header.record_count > walk.count) return false;
  desc.header.record_count = walk.count;
  desc.header.last_offset = walk.last_offset;
  return true;
}

int open_sequential_read(fb_desc& desc) {
  if (int code = check_sequential_header(desc); code != 0) return code;
  desc.record_number = 0;
  if (!desc.buffer.replace(fb_header_record_size)) return WF_NOMEM;
  rec::RecordHead first;
  if (rec::read_record_head(desc, first) != 0) return WF_READERR;
  // Nothing is written here: a damaged count shows in the calls that use it.
  int code = 0;
  if (!match_records(desc, code) && code != 0) return code;
  return rec::seek(desc, desc.header.header_length) ? 0 : WF_READERR;
}

int open_sequential_create(fb_desc& desc) {
  put_header_defaults(desc.header, true);
  if (!rec::write_header(desc) || std::fflush(desc.stream) != 0) return WF_WRITEERR;
  desc.record_number = 0;
  desc.at_end = true;
  if (!desc.buffer.replace(fb_header_record_size)) return WF_NOMEM;
  return 0;
}

int open_sequential_update(fb_desc& desc) {
  if (int code = check_sequential_header(desc); code != 0) return code;
  // The next append would write over records the header does not count.
  int code = 0;
  if (!match_records(desc, code)) return code != 0 ? code : WF_READERR;
  const fb_header& h = desc.header;
  desc.record_number = h.record_count;
  if (!desc.buffer.replace(fb_header_record_size)) return WF_NOMEM;
  return rec::move_after_last(desc);
}

// Reads and compares the layout stored after a direct file's header.
int check_direct_header(fb_desc& desc, const std::string& layout) {
  if (int code = rec::read_header(desc); code != 0) return code;
  fb_header& h = desc.header;
  if (h.sequential()) return WF_BADMODE;
  if (h.record_count < 0 || h.header_length < fb_header_size) return WF_READERR;
  if (h.has_descriptors()) {
    std::array<std::uint8_t, fb_max_text + 1> stored{};
    if (!rec::read(desc, stored.data(), stored.size())) return WF_READERR;
    // A damaged file may hold no NUL: the comparison stays within the 64 bytes.
    std::size_t length = 0;
    while (length < stored.size() && stored[length] != 0) ++length;
    if (std::string_view(reinterpret_cast<const char*>(stored.data()), length) != layout) {
      return WF_BADTYPE;
    }
    if (h.header_length != fb_header_size + static_cast<std::int32_t>(layout.size()) + 1) {
      return WF_READERR;
    }
  }
  if (rec::direct_offset(desc, static_cast<std::int64_t>(h.record_count) + 1) >
      std::numeric_limits<std::int32_t>::max()) {
    return WF_READERR;
  }
  // A count beyond the records the file holds would drive every walk over
  // the records into reads that cannot succeed: it is cut to them.
  std::optional<std::int64_t> size = rec::stream_size(desc);
  if (!size) return WF_READERR;
  std::int64_t held = (*size - rec::direct_offset(desc, 1)) / desc.record_length;
  if (h.record_count > held) {
    h.record_count = static_cast<std::int32_t>(std::max<std::int64_t>(held, 0));
    desc.records_cut = true;
  }
  return 0;
}

int create_direct(fb_desc& desc, const std::string& layout) {
  fb_header& h = desc.header;
  put_header_defaults(h, false);
  h.header_length = fb_header_size + static_cast<std::int32_t>(layout.size()) + 1;
  h.last_offset = h.header_length + fb_header_record_size;
  std::array<std::uint8_t, fb_header_record_size> zeros{};
  if (!rec::write_header(desc) || !rec::write(desc, layout.c_str(), layout.size() + 1) ||
      !rec::write(desc, zeros.data(), zeros.size()) || std::fflush(desc.stream) != 0) {
    return WF_WRITEERR;
  }
  desc.record_number = 0;
  return 0;
}

int open_direct_stream(fb_desc& desc, const std::string& layout) {
  if (desc.mode == FbMode::read) {
    desc.stream = open_stream(desc, "rb");
    if (desc.stream == nullptr) return WF_OPENERR;
    if (int code = check_direct_header(desc, layout); code != 0) return code;
    desc.record_number = 0;
    return rec::seek(desc, rec::direct_offset(desc, 1)) ? 0 : WF_READERR;
  }
  if (desc.mode == FbMode::update) {
    desc.stream = open_stream(desc, "r+b");
    if (desc.stream != nullptr) {
      if (int code = check_direct_header(desc, layout); code != 0) return code;
      desc.record_number = desc.header.record_count;
      return rec::seek(desc, rec::direct_offset(desc, desc.record_number + 1)) ? 0 : WF_READERR;
    }
  } else {
    // Create: a new file replaces the old one even when the old one cannot be
    // removed, so that its records never survive a create.
    std::remove(desc.name.c_str());
  }
  desc.stream = open_stream(desc, "w+b");
  if (desc.stream == nullptr) return WF_OPENERR;
  return create_direct(desc, layout);
}

// The default record: the no-value marker of every field, in file order.
void build_default_record(fb_desc& desc) {
  std::int32_t group_cursor = 0;
  char letter = 'X';
  std::int32_t count = 0;
  std::uint8_t* at = desc.default_record.data();
  while (rec::next_group(desc.text, group_cursor, letter, count)) {
    for (std::int32_t i = 0; i < count; ++i) at += store_no_value(at, letter, desc.swapped);
  }
}

int open_direct(fb_desc& desc, const std::string& layout, int record_length) {
  desc.text = layout;
  desc.record_length = record_length;
  if (int code = open_direct_stream(desc, layout); code != 0) return code;
  std::size_t size = static_cast<std::size_t>(record_length);
  if (!desc.buffer.replace(std::max<std::size_t>(size, fb_header_record_size)) ||
      !desc.default_record.replace(size)) {
    return WF_NOMEM;
  }
  build_default_record(desc);
  std::memcpy(desc.buffer.data(), desc.default_record.data(), size);
  return 0;
}

void register_close_at_exit(RecordFileTable& table) {
  if (table.exit_handler_pending) return;
  table.exit_handler_pending = true;
  platform::register_exit_handler(platform::ExitStage::record_files, [] {
    record_file_table().exit_handler_pending = false;
    fbcloseall();
  });
}

fb_block* new_block(RecordFileTable& table, int base) {
  std::unique_ptr<fb_block> block(new (std::nothrow) fb_block);
  if (!block) return nullptr;
  if (!table.head) register_close_at_exit(table);
  block->base = base;
  block->next = std::move(table.head);
  table.head = std::move(block);
  return table.head.get();
}

fb_block* find_block(const RecordFileTable& table, int base) {
  for (fb_block* block = table.head.get(); block != nullptr; block = block->next.get()) {
    if (block->base == base) return block;
  }
  return nullptr;
}

// Rewrites the header (and a direct file's layout) of a file not opened for
// reading, after its data reached the file.
int rewrite_header(fb_desc& desc) {
  if (std::fflush(desc.stream) != 0) return WF_WRITEERR;
  desc.header.byte(152) = 1;
  desc.header.byte(153) = 1;
  if (!rec::write_header(desc)) return WF_WRITEERR;
  if (!desc.sequential() && desc.header.has_descriptors() &&
      !rec::write(desc, desc.text.data(), desc.text.size())) {
    return WF_WRITEERR;
  }
  return 0;
}

}  // namespace

RecordBuffer::~RecordBuffer() { release(); }

bool RecordBuffer::replace(std::size_t size) {
  auto* fresh = static_cast<std::uint8_t*>(Wmalloc(std::max<std::size_t>(size, 1)));
  if (fresh == nullptr) return false;
  std::memset(fresh, 0, std::max<std::size_t>(size, 1));
  release();
  data_ = fresh;
  capacity_ = size;
  return true;
}

bool RecordBuffer::grow(std::size_t extra) {
  std::size_t size = capacity_ + extra;
  auto* grown = static_cast<std::uint8_t*>(data_ ? Wrealloc(data_, size) : Wmalloc(size));
  if (grown == nullptr) return false;
  std::memset(grown + capacity_, 0, extra);
  data_ = grown;
  capacity_ = size;
  return true;
}

void RecordBuffer::release() {
  if (data_ != nullptr) Wfree(data_);
  data_ = nullptr;
  capacity_ = 0;
}

fb_desc::~fb_desc() {
  if (stream != nullptr) std::fclose(stream);
}

RecordFileTable& record_file_table() {
  // Never destroyed: the exit handler still needs it after static destruction began.
  static RecordFileTable* table = new RecordFileTable;
  return *table;
}

void reset_record_files() {
  RecordFileTable& table = record_file_table();
  table.head.reset();
  table.current = nullptr;
  table.current_number = 0;
}

int fb_type_size(char letter) {
  switch (letter) {
    case 'L':
    case 'C': return 1;
    case 'W': return 2;
    case 'I':
    case 'R': return 4;
    case 'D': return 8;
    default: return 0;
  }
}

fb_desc* fb_descriptor(int number) {
  if (number < 1) return nullptr;
  RecordFileTable& table = record_file_table();
  int base = (number - 1) / 16 * 16;
  fb_block* block = find_block(table, base);
  if (block == nullptr) block = new_block(table, base);
  if (block == nullptr) return nullptr;
  return &block->descs[static_cast<std::size_t>((number - 1) % 16)];
}

int fb_free_number() {
  RecordFileTable& table = record_file_table();
  if (!table.head && new_block(table, 0) == nullptr) return WF_NOMEM;
  for (fb_block* block = table.head.get(); block != nullptr; block = block->next.get()) {
    for (int i = 0; i < 16; ++i) {
      if (!block->descs[static_cast<std::size_t>(i)].open) return block->base + i + 1;
    }
  }
  int base = 16;
  while (find_block(table, base) != nullptr) base += 16;
  if (new_block(table, base) == nullptr) return WF_NOMEM;
  return base + 1;
}

void wfb_free_number(int& number, int& error) {
  int result = fb_free_number();
  number = result > 0 ? result : 0;
  error = result > 0 ? 0 : result;
}

void fbopens(int& number, std::string_view name, const int& mode, int& error) {
  fb_desc* desc = begin_open(number, name, mode, error);
  if (desc == nullptr) return;
  static constexpr const char* stream_modes[] = {"", "rb", "w+b", "r+b"};
  desc->stream = open_stream(*desc, stream_modes[mode]);
  if (desc->stream == nullptr) {
    fail_open(*desc, WF_OPENERR);
    return;
  }
  int code = mode == 1   ? open_sequential_read(*desc)
             : mode == 2 ? open_sequential_create(*desc)
                         : open_sequential_update(*desc);
  if (code != 0) {
    fail_open(*desc, code);
    return;
  }
  finish_open(*desc);
}

void fbopend(int& number, std::string_view name, const int& mode, std::string_view layout,
             int& error) {
  if (significant_text(name).size() > static_cast<std::size_t>(fb_max_name)) {
    error = WF_BADMODE;
    return;
  }
  std::string text;
  int record_length = 0;
  if (int parsed = fb_parse_layout(significant_text(layout), text, record_length); parsed != 0) {
    error = parsed;
    return;
  }
  fb_desc* desc = begin_open(number, name, mode, error);
  if (desc == nullptr) return;
  if (int code = open_direct(*desc, text, record_length); code != 0) {
    fail_open(*desc, code);
    return;
  }
  finish_open(*desc);
}

void wfbopend(int& number, std::string_view name, const int& mode, std::string_view layout,
              int& error) {
  std::string field(wide_name_field, ' ');
  wexpand_path(name, field, error);
  if (error != 0 && error != expand_undefined) return;
  std::string expanded(significant_text(field));
  if (expanded.find(',') != std::string::npos) {
    // A path variable gave a list of directories: the name is searched along it.
    std::string searched(wide_name_field, ' ');
    wfind_file(name, searched, error);
    expanded = std::string(significant_text(searched));
    if (error != 0) {
      if (error != expand_undefined || expanded.find(',') != std::string::npos) return;
      error = 0;
    }
  }
  fbopend(number, expanded, mode, layout, error);
}

int fbclose(int number) {
  fb_desc* desc = fb_descriptor(number);
  if (desc == nullptr) return WF_BADFILE;
  if (!desc->open) return WF_NOTOPEN;
  if (desc->pending) {
    if (int code = fb_write_record(*desc); code != 0) return code;
  }
  int result = 0;
  if (desc->mode != FbMode::read) result = rewrite_header(*desc);
  std::FILE* stream = desc->stream;
  desc->stream = nullptr;
  if (std::fclose(stream) != 0 && desc->mode != FbMode::read) result = WF_WRITEERR;
  discard(*desc);
  desc->error_variable = nullptr;
  return result;
}

void wfbclose(const int& number, int& error) { error = fbclose(number); }

bool fb_records_missing(const std::string& path) {
  fb_desc desc;
  platform::InputCheck check;
  desc.stream = platform::open_input(path, "rb", check);
  if (desc.stream == nullptr || check_sequential_header(desc) != 0) return false;
  int code = 0;
  return !match_records(desc, code) && code == 0;
}

void fbcloseall() {
  RecordFileTable& table = record_file_table();
  for (fb_block* block = table.head.get(); block != nullptr; block = block->next.get()) {
    for (int i = 0; i < 16; ++i) {
      fb_desc& desc = block->descs[static_cast<std::size_t>(i)];
      if (!desc.open) continue;
      desc.header.byte(156) = 1;
      fbclose(block->base + i + 1);
    }
  }
  table.current = nullptr;
  table.current_number = 0;
  table.head.reset();
}

void wfbcloseall() { fbcloseall(); }

void fbexit() { std::exit(1); }

int fb_parse_layout(std::string_view layout, std::string& text, int& record_length) {
  text.clear();
  record_length = 0;
  char open_letter = 'X';
  int open_count = 0;
  int closed_groups = 0;
  std::size_t at = 0;
  auto is_separator = [](char c) { return is_blank_code(c) || c == ','; };
  while (true) {
    while (at < layout.size() && is_separator(layout[at])) ++at;
    if (at == layout.size()) break;
    int digits = 0;
    int count = 0;
    while (at < layout.size() && layout[at] >= '0' && layout[at] <= '9') {
      if (++digits > 3) return WF_BADDESC;
      count = count * 10 + (layout[at++] - '0');
    }
    if (digits == 0) count = 1;
    if (at == layout.size() ||
        std::string_view("LCWIRD").find(layout[at]) == std::string_view::npos) {
      return WF_BADDESC;
    }
    char letter = layout[at++];
    if (letter == open_letter) {
      open_count += count;
    } else {
      if (open_count != 0) {
        if (closed_groups == fb_max_groups - 1 && count != 0) return WF_BADDESC;
        rec::append_group(text, open_letter, open_count);
        ++closed_groups;
      }
      open_letter = letter;
      open_count = count;
    }
    // A group holds three digits and a record 16-bit lengths.
    record_length += count * fb_type_size(letter);
    if (open_count > fb_max_group_count || record_length > fb_max_record) return WF_BADDESC;
  }
  if (open_count != 0) rec::append_group(text, open_letter, open_count);
  // A layout of no item would give records of no byte.
  return text.empty() ? WF_BADDESC : 0;
}

}  // namespace zmt::sys
