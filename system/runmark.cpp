#include "system/runmark.h"

#include <cstdio>
#include <string>

#include "platform/fs.h"
#include "platform/recio.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/fixtext.h"
#include "system/units.h"

namespace zmt::sys {
namespace rio = platform::rio;
namespace {

constexpr const char* marker_name = "$TMP/erreur.tmp";
constexpr const char* journal_name = "$TMP/zmterror.prg";
constexpr const char* start_journal_name = "$TMP/journal";
constexpr std::size_t message_field = 200;
constexpr std::size_t marker_path_room = 4096;

// The identification and whether the protocol's start already ran.
struct RunMarker {
  platform::FixedText identification{identification_length};
  bool started = false;
};

RunMarker& run_marker() {
  static RunMarker marker;
  return marker;
}

std::string trimmed(std::string_view text) {
  return std::string(text.substr(0, platform::trimmed_length(text)));
}

void console_line(std::string_view text) { rio::write_free(rio::console, {text}); }

// The marker's full name, as the refusal shows it.
std::string marker_path() {
  std::string path = marker_name;
  expand_path_string(path, marker_path_room);
  return path;
}

// Shows the first line of the marker left by the previous program and how
// to go on, and stops.
[[noreturn]] void refuse_start(const std::string& path) {
  console_line(" A previous error has been detected. Previous program was:");
  platform::FixedText line(150);
  int unit = freeunit();
  int status = opensq_open_failed;
  if (unit > 0) opensq(unit, marker_name, 1, status);
  if (status == opensq_ok) {
    if (rio::read_fmt(unit, "(a)", {&line}) != rio::Io::ok) line = "";
    rio::close(unit);
  }
  std::string previous = line.trimmed();
  console_line(" - " + (previous.empty() ? std::string("<unknown>") : previous));
  console_line(" To run again, mend that error and remove " + path);
  rio::stop();
}

[[noreturn]] void cannot_create_marker() {
  console_line(run_marker().identification.view());
  console_line("Cannot open erreur.tmp");
  rio::stop();
}

// The marker's one line: the identification as a free-format record.
std::string marker_line() {
  const std::string ident = run_marker().identification.trimmed();
  const rio::Out item = std::string_view(ident);
  return rio::free_record({&item, 1}) + "\n";
}

// The check and the marker in one step: the exclusive create fails on a
// marker that exists, so that of two runs started together on one $TMP
// exactly one goes on.
void create_marker_exclusively() {
  const std::string path = marker_path();
  switch (platform::create_exclusive(path, marker_line())) {
    case platform::CreateResult::created: return;
    case platform::CreateResult::exists: refuse_start(path);
    case platform::CreateResult::failed: cannot_create_marker();
  }
}

// The marker written over any earlier one (a start that skips the check).
void overwrite_marker() {
  const platform::FixedText& ident = run_marker().identification;
  int unit = freeunit();
  int status = opensq_open_failed;
  if (unit > 0) opensq(unit, marker_name, 2, status);
  if (status != opensq_ok) cannot_create_marker();
  rio::write_free(unit, {std::string_view(ident.trimmed())});
  rio::close(unit);
}

struct Clock {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};

Clock read_clock() {
  Clock c;
  ostime(c.hour, c.minute, c.second);
  osdate(c.day, c.month, c.year);
  return c;
}

// The date, error and program lines of a numbered fatal error.
bool write_error_lines(int unit, const Clock& c, int number, const std::string& text) {
  const std::string ident = run_marker().identification.trimmed();
  bool ok = rio::write_fmt(unit, "(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)",
                           {c.day, c.month, c.year, c.hour, c.minute, c.second}) == rio::Io::ok;
  ok = rio::write_fmt(unit, "(A,I4,A,A)",
                      {" Error number ", number, " : ", std::string_view(text)}) == rio::Io::ok &&
       ok;
  ok = rio::write_fmt(unit, "(A,A)", {" in program : ", std::string_view(ident)}) == rio::Io::ok &&
       ok;
  return ok;
}

// Appends to the error journal through `write`; a journal that cannot be
// opened or written is shown on the console and the caller goes on.
template <typename Write>
void append_to_journal(Write write) {
  int unit = freeunit();
  int status = opensq_open_failed;
  if (unit > 0) openseq(unit, journal_name, 3, status);
  if (status != opensq_ok) {
    rio::write_free(rio::console, {" Error opening zmterror.prg. ", status, unit});
    return;
  }
  bool written = write(unit);
  if (!rio::close(unit) || !written) console_line(" Error writing zmterror.prg. ");
}

// A value in exactly `width` positions, asterisks when it does not fit.
std::string value_field(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > width)
    return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

const platform::FixedText& identification() { return run_marker().identification; }

void set_identification(std::string_view text) { run_marker().identification = text; }

void errident(int flag, std::string_view text) {
  set_identification(text);
  errstart(flag);
}

void errstart(int flag) {
  RunMarker& marker = run_marker();
  if (marker.started) return;
  marker.started = true;
  int ignored = 0;
  wfbdel(start_journal_name, ignored);
  if (flag == 1) {
    overwrite_marker();
  } else {
    create_marker_exclusively();
  }
}

void errend() {
  int ignored = 0;
  wfbdel(marker_name, ignored);
}

void werrend() { errend(); }

void errfatal(int number, std::string_view text) {
  errstart(1);
  Clock clock = read_clock();
  std::string message = trimmed(text);
  console_line(" *** The following error(s) occurred ***");
  write_error_lines(rio::console, clock, number, message);
  append_to_journal([&](int unit) { return write_error_lines(unit, clock, number, message); });
  rio::stop();
}

void errmsg(std::string_view text) {
  std::string message = trimmed(text);
  console_line(message);
  append_to_journal(
      [&](int unit) { return rio::write_free(unit, {std::string_view(message)}) == rio::Io::ok; });
}

std::string fill_message(std::string_view message, std::span<const int> values) {
  // The message stands between parentheses so that its leading and trailing
  // blanks survive; it is cut so that the closing one always fits the field.
  std::string field = "(" + std::string(message.substr(0, message_field - 2)) + ")";
  for (int value : values) {
    std::size_t at = field.find('%');
    if (at == std::string::npos) break;
    int width = ndigits(value) - '0';
    field = field.substr(0, at) + value_field(value, width) + trimmed(field.substr(at + 1));
    if (field.size() > message_field) field.resize(message_field);
  }
  std::string shown = trimmed(field).substr(1);
  if (!shown.empty() && shown.back() == ')') shown.pop_back();
  return shown;
}

void fatalerr(std::string_view routine, std::string_view message, std::span<const int> values) {
  fatal_text(routine, fill_message(message, values));
}

void fatal_text(std::string_view routine, std::string_view text) {
  if (platform::trimmed_length(routine) > 0) {
    console_line("Fatal error in " + std::string(routine) + " : ");
  }
  console_line(text);
  console_line("Program terminated.");
  rio::stop();
}

void fatalerr1(std::string_view routine, std::string_view message, int value) {
  const int values[] = {value};
  fatalerr(routine, message, values);
}

void taboverflow(std::string_view routine, std::string_view table, int maximum, int index) {
  if (maximum >= index) return;
  std::string message = "Table " + std::string(table) + " overflow, index=% > max=%";
  const int values[] = {index, maximum};
  fatalerr(routine, message.substr(0, 80), values);
}

void reset_run_marker() { run_marker() = RunMarker{}; }

}  // namespace zmt::sys
