#include "partdata/texttab.h"

#include <array>
#include <optional>
#include <vector>

#include "platform/recio.h"
#include "system/files.h"
#include "system/fixtext.h"
#include "system/runmark.h"
#include "system/units.h"

namespace zmt::data {
namespace {

namespace rio = platform::rio;
using platform::FixedText;

constexpr std::string_view table_routine = "chtext (chtexg)";
// Room for a path found by the search; names are never cut to a field.
constexpr std::size_t found_name_room = 1024;
constexpr std::size_t read_line_width = 128;
constexpr std::size_t label_record_width = 200;
// Longest line c2read delivers whole into a field of this width.
constexpr std::size_t read_field_width = 1024;
constexpr int not_found = -21;

struct LoadedFile {
  std::string name;
  int first = 1;  // index of its first line in the store
  int count = 0;
};

struct LabelTable {
  bool loaded = false;
  std::vector<LabelLine> lines;
};

// Every text store of the process.
struct TextTables {
  std::vector<LoadedFile> files;
  // Line 0 receives the message of a missing line.
  std::vector<FixedText> store =
      std::vector<FixedText>(text_table_lines + 1, FixedText(text_line_width));
  std::optional<std::string> textg_path, texte_path;
  LabelTable texte, textg;
};

TextTables& tables() {
  static TextTables t;
  return t;
}

// The search result of a name, trimmed; error receives the search's code.
std::string found_path(std::string_view name, int& error) {
  std::array<char, found_name_room> field{};
  sys::wfind_file(name, field, error);
  return std::string(sys::significant_text(std::string_view(field.data(), field.size())));
}

const std::string& found_once(std::optional<std::string>& path, std::string_view name) {
  int error = 0;
  if (!path) path = found_path(name, error);
  return *path;
}

int last_used_line(const TextTables& t) {
  return t.files.empty() ? 0 : t.files.back().first + t.files.back().count - 1;
}

// Loads a new file into the store after the lines of the files before it;
// false when the file could not be found or opened.
bool load_file(TextTables& t, std::string_view name) {
  const int first = last_used_line(t) + 1;
  const int room = text_table_lines - first + 1;
  int count = 0;
  int status = 0;
  std::span<FixedText> lines(t.store.data() + first, static_cast<std::size_t>(room));
  readtext(name, lines, count, status);
  if (count > room) {
    // The count is placed here so that a '%' of the name stays as it is.
    sys::fatalerr(table_routine,
                  "Internal array \"texte\" too small (" + std::to_string(text_table_lines) +
                      ") to load file \"" + std::string(name) + "\".",
                  {});
  }
  t.files.push_back({std::string(name), first, count});
  return status == 0 || status == -1;
}

void fill_line(const FixedText& line, FixedText& text, int& length) {
  text = line.view();
  length = static_cast<int>(line.trimmed_length());
}

void load_labels(LabelTable& table, std::string_view name) {
  if (table.loaded) return;
  table.loaded = true;
  int error = 0;
  const std::string path = found_path(name, error);
  int handle = -1;
  int status = 0;
  sys::c2open(handle, path, 1, status);
  if (status != 0 || handle < 0) return;
  std::string record(read_field_width, ' ');
  for (int n = 1; n <= label_table_lines; ++n) {
    sys::c2read(handle, record, status);
    // A last line without its line end is still a line; one longer than the
    // record is not.
    if ((status != 0 && status != -25) || platform::trimmed_length(record) > label_record_width)
      break;
    FixedText text(text_line_width);
    std::int32_t length = 0;
    if (rio::read_fmt(FixedText(label_record_width, record), "(A70,I2)", {&text, &length}) !=
        rio::Io::ok) {
      break;
    }
    // A length beyond the text is no length: the text's own is taken.
    if (length <= 0 || length > text_line_width)
      length = static_cast<std::int32_t>(text.trimmed_length());
    table.lines.push_back({text, length});
    if (status == -25) break;
  }
  sys::c2close(handle, status);
}

const LabelLine* line_of(const LabelTable& table, int n) {
  if (n < 1 || n > static_cast<int>(table.lines.size())) return nullptr;
  return &table.lines[static_cast<std::size_t>(n - 1)];
}

}  // namespace

void chtext(std::string_view file, int n, FixedText& text, int& length) {
  TextTables& t = tables();
  const std::string_view wanted = sys::significant_text(file);
  std::size_t slot = 0;
  while (slot < t.files.size() && sys::significant_text(t.files[slot].name) != wanted) ++slot;
  bool not_loaded_now = false;
  if (slot == t.files.size()) {
    if (slot >= static_cast<std::size_t>(text_table_files)) {
      sys::fatalerr(table_routine,
                    "Cannot load \"" + std::string(wanted) + "\" - maximum of " +
                        std::to_string(text_table_files) + " files only.",
                    {});
    }
    not_loaded_now = !load_file(t, wanted);
  }
  const LoadedFile& loaded = t.files[slot];
  if (n >= 1 && n <= loaded.count) {
    fill_line(t.store[static_cast<std::size_t>(loaded.first + n - 1)], text, length);
    return;
  }
  FixedText where(30, sys::inttext(n) + (not_loaded_now ? "(file not found)" : ""));
  FixedText& message = t.store[0];
  rio::write_fmt(message, "('No text in file \"',A,'\" at line ',A)",
                 {std::string_view(wanted), where.view()});
  fill_line(message, text, length);
}

void chtextg(int n, FixedText& text, int& length) {
  chtext(found_once(tables().textg_path, "?TXT/textg.$ZMTLANG"), n, text, length);
}

void chtexte(int n, FixedText& text, int& length) {
  chtext(found_once(tables().texte_path, "?TXT/texte.$ZMTLANG"), n, text, length);
}

void readtext(std::string_view name, std::span<FixedText> lines, int& count, int& status) {
  count = 0;
  status = 1;
  int error = 0;
  const std::string path = found_path(name, error);
  if (error == not_found) return;
  const int unit = sys::freeunit();
  if (unit <= 0) return;
  sys::opensq(unit, path, 1, status);
  if (status != sys::opensq_ok) return;
  FixedText line(read_line_width);
  while (rio::read_fmt(unit, "(a)", {&line}) == rio::Io::ok) {
    ++count;
    if (count > static_cast<int>(lines.size())) {
      status = -1;
      break;
    }
    lines[static_cast<std::size_t>(count - 1)] = line.view();
  }
  rio::close(unit);
}

void readcfgtext(std::string_view name, std::span<FixedText> lines, int& count, int& status) {
  readtext("?CFG/" + std::string(sys::significant_text(name)), lines, count, status);
}

void loadtexte() { load_labels(tables().texte, "?TXT/texte.$ZMTLANG"); }
void loadtextg() { load_labels(tables().textg, "?TXT/textg.$ZMTLANG"); }

const LabelLine* texte_line(int n) { return line_of(tables().texte, n); }
const LabelLine* textg_line(int n) { return line_of(tables().textg, n); }

void reset_text_tables() { tables() = TextTables{}; }

}  // namespace zmt::data
