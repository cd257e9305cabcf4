// Record I/O of the numeric layers: files by unit number, formatted records
// under run-time format texts, free-format records, sequential binary records,
// direct-access records, internal files, and the console, stop and pause.
//
// Every read returns Io::ok, Io::end or Io::error and every write Io::ok or
// Io::error; the caller decides what an end or an error means. A misuse of the
// layer itself (a unit that is not open or of the wrong kind, a malformed
// format text, an item that does not match its edit) is a runtime stop: one
// line on standard error naming the operation, the unit and the file, the
// units closed, exit status 1.
//
// Units are sequential: a write makes its record the last one of the file
// (what followed is cut), a read after a write finds the end; a record
// written after a last line without line end starts a line of its own. A file
// that may only be read opens for reading alone; writes to it give Io::error.
//
// Formatted records. A format text is "(" edit, edit, ... ")", case-insensitive,
// blanks ignored outside literals, parsed once and kept by its text. Edits:
//   Iw     integer in w characters      rIw  r times the same edit
//   Fw.d   real in w characters, d decimals
//   A, Aw  text (A: the width of the item)
//   'lit'  literal text on output ('' stands for one apostrophe; " is plain)
//   BN     blanks in numeric input fields are ignored (always the case here)
// One call is one record. Output stops at the first data edit with no item left;
// an item left over is a runtime stop. A value that does not fit its field
// gives w asterisks. Input: a record shorter than the edits reads as blanks,
// an all-blank numeric field is 0, Fw.d without a point scales by 10^-d.
//
// Free-format (list-directed) records, the one layout of this layer:
//   Output: each record starts with one blank; a blank separates two items
//   unless both are texts (texts are joined as given); integers in plain
//   decimal; reals in the shortest form that reads back to the same value of
//   their precision, always with a point ("12.5", "2.0", "-0.001"), in exponent
//   form ("1.5E+07", "2.5E-04") outside 1e-3 <= |x| < 1e7, zero as "0.0".
//   One record is one line.
//   Input: items are separated by blanks, tabs, one comma or line ends; a read
//   takes as many records as it needs, empty ones skipped, and then skips the
//   rest of the last record it touched. Integers are sign and digits; reals as
//   the F input edit; a text item takes one token. The end of the file before
//   every item is read gives Io::end (items already read are kept); a token
//   that is not a value of its item (also null values "a,,b", "r*c", "/" and
//   quoted texts) gives Io::error. An internal file is one record.
//
// Sequential binary records: the file starts with the byte 0x4B; a record is
// segments [L][L bytes][L], L = 1..128 for the last segment, L = 129 for 128
// bytes and a continuation; a file this layer created or wrote ends with 0x82,
// written when the unit is closed or rewound (also at exit for units left
// open); a file only read is left as it is. Values
// are serialised little-endian field by field. A reader gets Io::end at 0x82 or
// the physical end, Io::error on damaged framing or a record shorter than the
// list (a longer record is read for its first bytes).
//
// Direct-access records: record n (from 1) of recl bytes at offset (n-1)*recl;
// reading a record that was never written gives Io::error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fixed_text.h"

