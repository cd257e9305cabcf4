#include "system/units.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/fixed_text.h"
#include "platform/fs.h"
#include "platform/recio.h"
#include "system/files.h"
#include "system/runmark.h"

namespace zmt::sys {
namespace rio = platform::rio;
namespace {

// The search writes into a field; it is sized for any path so that a name is
// never cut (the numeric layers kept 200 characters).
constexpr std::size_t found_name_length = 4096;

// The name as the file search finds it (variables and path variables
// expanded), trailing blanks cut; error receives the search's code.
std::string found_name(std::string_view name, int& error) {
  std::array<char, found_name_length> field{};
  wfind_file(name, field, error);
  std::string_view text(field.data(), field.size());
  return std::string(text.substr(0, platform::trimmed_length(text)));
}

// The first 64 characters of a name, trailing blanks cut, for messages.
std::string name_for_message(const std::string& name) {
  std::string cut = name.substr(0, 64);
  return cut.substr(0, platform::trimmed_length(cut));
}

// Ends a last line that lacks its line end, so that a record appended
// after it starts a line of its own; false when that cannot be written.
bool end_last_line(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return true;
  in.seekg(-1, std::ios::end);
  char last = '\n';
  in.get(last);
  if (last == '\n') return true;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.put('\n');
  out.close();
  return static_cast<bool>(out);
}

// Opens and positions a formatted file for opensq; returns its status.
int open_positioned(int unit, const std::string& found, int m) {
  if (found.empty()) return m == 1 ? opensq_missing : opensq_open_failed;
  if (m == 1) {
    // Only a file that is not there is missing; one that is there but is no
    // regular file that opens (a directory, a FIFO) is not opened at all.
    const platform::InputCheck check = platform::check_input(found);
    if (check.absent()) return opensq_missing;
    if (!check.readable()) return opensq_open_failed;
  }
  bool existed = rio::exists(found);
  if (m == 3 && existed && !end_last_line(found)) return opensq_append_failed;
  if (!rio::open_text(unit, found, rio::Status::unknown)) return opensq_open_failed;
  if (m == 2 && existed) {
    if (!rio::close(unit, true)) return opensq_delete_failed;
    if (!rio::open_text(unit, found, rio::Status::new_file)) return opensq_open_failed;
  }
  // Appending goes to the true end of the file, so that nothing written
  // before is ever cut, whatever the file holds.
  if (m == 3) return rio::seek_end(unit) ? opensq_ok : opensq_append_failed;
  return rio::rewind(unit) ? opensq_ok : opensq_rewind_failed;
}

// What a failed open of the file met, the whole name and why.
std::string open_failure_text(const std::string& found, int m, int status) {
  static constexpr const char* purposes[] = {"", "reading", "writing", "appending"};
  std::string reason = status == opensq_missing ? std::strerror(ENOENT) : rio::last_open_failure();
  if (m == 1 && status == opensq_open_failed) reason = platform::check_input(found).reason;
  if (status == opensq_delete_failed) reason = "the old file cannot be removed: " + reason;
  if (status == opensq_append_failed || status == opensq_rewind_failed)
    reason = "cannot be positioned";
  return "Cannot open " + (found.empty() ? std::string("a file without a name") : found) + " for " +
         purposes[m] + ": " + reason;
}

constexpr std::size_t line_buffer = 1024;  // a line of at most 1023 bytes is read at once

// The open byte streams of the line files, one per handle. A slot whose
// close failed stays taken without a stream: the failed close has released
// the stream all the same, so it is never used again.
struct LineFileTable {
  std::array<std::FILE*, line_file_slots> slots{};
  std::array<bool, line_file_slots> lost{};

  std::FILE* stream(int handle) const {
    if (handle < 0 || handle >= line_file_slots) return nullptr;
    return slots[static_cast<std::size_t>(handle)];
  }
  int free_slot() const {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i] && !lost[i]) return static_cast<int>(i);
    }
    return -1;
  }
};

LineFileTable& line_files() {
  static LineFileTable table;
  return table;
}

// A handle outside the table is a bad file number; a free slot is not open.
int handle_status(int handle) {
  if (handle < 0 || handle >= line_file_slots) return -11;
  return line_files().stream(handle) ? 0 : -12;
}

// The text stripped of trailing blanks, at least one character kept. Names
// are taken whole; written lines are cut to 1024 characters first.
std::string without_trailing_blanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string(" ") : std::string(text.substr(0, end + 1));
}

void put_field(std::span<char> field, std::string_view text) {
  for (std::size_t i = 0; i < field.size(); ++i) field[i] = i < text.size() ? text[i] : ' ';
}

}  // namespace

int freeunit() { return rio::free_unit(); }

void opensq(int unit, std::string_view name, int mode, int& status) {
  int search_error = 0;
  std::string found = found_name(name, search_error);
  int m = mode < 0 ? -mode : mode;
  if (m < 1 || m > 3) fatalerr1("opensq(" + name_for_message(found) + ")", "mode=%", m);
  status = open_positioned(unit, found, m);
  if (status == opensq_ok) return;
  if (mode < 0) fatal_text("opensq", open_failure_text(found, m, status));
  if (rio::is_open(unit)) rio::close(unit);
}

