// Record files: the system's binary files of typed records. A sequential
// record file holds variable-length records, each with its own record
// descriptor; a direct record file holds records of one declared layout, read
// and written by number. Both begin with a 160-byte header whose first four
// bytes are "ZMTF" (reversed in a file written in the other byte order).
//
// Open files live in a table of blocks of 16 descriptors addressed by file
// number (from 1). The file named by the last open, read, write or
// whole-record call is the current record file, on whose record buffer the
// put and get calls (recvalue.h) act.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zmt::sys {

// Result codes of the record-file calls.
constexpr int WF_BADFILE = -11;
constexpr int WF_NOTOPEN = -12;
constexpr int WF_BADMODE = -13;
constexpr int WF_ISOPEN = -14;
constexpr int WF_OPENERR = -21;
constexpr int WF_NOREC = -23;
constexpr int WF_READERR = -25;
constexpr int WF_WRITEERR = -26;
constexpr int WF_BADMAGIC = -27;
constexpr int WF_BADDESC = -31;
constexpr int WF_OVERFLOW = -32;
constexpr int WF_BADTYPE = -33;
constexpr int WF_ENDREC = -34;
constexpr int WF_NOMEM = -41;
constexpr int WF_TOOLONG = -42;  // a text longer than a zone entry holds

constexpr int fb_header_size = 160;
constexpr int fb_header_record_size = 128;  // record 0 of a direct file
constexpr int fb_max_text = 63;             // descriptor or layout text
constexpr int fb_max_groups = 12;
constexpr int fb_max_group_count = 999;
constexpr int fb_max_record = 32767;  // record lengths are 16-bit fields
constexpr int fb_max_name = 127;

enum class FbMode : std::uint8_t { closed = 0, read = 1, create = 2, update = 3 };

// The 160-byte file header, its five integers in this machine's order.
struct fb_header {
  std::int32_t minus_one = -1;
  // Sequential: offset of the last record; direct: end of the data.
  std::int32_t last_offset = fb_header_size;
  std::int32_t header_length = fb_header_size;
  std::int32_t record_count = 0;
  std::int32_t zero = 0;
  std::array<std::uint8_t, 136> tail{};  // bytes 24..159, never reversed

  std::uint8_t& byte(int offset) { return tail[static_cast<std::size_t>(offset - 24)]; }
  std::uint8_t byte(int offset) const { return tail[static_cast<std::size_t>(offset - 24)]; }
  bool sequential() const { return byte(154) == 1; }
  bool has_descriptors() const { return byte(155) == 1; }
};

// A record buffer from the library's temporary memory.
class RecordBuffer {
 public:
  RecordBuffer() = default;
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // A zeroed buffer of size bytes in place of the old one; false when refused.
  bool replace(std::size_t size);
  // Grows by extra bytes, keeping the content; false when refused.
  bool grow(std::size_t extra);
  void release();
  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// What the stream did last: a switch between reading and writing seeks first.
enum class FbState { read, written, positioned };

// One descriptor of the table of open files.
struct fb_desc {
  FbMode mode = FbMode::closed;
  std::int32_t last_error = 0;
  // Registered by the last call naming the file; later put and get failures
  // are stored there too, so the variable must outlive that use (cleared at
  // the close).
  int* error_variable = nullptr;
  std::FILE* stream = nullptr;
  std::string name;
  fb_header header;
  std::int32_t position = 0;       // equals the stream's offset
  std::int32_t record_number = 0;  // -1 while reading the header record
  FbState state = FbState::positioned;
  std::int32_t previous_length = 0;  // L of the last record, for the next one
  bool at_end = false;               // sequential: positioned after the last record
  RecordBuffer buffer;
  std::int32_t cursor = 0;  // value cursor into the buffer
  RecordBuffer default_record;
  std::string text;  // descriptor (sequential) or layout (direct) text
  std::int32_t text_cursor = 0;
  char group_letter = 'X';         // 'X' when no group is current
  std::int32_t group_values = 0;   // puts: values in the group; gets: left
  std::int32_t record_length = 0;  // direct: RL; sequential: L of the last read
  bool open = false;
  bool swapped = false;
  bool pending = false;
  // Direct: the header counted more records than the file holds (it was cut
  // short); the count was cut to them.
  bool records_cut = false;

  fb_desc() = default;
  ~fb_desc();
  fb_desc(const fb_desc&) = delete;
  fb_desc& operator=(const fb_desc&) = delete;

  bool sequential() const { return header.sequential(); }
  bool header_record() const { return !sequential() && record_number <= 0; }
};

struct fb_block {
  std::array<fb_desc, 16> descs;
  int base = 0;  // a multiple of 16
  std::unique_ptr<fb_block> next;
};

// The process-wide table of record files and the current record file.
struct RecordFileTable {
  std::unique_ptr<fb_block> head;  // the most recently created block first
  int current_number = 0;
  fb_desc* current = nullptr;
  bool exit_handler_pending = false;
};
RecordFileTable& record_file_table();
// Drops every descriptor, closing streams without writing (tests).
void reset_record_files();

// The descriptor of a file number, its block created when missing; null for
// numbers below 1 or when the block cannot be allocated.
fb_desc* fb_descriptor(int number);
// A number whose descriptor is not open, or -41.
int fb_free_number();
void wfb_free_number(int& number, int& error);

// Opens a sequential record file (mode 1 read, 2 create, 3 update). Number 0
// takes a free number. The error variable is left alone on success.
void fbopens(int& number, std::string_view name, const int& mode, int& error);
// Opens a direct record file with a record layout ("2I,7R") and builds its
// default record.
void fbopend(int& number, std::string_view name, const int& mode, std::string_view layout,
             int& error);
// fbopend of an expandable name, searched along a directory list when the
// expansion holds a comma.
void wfbopend(int& number, std::string_view name, const int& mode, std::string_view layout,
              int& error);

// Writes a pending record, rewrites the header unless opened for reading,
// closes; 0 or a code.
int fbclose(int number);
void wfbclose(const int& number, int& error);
// True when the header of the sequential record file counts more records
// than the file holds: records were lost to damage.
bool fb_records_missing(const std::string& path);
// Closes every open file, marking each header as closed at exit; empties the
// table. Runs at exit once a record file has been used.
void fbcloseall();
void wfbcloseall();
[[noreturn]] void fbexit();

// Parses a record layout into its group text ("%03d%c " per group) and its
// record length; 0 or -31.
int fb_parse_layout(std::string_view layout, std::string& text, int& record_length);
// Bytes of one value of a type letter ("LCIWRD"); 0 for others.
int fb_type_size(char letter);

}  // namespace zmt::sys
