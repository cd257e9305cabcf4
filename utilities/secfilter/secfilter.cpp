#include "utilities/secfilter/secfilter.h"

#include <cmath>
#include <string>
#include <string_view>

#include "platform/recio.h"
#include "system/files.h"
#include "system/runmark.h"
#include "system/units.h"
#include "utilities/section_input.h"

namespace zmt::util {
namespace rio = platform::rio;
namespace {

constexpr int input_unit = 10;
constexpr int output_unit = 11;  // also the unit of the tolerance file, closed before
constexpr std::string_view input_name = "$TMP/bin.res";
constexpr std::string_view output_name = "$TMP/diff.res";

// Removes the output written so far.
void discard_output() { rio::close(output_unit, true); }

[[noreturn]] void fail_output(std::string_view what, std::string_view name) {
  discard_output();
  fail_on_file(what, name);
}

void show_dropped(const air::PointArray& points, int count) {
  const air::Point& first = air::get_point(points, 1);
  const air::Point& last = air::get_point(points, count);
  rio::write_free(rio::console, {"nombre de segments:", count});
  rio::write_free(rio::console, {"premier:", first.x, first.y, first.z});
  rio::write_free(rio::console, {"dernier:", last.x, last.y, last.z});
}

// Copies the kept sections to the output.
void filter_sections(std::int32_t h2, float eps, bool debug) {
  air::PointArray points;
  int end_flag = 0;
  for (;;) {
    air::SectionResult r = read_checked_section(input_unit, input_name, points, end_flag,
                                                max_filter_points, discard_output);
    if (r.count == 0) break;
    if (section_is_kept(air::get_point(points, 1), air::get_point(points, r.count), h2, eps)) {
      if (!air::write_section(output_unit, points, 1, r.count)) {
        fail_output("cannot write file:", output_name);
      }
    } else if (debug) {
      show_dropped(points, r.count);
    }
    if (end_flag) break;
  }
}

}  // namespace

bool section_is_kept(const air::Point& first, const air::Point& last, std::int32_t h2, float eps) {
  float a = h2 == 1 ? std::fabs(last.x - first.x) : std::fabs(last.y - first.y);
  float b = std::fabs(last.z - first.z);
  return a > eps || b > eps;
}

int run_secfilter() {
  open_section_input(input_unit, input_name);
  float eps = read_number_file(output_unit, "$TMP/eps");
  // The header is read and checked before the output is replaced.
  std::int32_t h1 = 0, h2 = 0;
  read_section_input_header(input_unit, input_name, h1, h2);
  if (h2 != 0 && h2 != 1) {
    sys::errfatal(section_run_error, "header value " + std::to_string(h2) +
                                         " is neither 0 nor 1 in " + expanded_name(input_name));
  }
  bool debug = sys::fexist("$TMP/dbug.dat") == 1;
  // The output is written beside its name and put in its place at the end
  // of a run that went well: a run that fails leaves it as it was.
  int ignored = 0;
  sys::openunf(output_unit, sys::beside_name(output_name), 2, ignored);
  if (!air::write_section_header(output_unit, h1, h2) || !air::write_end_record(output_unit)) {
    fail_output("cannot write file:", output_name);
  }
  filter_sections(h2, eps, debug);
  if (!rio::close(output_unit)) fail_on_file("cannot write file:", output_name);
  rio::close(input_unit);
  if (sys::replace_from_beside(output_name) != 0) fail_on_file("cannot replace file:", output_name);
  sys::errend();
  return 0;
}

}  // namespace zmt::util
