#include "partdata/unitview.h"

#include <string>
#include <string_view>

#include "partdata/toolpath.h"
#include "platform/fixed_text.h"
#include "platform/fs.h"
#include "platform/recio.h"
#include "system/entryfile.h"
#include "system/expand.h"
#include "system/journal.h"
#include "system/recfile.h"
#include "system/units.h"
#include "system/zone.h"

namespace zmt::data {
namespace {

namespace rio = platform::rio;
using platform::FixedText;

constexpr int gap_entry = 31;
constexpr int gap_text_length = 60;
constexpr int safety_entry = 41;
constexpr int safety_text_length = 40;

// The unit code and factor of the process, fixed on the first request.
struct UnitCache {
  int code = 0;  // 0 until determined
  float factor = 1.0f;
  std::string zone_problem;  // the first failure to read the zone's entries
};

UnitCache& unit_cache() {
  static UnitCache cache;
  return cache;
}

// Only an entry that is not there is absent: a zone.inf that cannot be read,
// or that was damaged and set aside, is a failure that the run must show.
void note_zone_read(UnitCache& cache, int cursor) {
  if (!cache.zone_problem.empty()) return;
  const std::string path = sys::zone_directory() + "/zone.inf";
  // A zone.inf that is not there holds no entry, whatever its access met
  // (the file it makes for a moment may be refused).
  const platform::InputCheck check = platform::check_input(path);
  if (cursor < 0 && cursor != sys::WF_NOREC && !check.absent()) {
    cache.zone_problem =
        path + ": " + (check.readable() ? "cannot be read as zone information" : check.reason);
  } else if (!sys::entry_files_set_aside().empty()) {
    cache.zone_problem = sys::entry_files_set_aside().front() + " was damaged and is set aside";
  }
}

void determine_units(UnitCache& cache) {
  std::string units(81, ' ');
  units.replace(0, 9, "$ZMTUNITS");
  sys::expchaine(units);
  cache.code = platform::equal_padded(units, "inch") ? unit_inch : unit_millimetre;
  float factor = 0.0f;
  int cursor = 0;
  sys::wzone_get_ec(cursor, factor);
  cache.factor = (cursor < 0 || !(factor > 0.0f)) ? 1.0f : factor;
  note_zone_read(cache, cursor);
}

const UnitCache& units() {
  UnitCache& cache = unit_cache();
  if (cache.code == 0) determine_units(cache);
  return cache;
}

// A free-format value that a stored text must begin with; a text that does
// not is a failed read of the record layer, which names what it read.
float leading_value(const FixedText& text, std::string_view what) {
  float value = 0.0f;
  if (rio::read_free(text, {&value}) != rio::Io::ok) {
    rio::runtime_stop("read", rio::internal_file,
                      std::string(what) + " does not begin with a number");
  }
  return value;
}

// The text of a numbered entry of the tool's journal; cursor > 0 when found.
FixedText journal_text(int tool, int code, int& cursor) {
  FixedText text(safety_text_length);
  cursor = 0;
  sys::wjournal_get_code(tool, cursor, code, text.data(), safety_text_length);
  return text;
}

}  // namespace

void unitsys(int& code, float& factor) {
  const UnitCache& cache = units();
  code = cache.code;
  factor = cache.factor;
}

int unitcode() { return units().code; }

float unitscale() { return units().factor; }

std::string zone_read_problem() {
  units();
  return unit_cache().zone_problem;
}

float inchfactor(int code) { return code == unit_inch ? inches_per_millimetre : 1.0f; }

float inchratio() { return inchfactor(unitcode()) / unitscale(); }

int unitcheck(int code) { return code == unit_inch ? unit_inch : unit_millimetre; }

float readgap() {
  FixedText text(gap_text_length);
  int cursor = 0;
  int code = gap_entry;
  sys::wzone_get_code(cursor, code, text.data(), gap_text_length);
  note_zone_read(unit_cache(), cursor);
  if (cursor <= 0) return 0.0f;
  return leading_value(text, "zone entry 31");
}

void writegap(float gap) {
  FixedText old(gap_text_length);
  int cursor = 0;
  int code = gap_entry;
  sys::wzone_get_code(cursor, code, old.data(), gap_text_length);
  if (cursor < 0) cursor = 0;
  FixedText text(gap_text_length);
  // The word is blank-filled to its 20 columns (an A edit would put a
  // shorter text at the right of its field).
  const FixedText word(20, "   gap");
  rio::write_fmt(text, "(f10.3,a20)", {gap, word.view()});
  sys::wzone_put_code(cursor, code, text.data(), gap_text_length);
}

bool readmul(int tool, std::array<float, 4>& window) {
  const int unit = sys::freeunit();
  if (unit < 0) return false;
  int status = 0;
  sys::opensq(unit, tool_file(tool, ".mul"), 1, status);
  if (status != sys::opensq_ok) return false;
  bool read = true;
  for (int line = 1; line <= 9 && read; ++line)
    read = rio::read_fmt(unit, "(A)", {}) == rio::Io::ok;
  std::array<float, 4> values = window;
  read = read && rio::read_free(unit, {&values[0], &values[1]}) == rio::Io::ok &&
         rio::read_free(unit, {&values[2], &values[3]}) == rio::Io::ok;
  rio::close(unit);
  if (!read) return false;
  const float factor = unitscale();
  for (std::size_t i = 0; i < values.size(); ++i) window[i] = values[i] * factor;
  return true;
}

int safety_height_tool(int tool) { return tool > 1000 ? tool % 10000 : tool; }

void readzma(int unit, int tool, float& height, int& found) {
  found = 0;
  const int reduced = safety_height_tool(tool);
  int cursor = 0;
  const FixedText entry = journal_text(reduced, safety_entry, cursor);
  if (cursor > 0) {
    height = leading_value(entry, "tool journal entry 41");
    found = 1;
    return;
  }
  const std::string name = tool_file(reduced, ".zma");
  int status = 0;
  sys::opensq(unit, name, 1, status);
  if (status != sys::opensq_ok) return;
  rio::write_free(rio::console, {std::string_view("    ")});
  rio::write_free(rio::console, {std::string_view(" !!! attention vous utilisez outil.zma !!!"),
                                 std::string_view(name)});
  rio::write_free(rio::console, {std::string_view("    ")});
  float value = 0.0f;
  const rio::Io got = rio::read_free(unit, {&value});
  rio::close(unit);
  if (got != rio::Io::ok) rio::runtime_stop("read", unit, name + " does not begin with a number");
  height = value;
  writezma(reduced, height, found);
}

void writezma(int tool, float height, int& done) {
  const int reduced = safety_height_tool(tool);
  // The journal entry is the height's main store: it is written even when
  // the file cannot be created.
  write_zma_file(tool_file(reduced, ".zma"), height);
  done = put_safety_entry(reduced, height) ? 1 : 0;
}

bool write_zma_file(std::string_view name, float height) {
  const int unit = sys::freeunit();
  int status = sys::opensq_open_failed;
  if (unit >= 0) sys::opensq(unit, name, 2, status);
  if (status != sys::opensq_ok) return false;
  const bool written = rio::write_free(unit, {height}) == rio::Io::ok;
  return rio::close(unit) && written;
}

bool put_safety_entry(int tool, float height) {
  // The look-up's cursor goes on to the put as it is: the entry's record to
  // rewrite, or the look-up's error, which the put takes as a search for a
  // deleted record from that record on.
  int cursor = 0;
  journal_text(tool, safety_entry, cursor);
  FixedText text(safety_text_length);
  rio::write_free(text, {height, std::string_view("   outil.zma")});
  int tool_number = tool;
  int code = safety_entry;
  sys::wjournal_put_code(tool_number, cursor, code, text.data(), safety_text_length);
  return cursor > 0;
}

void reset_units() { unit_cache() = UnitCache{}; }

}  // namespace zmt::data
