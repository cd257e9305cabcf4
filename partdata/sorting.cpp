/*
 * Sorts numeric arrays in place and reads fixed-length text records by number. The sorts share one
 * quicksort that sees the data only through a key and an exchange callback, which turn 1-based
 * positions into array elements. The record files live in a static table of units: Opendf measures
 * the first line and stores its length and layout, Readdf uses both to find and scan a record, and
 * Closedf empties the unit. Failures on a unit are printed and returned as negative codes.
 */
#include "partdata/sorting.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace zmt::data {
namespace {

// Ranges of fewer than 12 elements are sorted by straight insertion.
constexpr int insertion_limit = 11;

// Quicksort without recursion over indices lo..hi: key(i) gives the key of
// element i, exchange(i, j) swaps two elements with everything they carry.
template <typename Key, typename Exchange>
void quicksort(int lo, int hi, Key key, Exchange exchange) {
  // Ranges still to be sorted; the work ends when a short range is finished and this list is
  // empty.
  std::vector<std::pair<int, int>> pending;
  int l = lo, r = hi;
  while (true) {
    // Also takes ranges of one element or none, for which the loops do nothing. Positions 1 to 11
    // differ by 10 and are handled here; 1 to 12 are partitioned.
    if (r - l < insertion_limit) {
      for (int i = l + 1; i <= r; ++i) {
        for (int j = i; j > l && key(j - 1) > key(j); --j) exchange(j - 1, j);
      }
      if (pending.empty()) return;
      std::tie(l, r) = pending.back();
      pending.pop_back();
      continue;
    }
    // Median of three: first <= middle <= last, the middle is the pivot, and
    // the two ends stop the inward scans.
    const int m = (l + r) / 2;
    // Keys 9, 5, 1 at l, m, r become 5, 9, 1, then 1, 9, 5, then 1, 5, 9.
    if (key(m) < key(l)) exchange(m, l);
    if (key(r) < key(l)) exchange(r, l);
    if (key(r) < key(m)) exchange(r, m);
    // Kept as a value, because the exchanges below may move the element at m.
    const float pivot = key(m);
    int i = l, j = r;
    // Both scans stop on keys equal to the pivot, so a range of equal keys still splits near its
    // middle. Afterwards l to j holds no key above the pivot and i to r none below it.
    while (i <= j) {
      while (key(i) < pivot) ++i;
      while (key(j) > pivot) --j;
      if (i <= j) exchange(i++, j--);
    }
    // The larger part waits; the smaller one is worked on, so that the
    // pending list stays within log2 of the count.
    if (j - l > r - i) {
      pending.emplace_back(l, j);
      l = i;
    } else {
      pending.emplace_back(i, r);
      r = j;
    }
  }
}

template <std::size_t N>
void sort_records(std::span<std::array<float, N>> records, int lo, int hi, int k) {
  // A bad component or range leaves the records untouched, without a message.
  if (k < 1 || k > static_cast<int>(N) || lo >= hi) return;
  if (lo < 1 || hi > static_cast<int>(records.size())) return;
  const auto c = static_cast<std::size_t>(k - 1);
  quicksort(
      lo, hi, [&](int i) { return records[static_cast<std::size_t>(i - 1)][c]; },
      [&](int i, int j) {
        // The whole record is exchanged, so the components that are not the key stay with it.
        std::swap(records[static_cast<std::size_t>(i - 1)],
                  records[static_cast<std::size_t>(j - 1)]);
      });
}

// ---- Direct-access text files ----

constexpr std::size_t line_room = 127;

// unique_ptr calls its deleter only for a non-null pointer, so fclose is not reached for an empty
// unit.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct DirectUnit {
  std::unique_ptr<std::FILE, FileCloser> file;
  // The record read last; -1 means the file position is not known to fit, so the next read has to
  // seek.
  int last_record = -1;
  std::string name;
  std::vector<DfField> layout;
  // Bytes of the first line together with its line end.
  std::int16_t record_length = 0;
  bool busy() const { return file != nullptr; }
};

std::array<DirectUnit, df_units>& direct_units() {
  static std::array<DirectUnit, df_units> units;
  return units;
}

bool valid_unit(int unit) { return unit >= 0 && unit < df_units; }

// Does no range check; callers test valid_unit first or stay within the table.
DirectUnit& unit_at(int unit) { return direct_units()[static_cast<std::size_t>(unit)]; }

// Messages carry names and lines as arguments, never as formats.
template <typename... Args>
int report(int code, const char* format, Args... args) {
  // The arguments go through C varargs, so strings must be passed as c_str(). The code is handed
  // back so that callers can print and return in one statement.
  std::printf(format, args...);
  std::printf("\n");
  std::fflush(stdout);
  return code;
}

