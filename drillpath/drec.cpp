/*
 * Opens, reads and writes files of fixed-layout records through the sys layer, and manages blocks
 * of 32-bit words addressed by element. An open first obtains a free file number, which the later
 * reads, writes and the close take. A transfer names its record, then moves the fields through a
 * local buffer in the order of the layout given at the open. Opens, reads and writes share one
 * error variable per file number, held in kept_error. The array functions stand apart: array_alloc
 * sets the block and its element size, and array_element cuts bounds-checked spans from it.
 */
#include "drillpath/drec.h"

#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/expand.h"
#include "system/recfile.h"
#include "system/recvalue.h"

namespace zmt::drill {

namespace {

// The error variable that the record layer keeps for a file until the next
// call naming it: one per file number for the whole run, so that what the
// layer reports after a wrapper has returned (a pending record written at the
// close) never reaches a variable gone out of scope. Each wrapper copies it
// to and from the caller's variable.
int& kept_error(int number) {
  // A map keeps references to its entries valid when other numbers are added, which the layer
  // relies on as it holds on to them; a vector that grows would move them. A number seen for the
  // first time starts at 0.
  static std::map<int, int> errors;
  return errors[number];
}

template <typename Body>
void with_kept_error(int number, int& error, Body body) {
  int& kept = kept_error(number);
  // The call starts from the caller's error, not from what an earlier use of this number left
  // behind: a kept 5 is overwritten when the caller passes 0.
  kept = error;
  body(kept);
  error = kept;
}

// Reads the record into a buffer holding the caller's values (a get that
// fails leaves them), then copies the buffer out.
template <typename T, std::size_t N>
void read_values(int number, int record, std::span<T, N> values, int& error) {
  // T is float or a 32-bit integer, and the matching get is picked at compile time. The get is
  // called whatever fbreadrec reported, so the buffer must already hold the caller's values for
  // the copy back to be harmless after a failure.
  std::vector<T> buffer(values.begin(), values.end());
  with_kept_error(number, error, [&](int& kept) {
    sys::fbreadrec(number, record, kept);
    if constexpr (std::is_same_v<T, float>) {
      sys::fbgetar(std::span<float>(buffer));
    } else {
      sys::fbgetai(std::span<std::int32_t>(buffer));
    }
  });
  std::copy(buffer.begin(), buffer.end(), values.begin());
}

// T is deduced without its const, so the buffer is a plain vector that the put reads as a const
// span. The caller's values are not touched.
template <typename T, std::size_t N>
void write_values(int number, int record, std::span<const T, N> values, int& error) {
  std::vector<T> buffer(values.begin(), values.end());
  with_kept_error(number, error, [&](int& kept) {
    sys::fbwriterec(number, record, kept);
    if constexpr (std::is_same_v<T, float>) {
      sys::fbputar(std::span<const float>(buffer));
    } else {
      sys::fbputai(std::span<const std::int32_t>(buffer));
    }
  });
}

std::size_t element_words(const ArrayWord& word) {
  return static_cast<std::size_t>(std::max(word.words_per_element, 0));
}

// The first word of element offset + k; false outside the array.
bool element_start(const ArrayWord& word, int offset, int k, std::size_t& start) {
  // The sum is taken in long long, as offset + k could overflow an int, and a zero size is refused
  // before it divides. With 3 words per element and a block of 12 there are elements 0 to 3:
  // offset 1 and k 2 give index 3 and start 9, while k 3 gives index 4 and false.
  const std::size_t size = element_words(word);
  const long long index = static_cast<long long>(offset) + k;
  if (size == 0 || index < 0 || static_cast<std::size_t>(index) >= word.block.size() / size) {
    return false;
  }
  start = static_cast<std::size_t>(index) * size;
  return true;
}

}  // namespace

// The free number must be known first, since it selects the kept error variable. When none is
// obtained the function returns with that error and opens nothing. The layout string fixes which
// read and write wrappers suit the file: 2I,7R goes with the 2i7r pair.
void drec_open(int& number, std::string_view name, const int& mode, int& error,
               std::string_view layout) {
  sys::wfb_free_number(number, error);
  if (error != 0) return;
  with_kept_error(number, error,
                  [&](int& kept) { sys::wfbopend(number, name, mode, layout, kept); });
}

// The caller's variable goes straight to the close. The entry in kept_error stays in the map, so a
// report made to it during the close still has a valid target.
void drec_close(const int& number, int& error) { sys::wfbclose(number, error); }

// The status expand_undefined counts as open too, so a caller that tests for 0 alone is stricter
// than this.
bool drec_opened(int error) { return error == 0 || error == sys::expand_undefined; }

void drec_open_1r(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "1R");
}
void drec_open_3r(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "3R");
}
void drec_open_2i7r(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "2I,7R");
}
void drec_open_1i(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "1I");
}
void drec_open_2i(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "2I");
}
void drec_open_3i(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "3I");
}
void drec_open_4i(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "4I");
}
void drec_open_5i(int& number, std::string_view name, const int& mode, int& error) {
  drec_open(number, name, mode, error, "5I");
}

