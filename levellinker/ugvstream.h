// The level stream: typed binary records (a letter and one or two 32-bit
// words) after an order word, read in either byte order.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "levellinker/util.h"

namespace zmt::ll {

// How the last failed read ended, so that callers can tell a clean end of the
// stream from a damaged one.
enum class StreamEnd { none, end_of_file, short_record, unknown_letter };

// State of the stream layer: the byte-order flag of the last stream opened
// for reading and what that open and the last read saw.
struct StreamState {
  bool swap = false;
  bool order_word_complete = true;  // the open read all 4 bytes of it
  StreamEnd last_end = StreamEnd::none;
};

const StreamState& stream_state();
// Back to the state at start (for tests).
void reset_stream_state();

// Opens `path` with the file-open mode `mode`; null when it cannot, which
// stops the run with nurbsbin_open_failure. "w+b" writes the order word; the
// read modes "r+b" and "rb" read it and set the swap flag to (word != 256).
std::FILE* nurbsbin_open(const std::string& path, const char* mode);
// The stop of a failed open: "*** Cannot open file %s in mode %s.", status -1.
RunStop nurbsbin_open_failure(const std::string& path, const char* mode);
// Writes one record in the machine order (1), or nothing for a letter outside
// the stream's table (0).
int nurbsbin_write(std::FILE* stream, char letter, float a, float b);
// Reads one record: 1 when complete, 0 at the end of the file, on a short
// payload or a letter outside the table (its byte consumed).
int nurbsbin_read(std::FILE* stream, char& letter, float& first, float& second);

// By-reference forms: the name is blank-padded text of `length` characters;
// mode 1 opens for writing, any other for reading (stream null on failure).
void wnurbsbin_open(std::string_view name, int length, int mode, std::FILE*& stream);
void wnurbsbin_write(std::FILE* stream, char letter, float a, float b);
void wnurbsbin_read(std::FILE* stream, char& letter, float& first, float& second, int& result);
void wnurbsbin_close(std::FILE* stream);

}  // namespace zmt::ll
