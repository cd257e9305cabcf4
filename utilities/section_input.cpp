/*
 * Wraps the opening and reading of section and number files so that callers need no error
 * handling: a call either returns usable data or does not return. Opening comes first, then the
 * header, then the sections one by one. When an open fails, the path is examined afterwards to
 * choose the message.
 */
#include "utilities/section_input.h"

#include "platform/fs.h"
#include "platform/recio.h"
#include "system/expand.h"
#include "system/runmark.h"
#include "system/units.h"

namespace zmt::util {
namespace rio = platform::rio;

std::string expanded_name(std::string_view name) {
  std::string text(name);
  sys::expand_path_string(text, 1024);
  return text;
}

void fail_on_file(std::string_view what, std::string_view name) {
  sys::errfatal(section_run_error, std::string(what) + " " + expanded_name(name));
}

namespace {

// What stands where an input was looked for and could not be read: nothing,
// something that is no regular file, or a file that does not open.
[[noreturn]] void fail_on_missing(std::string_view name) {
  // Runs only after a failed open, to explain it. The order matters: absence and file kind are
  // ruled out first, so what remains is reported with the reason from the check.
  const platform::InputCheck check = platform::check_input(expanded_name(name));
  if (check.absent()) fail_on_file("file not found:", name);
  if (check.state == platform::InputState::not_regular) fail_on_file("not a file:", name);
  sys::errfatal(section_run_error, "cannot read " + expanded_name(name) + ": " + check.reason);
}

}  // namespace

void open_section_input(int unit, std::string_view name) {
  int error = 0;
  sys::openunf(unit, name, 1, error);
  if (error != 0) fail_on_missing(name);
}

void read_section_input_header(int unit, std::string_view name, std::int32_t& h1,
                               std::int32_t& h2) {
  if (!air::read_section_header(unit, h1, h2)) fail_on_file("damaged section file:", name);
}

float read_number_file(int unit, std::string_view name) {
  int status = 0;
  sys::openseq(unit, name, 1, status);
  if (status != 0) fail_on_missing(name);
  float number = 0.0f;
  rio::Io io = rio::read_free(unit, {&number});
  // Closed before the status is tested, so the unit is free on either outcome; run_secfilter opens
  // its output on the same unit next.
  rio::close(unit);
  if (io != rio::Io::ok) fail_on_file("no number in file:", name);
  return number;
}

air::SectionResult read_checked_section(int unit, std::string_view name, air::PointArray& points,
                                        int& end_flag, std::size_t capacity,
                                        const std::function<void()>& discard_outputs) {
  air::SectionResult r = air::read_section(unit, points, end_flag, capacity);
  // Output must be discarded before the error call, which does not return. With a capacity of
  // 10000, a section of 10001 points ends here.
  if (r.stop == air::SectionStop::overflow) {
    discard_outputs();
    sys::errfatal(section_run_error, "procedure section variable sec");
  }
  if (r.stop == air::SectionStop::damaged) {
    discard_outputs();
    fail_on_file("damaged section file:", name);
  }
  // A count of 0 is passed through as no error; filter_sections takes it as the end of the input.
  return r;
}

}  // namespace zmt::util