// The number takes two columns, right-justified, before the R: 7 gives a blank, 7 and R, and 12
// gives 12R. An n of three digits does not fit the field.
void drec_open_nr(const int& n, int& number, std::string_view name, const int& mode, int& error) {
  platform::FixedText layout(4);
  platform::rio::write_fmt(layout, "(i2,a1)", {std::int32_t{n}, std::string_view("R")});
  drec_open(number, name, mode, error, layout.view());
}

void drec_read_1r(const int& number, const int& record, float& value, int& error) {
  read_values(number, record, std::span<float, 1>(&value, 1), error);
}
void drec_write_1r(const int& number, const int& record, const float& value, int& error) {
  write_values(number, record, std::span<const float, 1>(&value, 1), error);
}
void drec_read_1i(const int& number, const int& record, std::int32_t& value, int& error) {
  read_values(number, record, std::span<std::int32_t, 1>(&value, 1), error);
}
void drec_write_1i(const int& number, const int& record, const std::int32_t& value, int& error) {
  write_values(number, record, std::span<const std::int32_t, 1>(&value, 1), error);
}
void drec_read_3r(const int& number, const int& record, std::span<float, 3> values, int& error) {
  read_values(number, record, values, error);
}
void drec_write_3r(const int& number, const int& record, std::span<const float, 3> values,
                   int& error) {
  write_values(number, record, values, error);
}

void drec_read_xyz(const int& number, const int& record, float& x, float& y, float& z, int& error) {
  // The three separate variables are gathered into one array and all written back, so after a
  // failed get each receives the value it came with.
  std::array<float, 3> values{x, y, z};
  read_values(number, record, std::span<float, 3>(values), error);
  x = values[0];
  y = values[1];
  z = values[2];
}

void drec_write_xyz(const int& number, const int& record, const float& x, const float& y,
                    const float& z, int& error) {
  const std::array<float, 3> values{x, y, z};
  write_values(number, record, std::span<const float, 3>(values), error);
}

// Reads m reals whatever the span holds, and copies back no more than both have room for. With m 5
// and a span of 3, five are read and three returned; with m 3 and a span of 5, the last two keep
// their values. A negative m gives an empty buffer.
void drec_read_nr(const int& m, const int& number, const int& record, std::span<float> values,
                  int& error) {
  std::vector<float> buffer(static_cast<std::size_t>(std::max(m, 0)), 0.0f);
  std::copy_n(values.begin(), std::min(buffer.size(), values.size()), buffer.begin());
  with_kept_error(number, error, [&](int& kept) {
    sys::fbreadrec(number, record, kept);
    sys::fbgetar(m, buffer.data());
  });
  std::copy_n(buffer.begin(), std::min(buffer.size(), values.size()), values.begin());
}

void drec_write_nr(const int& m, const int& number, const int& record,
                   std::span<const float> values, int& error) {
  // Zeros fill what the span does not supply: m 5 with 3 values writes those three and two zeros.
  // Values beyond m are left out.
  std::vector<float> buffer(static_cast<std::size_t>(std::max(m, 0)), 0.0f);
  std::copy_n(values.begin(), std::min(buffer.size(), values.size()), buffer.begin());
  with_kept_error(number, error, [&](int& kept) {
    sys::fbwriterec(number, record, kept);
    sys::fbputar(m, buffer.data());
  });
}