namespace zmt::platform::rio {

enum class Io { ok, end, error };

// Open status: unknown opens the file or creates it; new_file creates a file
// that must not exist yet; old opens a file that must exist.
enum class Status { unknown, new_file, old };

// The console pseudo-unit: writes go to standard output (the same C stream as
// printf, flushed per record), reads come from standard input. No file unit
// number can be the console.
inline constexpr int console = -1;
// The unit named in runtime stops of internal files.
inline constexpr int internal_file = -2;

// Items of formatted and free-format records.
using Out = std::variant<std::int32_t, float, double, std::string_view>;
using In = std::variant<std::int32_t*, float*, double*, FixedText*>;
// Fields of binary and direct-access records.
using Word = std::variant<std::int32_t, std::int16_t, float, double>;
using WordRef = std::variant<std::int32_t*, std::int16_t*, float*, double*>;

// --- Units -------------------------------------------------------------------
// Opening a unit that is open closes it first. Units are numbers >= 0.
// All return false when the file cannot be opened as asked.
bool open_text(int unit, const std::string& path, Status status = Status::unknown);
bool open_binary(int unit, const std::string& path, Status status = Status::unknown);
bool open_direct(int unit, const std::string& path, int record_length,
                 Status status = Status::unknown);
// Closes the unit (writing a binary end mark when due), deleting the file
// when asked. False when buffered data cannot be written or the file not
// deleted. Closing a unit that is not open is no error.
bool close(int unit, bool delete_file = false);
// Closes every unit (as at exit and at a stop); a unit that fails is named on
// standard error and the result is false.
bool close_all();

bool is_open(int unit);
// Name of the file open on the unit, as it was given to the open.
std::optional<std::string> opened(int unit);
// First unit from 3 upwards that is not open.
int free_unit();
// Whether a file of exactly this name exists (no search, exact case).
bool exists(const std::string& path);
// Why the last open of a unit that failed did ("Permission denied", "is a
// directory").
const std::string& last_open_failure();

// To the first record; false when the unit is not open.
bool rewind(int unit);
// To the end of a text unit, so that the next write appends a record.
bool seek_end(int unit);

// --- Formatted records ---------------------------------------------------------
Io write_fmt(int unit, std::string_view format, std::span<const Out> items);
Io read_fmt(int unit, std::string_view format, std::span<const In> items);
// Internal files: the text is the one record. A write blank-fills the rest;
// output longer than the text keeps its first characters and gives Io::error.
// A read pads the text with blanks like a short record.
Io write_fmt(FixedText& record, std::string_view format, std::span<const Out> items);
Io read_fmt(const FixedText& record, std::string_view format, std::span<const In> items);

Io write_fmt(int unit, std::string_view format, std::initializer_list<Out> items);
Io read_fmt(int unit, std::string_view format, std::initializer_list<In> items);
Io write_fmt(FixedText& record, std::string_view format, std::initializer_list<Out> items);
Io read_fmt(const FixedText& record, std::string_view format, std::initializer_list<In> items);

// --- Free-format records -------------------------------------------------------
Io write_free(int unit, std::span<const Out> items);
Io read_free(int unit, std::span<const In> items);
Io write_free(FixedText& record, std::span<const Out> items);
Io read_free(const FixedText& record, std::span<const In> items);

Io write_free(int unit, std::initializer_list<Out> items);
Io read_free(int unit, std::initializer_list<In> items);
Io write_free(FixedText& record, std::initializer_list<Out> items);
Io read_free(const FixedText& record, std::initializer_list<In> items);

// The text of one free-format output record (without the line end).
std::string free_record(std::span<const Out> items);

// --- Sequential binary records -------------------------------------------------
Io write_record(int unit, std::span<const std::byte> data);
// Reads the next record into data. Without got, a record shorter than data is
// Io::error; with got, it is accepted and got receives the bytes stored.
Io read_record(int unit, std::span<std::byte> data, std::size_t* got = nullptr);
Io write_record(int unit, std::initializer_list<Word> fields);
Io read_record(int unit, std::initializer_list<WordRef> fields);

// --- Direct-access records -----------------------------------------------------
// A record shorter than recl is completed with zero bytes; longer is an error.
Io write_direct(int unit, int record, std::span<const std::byte> data);
Io read_direct(int unit, int record, std::span<std::byte> data);
Io write_direct(int unit, int record, std::initializer_list<Word> fields);
Io read_direct(int unit, int record, std::initializer_list<WordRef> fields);

// --- Number formatting shared with C-format writers ----------------------------
// value with d decimals right-justified in w characters (snprintf "%w.df"),
// the leading 0 dropped when only that makes it fit, else w asterisks.
std::string fixed_field(double value, int width, int decimals);
// value right-justified in w characters, else w asterisks.
std::string integer_field(std::int64_t value, int width);
// printf-style formatting into a string: C formats such as "%10.3f%6d\n".
std::string c_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- Console, stop, pause, arguments -------------------------------------------
// Records the command line; called once from main.
void init_arguments(int argc, const char* const* argv);
// Number of arguments after the program name.
int arg_count();
// Argument n (1 = the first after the program name, 0 the program) into the
// field, blank-padded or cut; the field is left unchanged when there is none.
void arg_text(int n, FixedText& field);

// The exit status of a stop: every stop ends a run that did not reach its end.
inline constexpr int stop_status = 1;
// Closes the units, prints "Stop - Program terminated." and exits with
// stop_status.
[[noreturn]] void stop();
// Prints the pause text; only when standard input is a terminal it reads one
// line and runs a non-blank one as a shell command. End of input continues.
void pause();
// The layer's own failure: one line on standard error naming the operation,
// the unit and its file, the units closed, exit status 1.
[[noreturn]] void runtime_stop(std::string_view operation, int unit, std::string_view reason);

// Forgets every unit (closed as at exit), the cached formats and the
// arguments; for tests.
void reset();

}  // namespace zmt::platform::rio
