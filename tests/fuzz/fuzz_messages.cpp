// Message and configuration files: the input, after a selector byte, is a
// message file (loaded into a table and looked up) or the base environ.cfg
// of $ZMTHOME/config, whose variables and path variables are asked for.
#include <cstdint>

#include "system/environ.h"
#include "system/expand.h"
#include "system/messages.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

constexpr int max_lookups = 32;

void messages(const std::string& path) {
  sys::MessageTable* table = sys::load_messages(nullptr, path);
  if (table == nullptr) return;
  const int sections = std::min(sys::section_count(table), max_lookups);
  for (int s = 1; s <= sections; ++s) {
    sys::section_name(table, s);
    const int entries = std::min(sys::entry_count(table, s), max_lookups);
    for (int e = 1; e <= entries; ++e) sys::get_message(table, s, e);
    sys::get_parameter(table, s, "KEY");
  }
  sys::find_section(table, "var");
  sys::unescape_messages(table);
  sys::free_messages(table);
}

void environment() {
  sys::get_variable("ZMTFUZZ");
  sys::get_path_variable("TXT");
  std::string name = "?TXT/texte.$ZMTLANG";
  sys::expand_path_string(name, 1024);
  std::string var = "$DATA/x";
  sys::expand_path_string(var, 1024);
}

void reset() { fuzz::reset_system(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool table = data[0] % 2 == 0;
  const std::string path =
      table ? fuzz::scratch() + "/messages.txt" : fuzz::home_dir() + "/config/environ.cfg";
  fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  fuzz::guarded([&] { table ? messages(path) : environment(); }, reset);
  return 0;
}