void openseq(int unit, std::string_view name, int mode, int& status) {
  opensq(unit, name, mode, status);
}

void openunf(int unit, std::string_view name, int mode, int& error) {
  std::string found = found_name(name, error);
  if (mode == 2) {
    int ignored = 0;
    wfbdel(name, ignored);
    if (!rio::open_binary(unit, found, rio::Status::new_file)) {
      rio::runtime_stop("open", unit, "cannot create " + found);
    }
    return;
  }
  // Only a file that is not there is not found; one that is there but
  // cannot be read (a directory, a FIFO, no permission) is not opened.
  if (error == 0 || error == files_not_found) {
    const platform::InputCheck check = platform::check_input(found);
    error = check.readable() ? 0 : check.absent() ? files_not_found : files_unreadable;
  }
  if (error != 0) return;
  if (!rio::open_binary(unit, found, rio::Status::old)) {
    rio::runtime_stop("open", unit, "cannot open " + found);
  }
  rio::rewind(unit);
}

int fexist(std::string_view name) {
  int error = 0;
  found_name(name, error);
  return error == 0 ? 1 : 0;
}

void fexist(std::string_view name, int& result) { result = fexist(name); }

platform::InputCheck inquire_input(std::string_view name) {
  int ignored = 0;
  return platform::check_input(found_name(name, ignored));
}

void c2open(int& handle, std::string_view name, int mode, int& status) {
  static constexpr const char* modes[] = {"r+b", "rb", "w+b", "a+b"};
  handle = -1;
  int m = mode < 0 ? -mode : mode;
  if (m > 3) {
    status = -13;
    return;
  }
  int slot = line_files().free_slot();
  if (slot < 0) {
    // All slots taken: no stream is opened, and the caller learns it.
    status = -32;
    return;
  }
  const std::string path = without_trailing_blanks(name);
  // A file to read must be a regular file that opens: a FIFO would block.
  platform::InputCheck check;
  std::FILE* stream =
      m <= 1 ? platform::open_input(path, modes[m], check) : std::fopen(path.c_str(), modes[m]);
  if (!stream) {
    status = m == 2 ? -22 : -12;
    return;
  }
  line_files().slots[static_cast<std::size_t>(slot)] = stream;
  handle = slot;
  status = 0;
}

void c2read(int handle, std::span<char> field, int& status) {
  status = handle_status(handle);
  if (status != 0) return;
  std::FILE* stream = line_files().stream(handle);
  std::string line;
  bool ended = false;
  while (line.size() < line_buffer - 1) {
    int c = std::fgetc(stream);
    if (c == EOF) break;
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!ended && line.empty()) {
    status = -23;
    return;
  }
  bool too_long = !ended && line.size() == line_buffer - 1;
  while (!line.empty() && line.back() == '\r') line.pop_back();
  put_field(field, line);
  status = ended ? 0 : too_long ? -42 : -25;
}

void c2write(int handle, std::string_view text, int& status) {
  status = handle_status(handle);
  if (status != 0) return;
  std::FILE* stream = line_files().stream(handle);
  std::string line = without_trailing_blanks(text.substr(0, line_buffer));
  bool written = std::fwrite(line.data(), 1, line.size(), stream) == line.size();
  written = std::fputc('\n', stream) != EOF && written;
  status = written ? 0 : -26;
}

void c2close(int handle, int& status) {
  status = handle_status(handle);
  if (status != 0) {
    status = -12;
    return;
  }
  LineFileTable& table = line_files();
  auto index = static_cast<std::size_t>(handle);
  bool closed = std::fclose(table.slots[index]) == 0;
  table.slots[index] = nullptr;
  table.lost[index] = !closed;
  status = closed ? 0 : -12;
}

void reset_line_files() {
  LineFileTable& table = line_files();
  for (auto& slot : table.slots) {
    if (slot) std::fclose(slot);
  }
  table = LineFileTable{};
}

void ostime(int& hour, int& minute, int& second) {
  platform::LocalTime now = platform::local_time();
  bool known = now.year != 0;
  hour = known ? now.hour : 99;
  minute = known ? now.minute : 99;
  second = known ? now.second : 99;
}

void osdate(int& day, int& month, int& year) {
  platform::LocalTime now = platform::local_time();
  bool known = now.year != 0;
  day = known ? now.day : 99;
  month = known ? now.month : 99;
  year = known ? now.year : 9999;
}

void systype(int& code) { code = 4; }

int processor_count() {
  static const int count = [] {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
  }();
  return count;
}

void wprocessor_count(int& count) { count = processor_count(); }

int fixed_query_960() { return 960; }
int system_query_one() { return 1; }
int processor_query() { return -1; }
void wprocessor_query(int& result) { result = processor_query(); }

}  // namespace zmt::sys