void drec_read_2i7r(const int& number, const int& record, std::span<std::int32_t, 2> integers,
                    std::span<float, 7> reals, int& error) {
  std::array<std::int32_t, 2> ints{integers[0], integers[1]};
  std::array<float, 7> values{};
  std::copy(reals.begin(), reals.end(), values.begin());
  with_kept_error(number, error, [&](int& kept) {
    // The integers must be fetched before the reals, as they come first in the 2I,7R record; both
    // buffers are filled beforehand so that a failed get changes nothing for the caller.
    sys::fbreadrec(number, record, kept);
    sys::fbgetai(std::span<std::int32_t>(ints));
    sys::fbgetar(std::span<float>(values));
  });
  std::copy(ints.begin(), ints.end(), integers.begin());
  std::copy(values.begin(), values.end(), reals.begin());
}

void drec_write_2i7r(const int& number, const int& record,
                     std::span<const std::int32_t, 2> integers, std::span<const float, 7> reals,
                     int& error) {
  const std::array<std::int32_t, 2> ints{integers[0], integers[1]};
  std::array<float, 7> values{};
  std::copy(reals.begin(), reals.end(), values.begin());
  with_kept_error(number, error, [&](int& kept) {
    sys::fbwriterec(number, record, kept);
    // Same order as in the read: swapping the two puts would no longer match the layout.
    sys::fbputai(std::span<const std::int32_t>(ints));
    sys::fbputar(std::span<const float>(values));
  });
}

void drec_read_2i(const int& number, const int& record, std::span<std::int32_t, 2> values,
                  int& error) {
  read_values(number, record, values, error);
}
void drec_read_3i(const int& number, const int& record, std::span<std::int32_t, 3> values,
                  int& error) {
  read_values(number, record, values, error);
}
void drec_read_4i(const int& number, const int& record, std::span<std::int32_t, 4> values,
                  int& error) {
  read_values(number, record, values, error);
}
void drec_read_5i(const int& number, const int& record, std::span<std::int32_t, 5> values,
                  int& error) {
  read_values(number, record, values, error);
}
void drec_write_2i(const int& number, const int& record, std::span<const std::int32_t, 2> values,
                   int& error) {
  write_values(number, record, values, error);
}
void drec_write_3i(const int& number, const int& record, std::span<const std::int32_t, 3> values,
                   int& error) {
  write_values(number, record, values, error);
}
void drec_write_4i(const int& number, const int& record, std::span<const std::int32_t, 4> values,
                   int& error) {
  write_values(number, record, values, error);
}
void drec_write_5i(const int& number, const int& record, std::span<const std::int32_t, 5> values,
                   int& error) {
  write_values(number, record, values, error);
}

// Makes room for elements 0 to m, hence m + 1: n 3 and m 4 give 15 words, all zero, and element 4
// starts at word 12. The old block is dropped before the arguments are checked, so a call with n
// below 1 or m below 0 still empties the word.
void array_alloc(ArrayWord& word, int n, int m, int& offset) {
  offset = 0;
  array_free(word);
  if (n < 1 || m < 0) return;
  // Widened before adding 1, so the largest int for m does not overflow.
  const std::size_t words = static_cast<std::size_t>(n) * (static_cast<std::size_t>(m) + 1);
  try {
    word.block.assign(words, 0u);
    // Set only after the block stands. When the allocation throws, the exception stops here and
    // the caller has to learn of it from the word itself.
    word.words_per_element = n;
  } catch (const std::bad_alloc&) {
    array_free(word);
  } catch (const std::length_error&) {
    array_free(word);
  }
}

// Elements are counted from the start of the block, so the offset is 0 for any word, the same
// value array_alloc hands back.
int array_offset(const ArrayWord&, int) { return 0; }

void array_free(ArrayWord& word) {
  if (!word.holds()) return;
  word.block = {};
  word.words_per_element = 0;
}

// The span points into the word's block and is good only until the next array_alloc or array_free
// on that word. An index outside the block gives an empty span, so check its size before using it.
std::span<std::uint32_t> array_element(ArrayWord& word, int offset, int k) {
  std::size_t start = 0;
  if (!element_start(word, offset, k, start)) return {};
  return std::span<std::uint32_t>(word.block).subspan(start, element_words(word));
}

std::span<const std::uint32_t> array_element(const ArrayWord& word, int offset, int k) {
  std::size_t start = 0;
  if (!element_start(word, offset, k, start)) return {};
  return std::span<const std::uint32_t>(word.block).subspan(start, element_words(word));
}

}  // namespace zmt::drill
