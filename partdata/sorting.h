// Sorts of the numeric layers (ascending, in place, over the 1-based range
// lo..hi of the caller's arrays; equal keys keep no particular order), and
// read access to text files of fixed-length lines, record by record, through
// ten units.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace zmt::data {

// Sorts reals lo..hi; each companion integer moves with its real.
void sortreal(std::span<float> reals, std::span<std::int32_t> companions, int lo, int hi);
// Sorts records lo..hi by component k (1 to 3 / 1 to 2); nothing happens for
// another k.
void sort3(std::span<std::array<float, 3>> records, int lo, int hi, int k);
void sort2(std::span<std::array<float, 2>> records, int lo, int hi, int k);

// Direct-access text files. A file's records are its lines, all as long as
// line 1 with its line end; a line holds at most 127 bytes. The fields of a
// line are separated by blanks, commas and tabs; the layout given at the open
// says how many there are and of which type, and each read fills one target
// of that type per field.
inline constexpr int df_units = 10;
enum class DfField { integer, real, double_real, word };
using DfTarget = std::variant<std::int32_t*, float*, double*, std::string*>;

// Result codes (each failure also prints its message on standard output).
inline constexpr int df_ok = 0;
inline constexpr int df_busy = -1;
inline constexpr int df_cannot_open = -2;
inline constexpr int df_layout_mismatch = -3;
inline constexpr int df_bad_unit = -4;
inline constexpr int df_not_open = -5;
inline constexpr int df_no_record = -6;
inline constexpr int df_read_error = -7;

// Opens the file on the unit (0 to 9); the second argument is not used.
int Opendf(int unit, int unused, std::string_view name, std::span<const DfField> layout);
int Closedf(int unit);
// The record length of an open unit, or an error code.
int Rlendf(int unit);
// Reads record n (from 1) into the targets, in the order of the layout; the
// scan stops at the first field that does not give a value of its target.
int Readdf(int unit, int n, std::span<const DfTarget> targets);
// The first unit that is not busy, or -1.
int Freedf();

// Closes every unit (tests).
void reset_direct_files();

}  // namespace zmt::data
