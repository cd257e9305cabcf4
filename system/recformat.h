// Whole records of sequential record files read and written from a format
// list, a short text naming the record's values by type ("001C 002C 001S "),
// and a list of variables. A record is rewritten in place when its new values
// fit into its old value part; otherwise records are appended. The zone
// information file and the tool journals keep their entries this way.
//
// Strings written here are stored with a length byte that does not count
// trailing bytes of value 1 (the padding that reserves room for later
// rewrites); read back, only the counted characters are returned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "system/recfile.h"

namespace zmt::sys {

enum class FieldKind { int32, int16, real, real64, text };

// A variable receiving one value of a record: L and I an int32, W an int16,
// R a float, D a double, C a character, S a text area (at least 256 bytes
// for a plain pointer; a span bounds it).
struct FieldOut {
  FieldKind kind;
  void* address;
  std::size_t capacity = 0;

  FieldOut(std::int32_t* v) : kind(FieldKind::int32), address(v) {}
  FieldOut(std::int16_t* v) : kind(FieldKind::int16), address(v) {}
  FieldOut(float* v) : kind(FieldKind::real), address(v) {}
  FieldOut(double* v) : kind(FieldKind::real64), address(v) {}
  FieldOut(char* v) : kind(FieldKind::text), address(v), capacity(256) {}
  FieldOut(std::span<char> v) : kind(FieldKind::text), address(v.data()), capacity(v.size()) {}
};

// A variable giving one value of a record: C takes the first character of
// its text, S the whole NUL-terminated text (or the view).
struct FieldIn {
  FieldKind kind;
  const void* address;
  std::string_view text;

  FieldIn(const std::int32_t* v) : kind(FieldKind::int32), address(v) {}
  FieldIn(const std::int16_t* v) : kind(FieldKind::int16), address(v) {}
  FieldIn(const float* v) : kind(FieldKind::real), address(v) {}
  FieldIn(const double* v) : kind(FieldKind::real64), address(v) {}
  FieldIn(const char* v) : kind(FieldKind::text), address(v), text(v) {}
  FieldIn(std::string_view v) : kind(FieldKind::text), address(v.data()), text(v) {}
};

// Normalises a format list (words of a count and a type letter of
// "LCIWRDS") into descriptor text; failures (-31, -32) go to the current
// record file. Returns the groups made.
std::string fb_format_list(std::string_view list);
// The same, with the code: 0, -31 a word without a type letter (or a count
// above 999), -32 more than 12 groups.
int fb_normalise_list(std::string_view list, std::string& text);

// Positions a sequential file at the start of record n and prepares the
// buffer for it; the record itself is not read.
void fb_seek_record(const int& number, const int& record, int& error);
// Positions a sequential file after its last record.
void fb_seek_end(const int& number, int& error);
// Size of record n's value part after its first three bytes, or a code.
void fb_record_size(const int& number, const int& record, int& result);

// Reads record n, whose descriptor must equal the list character for
// character, into the variables, one per value in list order.
void fb_read_fields_list(const int& number, const int& record, std::string_view list, int& error,
                         std::span<const FieldOut> fields);
// Rewrites record n in place (n > 0) or appends a record (n <= 0; n receives
// the new record's number) from the variables.
void fb_write_fields_list(const int& number, int& record, std::string_view list, int& error,
                          std::span<const FieldIn> fields);

// The variable-argument forms: one variable address per value.
template <class... Vars>
void fb_read_fields(const int& number, const int& record, std::string_view list, int& error,
                    Vars... vars) {
  const std::array<FieldOut, sizeof...(Vars)> fields{FieldOut(vars)...};
  fb_read_fields_list(number, record, list, error, fields);
}

template <class... Vars>
void fb_write_fields(const int& number, int& record, std::string_view list, int& error,
                     Vars... vars) {
  const std::array<FieldIn, sizeof...(Vars)> fields{FieldIn(vars)...};
  fb_write_fields_list(number, record, list, error, fields);
}

}  // namespace zmt::sys
