/*
 * Turns five values into one blank-separated line of text in a zone entry, and back. Writing
 * formats into a fixed-width record, squeezes the blanks and stores the line. Reading walks the
 * entries, splits each line on whitespace and takes the fields by position, so a name must be a
 * single non-empty word to come back intact. The caller's cursor holds the position between reads
 * and must be passed on unchanged.
 */
#include "utilities/partsync/typedrec.h"

#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/zone.h"

namespace zmt::util {

namespace rio = platform::rio;

namespace {

constexpr std::size_t record_length = 200;
constexpr std::size_t name_limit = 100;
constexpr int text_field = sys::entry_text_limit + 1;

std::string collapse_blanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Leading blanks shrink to one but stay: type 1, name ab, 2.5, 7 and text x give " 1 ab 2.500
    // 7 x".
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A word read through a numeric edit; 0 when it holds no number of the edit.
template <typename T>
T number_of(const std::string& word, std::string_view format) {
  T value{};
  platform::FixedText field(word.size(), word);
  if (rio::read_fmt(field, format, {&value}) != rio::Io::ok) return T{};
  return value;
}

}  // namespace

int write_typed_record(int type, int& entry, const std::string& name, float real, int integer,
                       const std::string& text) {
  platform::FixedText record(record_length);
  std::string cut_name = name.substr(0, name_limit);
  std::string cut_text = text.substr(0, platform::trimmed_length(text));
  rio::Io formatted = rio::write_fmt(record, "(I2,' ',A,' ',F7.3,' ',I2,' ',A)",
                                     {std::int32_t{type}, std::string_view(cut_name), real,
                                      std::int32_t{integer}, std::string_view(cut_text)});
  std::string stored = collapse_blanks(record.view());
  // The store works on a copy, because its result may be negative and the caller's entry must
  // survive for the delete below.
  int cursor = entry;
  sys::zone_put_su(cursor, stored.c_str());
  if (cursor < 0) {
    // A failed rewrite of record n deletes n and appends; with no record
    // (entry 0) a delete would reach every entry of the kind.
    if (entry > 0) {
      int old = entry;
      sys::wzone_del_su(old);
    }
    cursor = 0;
    sys::zone_put_su(cursor, stored.c_str());
  }
  return formatted == rio::Io::ok ? 0 : 1;
}

int read_typed_record(int type, int& cursor, TypedRecord& record) {
  char text[text_field];
  while (true) {
    sys::zone_get_su(cursor, text, text_field);
    if (cursor <= 0) break;
    std::vector<std::string> words = words_of(text);
    // Skipping keeps the advanced cursor, so the next pass moves on. Four words suffice, since the
    // free text may be empty.
    if (words.size() < 4) continue;
    // A first word that is no number counts as type 0, which only a search for any type accepts.
    int found = number_of<std::int32_t>(words[0], "(BN,i10)");
    if (type != 0 && found != type) continue;
    record.type = found;
    record.name = words[1];
    // A decimal point in the word overrides the zero decimals of the edit, so "2.500" reads as
    // 2.5.
    record.real = number_of<float>(words[2], "(BN,f80.0)");
    record.integer = number_of<std::int32_t>(words[3], "(BN,i10)");
    record.text.clear();
    for (std::size_t i = 4; i < words.size(); ++i) {
      if (i > 4) record.text += "  ";
      record.text += words[i];
    }
    return 0;
  }
  cursor = 0;
  return -1;
}

}  // namespace zmt::util
