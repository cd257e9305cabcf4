/*
 * Writes and reads records made of a letter and one or two four-byte words, where the letter fixes
 * how many words follow and whether each is a real or an integer. Opening a stream writes or reads
 * an order word first, and the swap flag taken from it decides how later records are decoded. That
 * flag is held once for the process, not per stream, so opening another stream for reading changes
 * it for streams already open. Callers pass and receive both kinds of word as float. The functions
 * at the end wrap the same calls with results handed back by reference.
 */
#include "levellinker/ugvstream.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/fs.h"

namespace zmt::ll {

namespace {

// Written little-endian this is the bytes 0, 1, 0, 0. A big-endian writer leaves 0, 0, 1, 0, which
// read little-endian gives 65536, so the comparison with 256 tells the two orders apart.
constexpr std::int32_t kOrderWord = 256;

StreamState& state() {
  static StreamState s;
  return s;
}

enum class Word { none, real, integer };

// The two payload words of each letter; none for letters outside the table.
struct Layout {
  Word first = Word::none;
  Word second = Word::none;
};

// Writer and reader both take the record size from this table, so a change here changes the stream
// format. An empty layout marks a letter that neither accepts.
Layout layout_of(char letter) {
  switch (letter) {
    case 'n':
    case 'e': return {Word::real, Word::integer};
    case 'b':
    case 'p': return {Word::real, Word::real};
    case 'c':
    case 'r': return {Word::integer, Word::integer};
    case 'd':
    case 'm': return {Word::integer, Word::none};
    case 'f': return {Word::real, Word::none};
    default: return {};
  }
}

// Words are stored little-endian, the order of the machines this runs on, so
// that the order word states the truth; a swapped stream is big-endian.
std::uint32_t decode(const unsigned char* bytes, bool swap) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // For the bytes 0, 0, 1, 0 the third is shifted by 8 when swapping, giving 256, and by 16
    // otherwise.
    const int shift = swap ? 8 * (3 - i) : 8 * i;
    v |= static_cast<std::uint32_t>(bytes[i]) << shift;
  }
  return v;
}

// Shifting makes the stored order independent of the machine's own.
void encode(std::uint32_t v, unsigned char* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Truncation toward zero, held inside the 32-bit range (NaN gives 0).
std::int32_t to_int32(float value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // The limits are tested in double, which holds both exactly, because converting a float outside
  // the int range is undefined.
  const double v = std::trunc(static_cast<double>(value));
  if (v <= lo) return std::numeric_limits<std::int32_t>::min();
  if (v >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// A real keeps its bit pattern, while an integer word loses its fraction: 2.9 is stored as 2 and
// -2.9 as -2.
std::uint32_t word_bits(Word kind, float value) {
  if (kind == Word::real) return std::bit_cast<std::uint32_t>(value);
  return static_cast<std::uint32_t>(to_int32(value));
}

float word_value(Word kind, std::uint32_t bits) {
  if (kind == Word::real) return std::bit_cast<float>(bits);
  // The bits are taken as signed first, so that negative integers come back negative. Above 2^24
  // the float may hold only a nearby value.
  return static_cast<float>(static_cast<std::int32_t>(bits));
}

bool is_read_mode(const char* mode) {
  return std::strcmp(mode, "r+b") == 0 || std::strcmp(mode, "rb") == 0;
}

void read_order_word(std::FILE* stream) {
  unsigned char bytes[4];
  // A stream shorter than four bytes keeps this value, so it counts as unswapped and
  // order_word_complete alone tells that the word was cut.
  std::uint32_t word = kOrderWord;
  const bool complete = std::fread(bytes, 1, 4, stream) == 4;
  if (complete) word = decode(bytes, false);
  state().order_word_complete = complete;
  state().swap = static_cast<std::int32_t>(word) != kOrderWord;
}

}  // namespace

const StreamState& stream_state() { return state(); }
void reset_stream_state() { state() = StreamState{}; }

std::FILE* nurbsbin_open(const std::string& path, const char* mode) {
  // The level stream is only ever read: an "r+b" request opens it read-only,
  // so that a run cannot change its input, and is still reported as asked.
  const bool read_update = std::strcmp(mode, "r+b") == 0;
  // A stream to read must be a regular file that opens: a directory holds no
  // stream and a FIFO would block.
  platform::InputCheck check;
  std::FILE* stream = is_read_mode(mode)
                          ? platform::open_input(path, read_update ? "rb" : mode, check)
                          : std::fopen(path.c_str(), mode);
  if (stream == nullptr) return nullptr;
  // Other writing modes, such as "wb", open the stream without an order word.
  if (std::strcmp(mode, "w+b") == 0) {
    unsigned char bytes[4];
    encode(kOrderWord, bytes);
    std::fwrite(bytes, 1, 4, stream);
  } else if (is_read_mode(mode)) {
    read_order_word(stream);
  }
  return stream;
}

RunStop nurbsbin_open_failure(const std::string& path, const char* mode) {
  return {"*** Cannot open file " + path + " in mode " + mode + ".\n", -1};
}

int nurbsbin_write(std::FILE* stream, char letter, float a, float b) {
  const Layout layout = layout_of(letter);
  if (layout.first == Word::none) return 0;
  // The longest record is the letter and two words. A 'd' record takes 5 bytes and an 'n' record
  // 9.
  unsigned char record[9];
  record[0] = static_cast<unsigned char>(letter);
  std::size_t size = 5;
  encode(word_bits(layout.first, a), record + 1);
  if (layout.second != Word::none) {
    encode(word_bits(layout.second, b), record + 5);
    size = 9;
  }
  std::fwrite(record, 1, size, stream);
  return 1;
}

int nurbsbin_read(std::FILE* stream, char& letter, float& first, float& second) {
  const int c = std::fgetc(stream);
  if (c == EOF) {
    state().last_end = StreamEnd::end_of_file;
    return 0;
  }
  // The letter is handed back before it is looked up, so the caller can see which one was refused.
  // The two values change only once the whole payload has been read.
  letter = static_cast<char>(c);
  const Layout layout = layout_of(letter);
  if (layout.first == Word::none) {
    state().last_end = StreamEnd::unknown_letter;
    return 0;
  }
  const std::size_t size = layout.second == Word::none ? 4 : 8;
  unsigned char payload[8];
  if (std::fread(payload, 1, size, stream) != size) {
    state().last_end = StreamEnd::short_record;
    return 0;
  }
  const bool swap = state().swap;
  first = word_value(layout.first, decode(payload, swap));
  // For a letter with one word, second keeps what the caller had in it.
  if (layout.second != Word::none) second = word_value(layout.second, decode(payload + 4, swap));
  state().last_end = StreamEnd::none;
  return 1;
}

void wnurbsbin_open(std::string_view name, int length, int mode, std::FILE*& stream) {
  // A negative length counts as 0, and substr stops at the end of the name when length is larger.
  std::string_view text = name.substr(0, length < 0 ? 0 : static_cast<std::size_t>(length));
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  stream = nurbsbin_open(std::string(text), mode == 1 ? "w+b" : "r+b");
}

void wnurbsbin_write(std::FILE* stream, char letter, float a, float b) {
  nurbsbin_write(stream, letter, a, b);
}

void wnurbsbin_read(std::FILE* stream, char& letter, float& first, float& second, int& result) {
  result = nurbsbin_read(stream, letter, first, second);
}

void wnurbsbin_close(std::FILE* stream) {
  if (stream != nullptr) std::fclose(stream);
}

}  // namespace zmt::ll
