// Units: opening, closing, inquiry and positioning, and the record lines of
// text units and the console.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/fs.h"
#include "platform/recio_detail.h"

namespace zmt::platform::rio {
namespace detail {

// Keeps a process-wide table from unit numbers to open streams, and moves text lines to and from
// those streams and the console. Opening first closes the former unit of the same number, then
// enters a new Unit in the table, where later calls look it up. Line reads and writes on units
// pass through begin_read and begin_write, which use last_was_write to switch the direction of the
// stream. The first successful open registers an exit handler that closes the units still open.
LayerState& state() {
  static LayerState* layer = new LayerState;  // alive while exit handlers run
  return *layer;
}

std::string describe_unit(int unit) {
  if (unit == console) return "console";
  if (unit == internal_file) return "internal file";
  std::string text = "unit " + std::to_string(unit);
  auto found = state().units.find(unit);
  if (found != state().units.end()) text += " '" + found->second.path + "'";
  return text;
}

// The reference points into the map and holds until that unit is closed; opening other units does
// not disturb it.
Unit& unit_of_kind(int unit, Kind kind, std::string_view operation) {
  auto found = state().units.find(unit);
  if (found == state().units.end()) runtime_stop(operation, unit, "unit is not open");
  if (found->second.kind != kind)
    runtime_stop(operation, unit, "unit is open for another kind of record");
  return found->second;
}

namespace {

// A text unit stands after its last record without a line end only when that
// record was the file's last line; the line end is put first, so that the
// next record does not join it. False when that fails.
bool ends_record(std::FILE* file, long position) {
  if (position == 0) return true;
  // Looks back at the last byte: after "a\nb" it is 'b', so a line end is added, while after "a\n"
  // nothing is. The second seek restores the position and is also what C requires between reading
  // and writing the same stream.
  if (std::fseek(file, position - 1, SEEK_SET) != 0) return false;
  int last = std::fgetc(file);
  if (std::fseek(file, position, SEEK_SET) != 0) return false;
  return last == '\n' || std::fputc('\n', file) != EOF;
}

}  // namespace

bool begin_write(Unit& unit) {
  if (unit.read_only) return false;
  // A sequential write makes the record written the last one of the file
  // (a device has no end to move).
  if (!unit.last_was_write && unit.regular_file) {
    long position = std::ftell(unit.file);
    // Seeking to the current position looks idle, but C requires a positioning call when a stream
    // turns from reading to writing.
    if (position < 0 || std::fseek(unit.file, position, SEEK_SET) != 0) return false;
    // Cuts off all that follows: reading one line of three and then writing leaves two lines.
    // Direct units are spared, since their later records must survive. Further writes in a row
    // skip this block.
    if (unit.kind != Kind::direct && ::ftruncate(::fileno(unit.file), position) != 0) return false;
    if (unit.kind == Kind::text && !ends_record(unit.file, position)) return false;
  }
  unit.last_was_write = true;
  return true;
}

// C requires a flush or a seek between output and input. The position stays the same, but clearing
// the flag means that the next write to a sequential file truncates again.
void begin_read(Unit& unit) {
  if (!unit.last_was_write) return;
  std::fflush(unit.file);
  std::fseek(unit.file, 0, SEEK_CUR);
  unit.last_was_write = false;
}

namespace {

// Reads up to the line end; End when nothing is left, Error when the stream fails.
Io read_stream_line(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // A last line without a line end still counts as a record: "a\nb" gives "a", "b" and then
  // Io::end. The stream error is tested first, so that a line cut short by a failure is not taken
  // for a whole one.
  if (c == EOF) {
    if (std::ferror(file)) return Io::error;
    if (line.empty()) return Io::end;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Io::ok;
}

bool write_stream_line(std::FILE* file, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
         std::fputc('\n', file) != EOF;
}

}  // namespace

Io read_line(int unit, std::string& line, std::string_view operation) {
  if (unit == console) return read_stream_line(stdin, line);
  Unit& open = unit_of_kind(unit, Kind::text, operation);
  begin_read(open);
  return read_stream_line(open.file, line);
}

Io write_line(int unit, std::string_view text, std::string_view operation) {
  if (unit == console) {
    // The console is flushed after each line, even after a failed write. Text units stay buffered,
    // so a failure there may only show when the unit is closed.
    bool written = write_stream_line(stdout, text);
    return std::fflush(stdout) == 0 && written ? Io::ok : Io::error;
  }
  Unit& open = unit_of_kind(unit, Kind::text, operation);
  if (!begin_write(open)) return Io::error;
  return write_stream_line(open.file, text) ? Io::ok : Io::error;
}

}  // namespace detail

namespace {

using detail::Kind;
using detail::Unit;

// Each step runs even if an earlier one failed, so the stream is closed in any case. The end mark
// needs the open stream and comes first; removal comes last; ferror brings up failures of earlier
// writes.
bool close_unit(Unit& unit, bool delete_file) {
  bool ok = unit.kind == Kind::binary ? detail::write_end_mark(unit) : true;
  if (std::ferror(unit.file)) ok = false;
  if (std::fclose(unit.file) != 0) ok = false;
  if (delete_file && !remove_file(unit.path)) ok = false;
  return ok;
}

bool close_reporting(int unit) {
  // The name is taken before closing, because the path goes away with the table entry.
  std::string name = detail::describe_unit(unit);
  if (close(unit)) return true;
  std::fprintf(stderr, "*** I/O error: close %s: the file could not be written or removed\n",
               name.c_str());
  return false;
}

std::FILE* open_stream(const std::string& path, Status status, bool& read_only, bool& created) {
  read_only = false;
  created = false;
  std::string& failure = detail::state().last_open_failure;
  // On Linux fopen can open a directory for reading and fail only at the first read, so it is
  // refused here.
  if (is_directory(path)) {
    failure = "is a directory";
    return nullptr;
  }
  bool present = path_exists(path);
  if (status == Status::new_file || (status == Status::unknown && !present)) {
    if (present) {
      failure = std::strerror(EEXIST);
      return nullptr;
    }
    created = true;
    // The x makes fopen fail if the file has appeared since the check above, instead of emptying
    // it.
    std::FILE* file = std::fopen(path.c_str(), "w+bx");
    if (file == nullptr) failure = std::strerror(errno);
    return file;
  }
  if (!present) {
    failure = std::strerror(ENOENT);
    return nullptr;
  }
  // Update mode is tried first so that the unit can be written. When only reading works,
  // begin_write will refuse the unit.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file != nullptr) return file;
  read_only = true;  // an input the run may read but not change
  file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) failure = std::strerror(errno);
  return file;
}

bool open_unit(int unit, const std::string& path, Status status, Kind kind, int record_length) {
  if (unit < 0) return false;
  // Closing first gets buffered data out before the same path may be opened again. A failure is
  // reported but does not stop the open; if the open itself fails, the number is left without a
  // unit.
  close_reporting(unit);
  Unit opened;
  bool created = false;
  opened.file = open_stream(path, status, opened.read_only, created);
  if (opened.file == nullptr) return false;
  opened.kind = kind;
  opened.path = path;
  opened.regular_file = is_regular_file(path);
  opened.end_mark_due = kind == Kind::binary && created;
  opened.record_length = record_length;
  if (kind == Kind::direct) {
    auto size = file_size(path).value_or(0);
    // Whole records already in the file count as written: 250 bytes with length 100 give two, and
    // the rest is not counted. open_direct has made sure that the length is not zero.
    opened.written.assign(static_cast<std::size_t>(size / record_length), true);
  }
  detail::LayerState& layer = detail::state();
  if (!layer.exit_handler_registered) {
    register_exit_handler(ExitStage::units, [] { close_all(); });
    layer.exit_handler_registered = true;
  }
  layer.units[unit] = std::move(opened);
  return true;
}

}  // namespace

bool open_text(int unit, const std::string& path, Status status) {
  return open_unit(unit, path, status, Kind::text, 0);
}

bool open_binary(int unit, const std::string& path, Status status) {
  return open_unit(unit, path, status, Kind::binary, 0);
}

bool open_direct(int unit, const std::string& path, int record_length, Status status) {
  return record_length > 0 && open_unit(unit, path, status, Kind::direct, record_length);
}

// A unit that is not open counts as closed. The entry goes even when closing failed, since its
// stream is no longer usable.
bool close(int unit, bool delete_file) {
  auto& units = detail::state().units;
  auto found = units.find(unit);
  if (found == units.end()) return true;
  bool ok = close_unit(found->second, delete_file);
  units.erase(found);
  return ok;
}

bool close_all() {
  bool ok = true;
  auto& units = detail::state().units;
  // Each close erases its entry, so the loop takes the first one anew instead of holding an
  // iterator, and it goes on after a failure.
  while (!units.empty()) {
    if (!close_reporting(units.begin()->first)) ok = false;
  }
  return ok;
}

bool is_open(int unit) { return detail::state().units.count(unit) != 0; }

std::optional<std::string> opened(int unit) {
  auto found = detail::state().units.find(unit);
  if (found == detail::state().units.end()) return std::nullopt;
  return found->second.path;
}

// The number is not reserved: two calls without an open between them give the same one.
int free_unit() {
  int unit = 3;
  while (is_open(unit)) ++unit;
  return unit;
}

bool exists(const std::string& path) { return path_exists(path); }

const std::string& last_open_failure() { return detail::state().last_open_failure; }

bool rewind(int unit) {
  auto found = detail::state().units.find(unit);
  if (found == detail::state().units.end()) return false;
  Unit& open = found->second;
  // Rewinding a binary unit that was written ends the file where it stands.
  bool ok = open.kind == Kind::binary ? detail::write_end_mark(open) : true;
  // The end mark belongs at the old position, so it is written before this and the seek. For text
  // and binary files, a write right after rewinding empties the file first.
  detail::begin_read(open);
  return std::fseek(open.file, 0, SEEK_SET) == 0 && ok;
}

// A write after this appends: there is nothing to cut off, and begin_write supplies a missing last
// line end.
bool seek_end(int unit) {
  auto found = detail::state().units.find(unit);
  if (found == detail::state().units.end() || found->second.kind != Kind::text) return false;
  detail::begin_read(found->second);
  return std::fseek(found->second.file, 0, SEEK_END) == 0;
}

void reset() {
  // The exit handler stays registered and its flag stays set, so units opened after a reset are
  // still closed at exit.
  close_all();
  detail::clear_format_cache();
  detail::state().arguments.clear();
}

}  // namespace zmt::platform::rio
