// Typed values in the record of the current record file, and the record
// calls that position a file on a record. A record being written stays
// pending until the next record call, read or close of its file.
//
// In a sequential file the puts build the record descriptor (one group
// "%03d%c " per run of one type) and the gets follow it; in a direct file
// both follow the record layout. Failures are stored as the file's last
// error and in the error variable of the last call that named the file; the
// record calls report that last error again at their end, until the next open.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "system/recfile.h"

namespace zmt::sys {

// ---- Puts: L logical (bit 0), R real, D double, I integer, W 16-bit word ----
void fbputl(const std::int32_t& value);
void fbputr(const float& value);
void fbputd(const double& value);
void fbputi(const std::int32_t& value);
void fbputw(const std::int16_t& value);
// One character: the first of the text.
void fbputc(std::string_view text);
void fbputal(std::span<const std::int32_t> values);
void fbputar(std::span<const float> values);
void fbputad(std::span<const double> values);
void fbputai(std::span<const std::int32_t> values);
void fbputaw(std::span<const std::int16_t> values);
// Every character of the text, blanks included, as type C.
void fbputac(std::string_view text);
// One string (type S): at most 255 characters, trailing blanks cut.
void fbputs(std::string_view text);

// Count-and-array forms of the numeric layers (a negative count fails -32).
void fbputal(const std::int32_t& n, const std::int32_t* values);
void fbputar(const std::int32_t& n, const float* values);
void fbputad(const std::int32_t& n, const double* values);
void fbputai(const std::int32_t& n, const std::int32_t* values);
void fbputaw(const std::int32_t& n, const std::int16_t* values);

// ---- Gets: an array get never spans two groups ----
void fbgetl(std::int32_t& value);
void fbgetr(float& value);
void fbgetd(double& value);
void fbgeti(std::int32_t& value);
void fbgetw(std::int16_t& value);
// One character into the first position of the text; the rest unchanged.
void fbgetc(std::span<char> text);
void fbgetal(std::span<std::int32_t> values);
void fbgetar(std::span<float> values);
void fbgetad(std::span<double> values);
void fbgetai(std::span<std::int32_t> values);
void fbgetaw(std::span<std::int16_t> values);
// As many characters as the text holds.
void fbgetac(std::span<char> text);
// One string into the text, blank-filled; -32 when the text is shorter.
void fbgets(std::span<char> text);

void fbgetal(const std::int32_t& n, std::int32_t* values);
void fbgetar(const std::int32_t& n, float* values);
void fbgetad(const std::int32_t& n, double* values);
void fbgetai(const std::int32_t& n, std::int32_t* values);
void fbgetaw(const std::int32_t& n, std::int16_t* values);

// ---- Record calls ----
// Writes the pending record and starts the next one (appended, for a
// sequential file).
void fbwritenext(const int& number, int& error);
// Direct files: writes the pending record and starts record n (0 the header
// record); records skipped beyond the end are written as default records.
void fbwriterec(const int& number, const int& record, int& error);
// Writes the pending record and reads the next one into the buffer.
void fbreadnext(const int& number, int& error);
// Direct files: reads record n (0 the header record).
void fbreadrec(const int& number, const int& record, int& error);
// Writes the pending record at the file position; 0 or a code.
int fb_write_record(fb_desc& desc);

// The no-value marker of a type in a file's byte order at the address;
// returns its size.
int store_no_value(std::uint8_t* at, char letter, bool big_endian);

}  // namespace zmt::sys