// A run of separators counts as one, so "1,,2" has two fields and no empty one between them.
bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t'; }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }

// One line without its line end, at most 127 bytes; false at the end.
bool read_line(std::FILE* file, std::string& line) {
  line.clear();
  int c = 0;
  // The size is tested before reading, so a full line does not consume a further byte.
  while (line.size() < line_room && (c = std::fgetc(file)) != EOF && !is_line_end(c)) {
    line.push_back(static_cast<char>(c));
  }
  // The line end goes back to the stream, because Opendf counts its bytes and Readdf skips them.
  if (is_line_end(c)) std::ungetc(c, file);
  // A last line without a line end is still a line; only an end of file with nothing read before
  // it fails.
  return !(c == EOF && line.empty());
}

int count_fields(std::string_view line) {
  int fields = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    if (i == line.size()) break;
    ++fields;
    while (i < line.size() && !is_separator(line[i])) ++i;
  }
  return fields;
}

std::string layout_text(std::span<const DfField> layout) {
  // Indexed by the DfField value, so the order must follow that enumeration.
  static constexpr const char* conversions[] = {"%d", "%f", "%lf", "%s"};
  std::string text;
  for (DfField field : layout) {
    if (!text.empty()) text += ' ';
    text += conversions[static_cast<int>(field)];
  }
  return text;
}

template <typename T>
bool scan_number(std::string_view token, T* target) {
  // A C scan takes a plus sign before the digits; from_chars does not.
  if (token.size() > 1 && token[0] == '+' && token[1] != '+' && token[1] != '-')
    token.remove_prefix(1);
  // A local value, so the target keeps its content when the scan fails.
  T value{};
  // The longest valid prefix counts: "12abc" gives 12, and "3.7" read as an integer gives 3. An
  // empty token or a number out of range fails.
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end == token.data()) return false;
  *target = value;
  return true;
}

// Scans one field into a target of its layout type.
bool scan_field(std::string_view token, DfField field, const DfTarget& target) {
  switch (field) {
    case DfField::integer:
      if (auto* p = std::get_if<std::int32_t*>(&target)) return scan_number(token, *p);
      return false;
    case DfField::real:
      if (auto* p = std::get_if<float*>(&target)) return scan_number(token, *p);
      return false;
    case DfField::double_real:
      if (auto* p = std::get_if<double*>(&target)) return scan_number(token, *p);
      return false;
    case DfField::word:
      if (auto* p = std::get_if<std::string*>(&target)) {
        **p = std::string(token);
        return true;
      }
      return false;
  }
  return false;
}

void scan_line(std::string_view line, std::span<const DfField> layout,
               std::span<const DfTarget> targets) {
  std::size_t i = 0;
  for (std::size_t f = 0; f < layout.size() && f < targets.size(); ++f) {
    while (i < line.size() && is_separator(line[i])) ++i;
    std::size_t end = i;
    while (end < line.size() && !is_separator(line[end])) ++end;
    // The targets after the failing field keep the values the caller gave them.
    if (!scan_field(line.substr(i, end - i), layout[f], targets[f])) return;
    if (end == line.size()) return;
    i = end;
  }
}

}  // namespace

void sortreal(std::span<float> reals, std::span<std::int32_t> companions, int lo, int hi) {
  // Both arrays must reach hi, since each exchange touches the same two positions in both.
  if (lo >= hi || lo < 1 || hi > static_cast<int>(reals.size()) ||
      hi > static_cast<int>(companions.size())) {
    return;
  }
  quicksort(
      lo, hi, [&](int i) { return reals[static_cast<std::size_t>(i - 1)]; },
      [&](int i, int j) {
        std::swap(reals[static_cast<std::size_t>(i - 1)], reals[static_cast<std::size_t>(j - 1)]);
        std::swap(companions[static_cast<std::size_t>(i - 1)],
                  companions[static_cast<std::size_t>(j - 1)]);
      });
}

void sort3(std::span<std::array<float, 3>> records, int lo, int hi, int k) {
  sort_records(records, lo, hi, k);
}

void sort2(std::span<std::array<float, 2>> records, int lo, int hi, int k) {
  sort_records(records, lo, hi, k);
}

