// Record-file wrappers and array helpers of the projection kernel.
//
// The wrappers open a direct record file with a fixed record layout and read
// or write one record with one call (the record calls of system/recvalue.h
// under them). Every read or write call reports in the error variable the
// code of its last failing step, and a file keeps reporting its last error
// until it is opened again. The values are got whatever the record call
// gave, from the record buffer as it stands: callers check the error.
//
// The array helpers give the kernel zero-filled arrays of m elements of n
// 4-byte words held in a base word. Element k (1 to m) of an array is
// element offset + k of its base word. The block lies at the base word
// itself, so the offset is always 0; the block holds one element more than
// asked, element 0, where the numeric layers kept the gap between the base
// word and the block.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zmt::drill {

// Open modes of the wrappers.
inline constexpr int drec_mode_read = 1;
inline constexpr int drec_mode_create = 2;
inline constexpr int drec_mode_update = 3;

// Takes a free file number and opens the file with the layout on it; when no
// number can be had its error is returned and nothing is opened.
void drec_open(int& number, std::string_view name, const int& mode, int& error,
               std::string_view layout);
void drec_close(const int& number, int& error);
// Whether the error of an open leaves the file open (an undefined variable in
// the name still opens what the name became).
bool drec_opened(int error);

// Opens with the layout "1R", "3R", "2I,7R" and "1I" to "5I".
void drec_open_1r(int& number, std::string_view name, const int& mode, int& error);
void drec_open_3r(int& number, std::string_view name, const int& mode, int& error);
void drec_open_2i7r(int& number, std::string_view name, const int& mode, int& error);
void drec_open_1i(int& number, std::string_view name, const int& mode, int& error);
void drec_open_2i(int& number, std::string_view name, const int& mode, int& error);
void drec_open_3i(int& number, std::string_view name, const int& mode, int& error);
void drec_open_4i(int& number, std::string_view name, const int& mode, int& error);
void drec_open_5i(int& number, std::string_view name, const int& mode, int& error);
// Opens with the layout of n reals, the count written in two digits ("15R ");
// a count the two digits cannot hold becomes asterisks, which the open
// refuses.
void drec_open_nr(const int& n, int& number, std::string_view name, const int& mode, int& error);

// One record: the record call, then the values in layout order.
void drec_read_1r(const int& number, const int& record, float& value, int& error);
void drec_write_1r(const int& number, const int& record, const float& value, int& error);
void drec_read_1i(const int& number, const int& record, std::int32_t& value, int& error);
void drec_write_1i(const int& number, const int& record, const std::int32_t& value, int& error);
void drec_read_3r(const int& number, const int& record, std::span<float, 3> values, int& error);
void drec_write_3r(const int& number, const int& record, std::span<const float, 3> values,
                   int& error);
void drec_read_xyz(const int& number, const int& record, float& x, float& y, float& z, int& error);
void drec_write_xyz(const int& number, const int& record, const float& x, const float& y,
                    const float& z, int& error);
// m reals; a count outside the array is refused by the value calls.
void drec_read_nr(const int& m, const int& number, const int& record, std::span<float> values,
                  int& error);
void drec_write_nr(const int& m, const int& number, const int& record,
                   std::span<const float> values, int& error);
void drec_read_2i7r(const int& number, const int& record, std::span<std::int32_t, 2> integers,
                    std::span<float, 7> reals, int& error);
void drec_write_2i7r(const int& number, const int& record,
                     std::span<const std::int32_t, 2> integers, std::span<const float, 7> reals,
                     int& error);
void drec_read_2i(const int& number, const int& record, std::span<std::int32_t, 2> values,
                  int& error);
void drec_read_3i(const int& number, const int& record, std::span<std::int32_t, 3> values,
                  int& error);
void drec_read_4i(const int& number, const int& record, std::span<std::int32_t, 4> values,
                  int& error);
void drec_read_5i(const int& number, const int& record, std::span<std::int32_t, 5> values,
                  int& error);
void drec_write_2i(const int& number, const int& record, std::span<const std::int32_t, 2> values,
                   int& error);
void drec_write_3i(const int& number, const int& record, std::span<const std::int32_t, 3> values,
                   int& error);
void drec_write_4i(const int& number, const int& record, std::span<const std::int32_t, 4> values,
                   int& error);
void drec_write_5i(const int& number, const int& record, std::span<const std::int32_t, 5> values,
                   int& error);

// A base word: the array it holds (none when empty) and its element size.
struct ArrayWord {
  std::vector<std::uint32_t> block;
  int words_per_element = 0;
  bool holds() const { return !block.empty(); }
};

// Allocates m + 1 zero-filled elements of n words for the base word and
// returns the offset; a refused allocation leaves the word empty and the
// offset 0. An array the word held before is replaced.
void array_alloc(ArrayWord& word, int n, int m, int& offset);
// The offset of the array the word holds (always 0, see above).
int array_offset(const ArrayWord& word, int n);
// Frees the array; a word that holds none stays as it is.
void array_free(ArrayWord& word);
// The n words of element offset + k; empty outside the array.
std::span<std::uint32_t> array_element(ArrayWord& word, int offset, int k);
std::span<const std::uint32_t> array_element(const ArrayWord& word, int offset, int k);

// The second family, identical to the first.
inline void array_alloc2(ArrayWord& word, int n, int m, int& offset) {
  array_alloc(word, n, m, offset);
}
inline int array_offset2(const ArrayWord& word, int n) { return array_offset(word, n); }
inline void array_free2(ArrayWord& word) { array_free(word); }

}  // namespace zmt::drill
