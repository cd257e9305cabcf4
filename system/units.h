// File units of the numeric layers (formatted and unformatted sequential
// files opened by unit number, on names found and expanded first), the table
// of line files read and written one text line at a time, and the date, time
// and system queries.
#pragma once

#include <span>
#include <string_view>

#include "platform/fs.h"

namespace zmt::sys {

// The first unit from 3 up that is not open; -1 when the inquiry fails.
int freeunit();

// Status codes of opensq.
constexpr int opensq_ok = 0;
constexpr int opensq_open_failed = 1;    // blank name (modes 2 and 3) or the open failed
constexpr int opensq_delete_failed = 2;  // the old file of a new-file open stayed
constexpr int opensq_missing = 3;        // the file to read does not exist
constexpr int opensq_append_failed = 4;  // positioning at the end failed
constexpr int opensq_rewind_failed = 5;

// Opens a formatted sequential file on the unit: |mode| 1 reads an existing
// file (status 3 only when there is none; one that is there but is no
// regular file that opens, a directory or a FIFO, gives status 1 and is not
// opened), 2 creates it anew, 3 appends to it (what is there is never cut).
// The unit is closed again on failure. With a negative mode a failure stops
// the run with an internal fatal error; a mode other than 1 to 3 always does.
void opensq(int unit, std::string_view name, int mode, int& status);
void openseq(int unit, std::string_view name, int mode, int& status);

// Opens an unformatted sequential (binary record) file on the unit: mode 2
// deletes the file and opens it new; any other mode opens the existing file
// and rewinds it, only when the search found it and it can be read. Error is
// the search's code: 0 found, -21 not found, files_unreadable for a file that
// is there but is no regular file that opens (a directory, a FIFO, no
// permission). A failing open stops the run with the record I/O layer's
// message.
void openunf(int unit, std::string_view name, int mode, int& error);

// What opening the file that the name finds (expanded, searched) for
// reading would meet.
platform::InputCheck inquire_input(std::string_view name);

// 1 when the file search finds the file, else 0; also by reference.
int fexist(std::string_view name);
void fexist(std::string_view name, int& result);

// Line files: handles 0 to 99. Modes (absolute value) 0 read and write an
// existing file, 1 read, 2 create or truncate, 3 append.
inline constexpr int line_file_slots = 100;
// Status 0 and the handle; -13 bad mode; -22 (mode 2) or -12 when the file
// cannot be opened; -32 with handle -1 when all slots are in use.
void c2open(int& handle, std::string_view name, int mode, int& status);
// One line into the field, cut or blank-filled: 0, -42 for a line longer
// than 1023 bytes (the rest stays for the next read), -25 for a last line
// without line end, -23 at the end of the file; -11 or -12 for a handle that
// is not open.
void c2read(int handle, std::span<char> field, int& status);
// The text without trailing blanks (at least one character) and a line end;
// -26 when a write is short.
void c2write(int handle, std::string_view text, int& status);
// -12 when the close fails (the slot stays taken) or the handle is not open.
void c2close(int handle, int& status);
// Closes every line file and empties the table (tests).
void reset_line_files();

// Local time of day and date; 99s (and year 9999) when the clock cannot be read.
void ostime(int& hour, int& minute, int& second);
void osdate(int& day, int& month, int& year);
// The system type: always 4.
void systype(int& code);
// Number of processors, asked once and kept.
int processor_count();
void wprocessor_count(int& count);
// Constant queries kept for the numeric layers: 960, 1, and -1.
int fixed_query_960();
int system_query_one();
int processor_query();
void wprocessor_query(int& result);

}  // namespace zmt::sys