int Opendf(int unit, int /*unused*/, std::string_view name, std::span<const DfField> layout) {
  if (!valid_unit(unit)) return report(df_bad_unit, "Opendf: invalid logical unit %d", unit);
  DirectUnit& u = unit_at(unit);
  if (u.busy()) return report(df_busy, "Opendf: logical unit %d is busy", unit);
  // The view need not end in a null character, which fopen requires.
  const std::string path(name);
  // Binary mode keeps the line-end bytes as they are in the file; the offsets in Readdf depend on
  // that.
  u.file.reset(std::fopen(path.c_str(), "rb"));
  if (!u.busy()) return report(df_cannot_open, "Opendf: problem openning %s", path.c_str());
  std::string line;
  if (!read_line(u.file.get(), line)) {
    u.file.reset();
    return report(df_read_error, "Opendf: file %s read error", path.c_str());
  }
  if (count_fields(line) != static_cast<int>(layout.size())) {
    // The unit is given back, so that a failed open leaves nothing busy.
    u.file.reset();
    return report(df_layout_mismatch, "Opendf: error reading file %s, can't read %s in %s",
                  path.c_str(), layout_text(layout).c_str(), line.c_str());
  }
  // "10 20" followed by CR and LF gives 5 + 2 = 7. The loop runs on to the first byte of the next
  // line, so reaching the end of the file instead counts as a read error.
  std::size_t length = line.size();
  int c = 0;
  while (is_line_end(c = std::fgetc(u.file.get()))) ++length;
  // A record length that its 16 bits cannot hold is no record length.
  if (c == EOF || length > static_cast<std::size_t>(INT16_MAX)) {
    u.file.reset();
    return report(df_read_error, "Opendf: file %s read error", path.c_str());
  }
  u.record_length = static_cast<std::int16_t>(length);
  u.name = path;
  u.layout.assign(layout.begin(), layout.end());
  // The first Readdf therefore seeks, whichever record it asks for.
  u.last_record = -1;
  std::rewind(u.file.get());
  return df_ok;
}

int Closedf(int unit) {
  if (!valid_unit(unit)) return report(df_bad_unit, "Closedf: invalid logical unit %d", unit);
  DirectUnit& u = unit_at(unit);
  if (!u.busy()) return report(df_not_open, "Closedf: Unit %d is not opened", unit);
  // Assigning an empty unit closes the file and clears the name, layout and position.
  u = DirectUnit{};
  return df_ok;
}

int Rlendf(int unit) {
  if (!valid_unit(unit)) return report(df_bad_unit, "Rlendf: invalid logical unit: %d", unit);
  const DirectUnit& u = unit_at(unit);
  if (!u.busy()) return report(df_not_open, "Rlendf: Unit %d is not opened", unit);
  // Lengths are not negative, so a negative result can only be an error code.
  return u.record_length;
}

int Readdf(int unit, int n, std::span<const DfTarget> targets) {
  if (!valid_unit(unit)) return report(df_bad_unit, "Readdf: invalid logical unit %d", unit);
  DirectUnit& u = unit_at(unit);
  if (!u.busy()) return report(df_not_open, "Readdf: Unit %d is not opened", unit);
  std::FILE* file = u.file.get();
  // The record after the last one needs no seek, as the stream already stands at its start.
  if (u.last_record < 0 || n != u.last_record + 1) {
    // Record 3 with a length of 7 starts at byte 14. Record 0 gives a negative offset and is
    // refused below.
    const long offset = (static_cast<long>(n) - 1) * u.record_length;
    bool placed = offset >= 0 && std::fseek(file, 0, SEEK_END) == 0;
    // The position at the end of the file is its size, which the offset must stay under.
    placed = placed && offset < std::ftell(file) && std::fseek(file, offset, SEEK_SET) == 0;
    if (!placed) {
      u.last_record = -1;
      return report(df_no_record, "Readdf: Cannot acces record #%d on unit #%d", n, unit);
    }
  }
  std::string line;
  if (!read_line(file, line)) {
    u.last_record = -1;
    return report(df_read_error, "Readdf: Cannot read record #%d on unit #%d", n, unit);
  }
  int c = 0;
  // Passes over the line end and gives back the byte after it, which leaves the stream at the next
  // record for a sequential read.
  while (is_line_end(c = std::fgetc(file))) {
  }
  if (c != EOF) std::ungetc(c, file);
  u.last_record = n;
  // The result is df_ok once the line has been read, even if the scan stops early.
  scan_line(line, u.layout, targets);
  return df_ok;
}

// The unit is not reserved: it stays free until Opendf succeeds on it.
int Freedf() {
  for (int unit = 0; unit < df_units; ++unit) {
    if (!unit_at(unit).busy()) return unit;
  }
  return -1;
}

void reset_direct_files() { direct_units() = {}; }

}  // namespace zmt::data
