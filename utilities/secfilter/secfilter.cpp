#include "utilities/secfilter/secfilter.h"

#include <cmath>
#include <string>
#include <string_view>

#include "platform/recio.h"
#include "system/expand.h"
#include "system/runmark.h"
#include "system/units.h"

namespace zmt::util {
namespace rio = platform::rio;
namespace {

constexpr int error_number = 100;
constexpr int input_unit = 10;
constexpr int output_unit = 11;  // also the unit of the tolerance file, closed before
constexpr std::string_view input_name = "$TMP/bin.res";
constexpr std::string_view output_name = "$TMP/diff.res";

std::string expanded(std::string_view name) {
  std::string text(name);
  sys::expand_path_string(text, 1024);
  return text;
}

[[noreturn]] void fail(std::string_view what, std::string_view name) {
  sys::errfatal(error_number, std::string(what) + " " + expanded(name));
}

// Ends the run after removing the output written so far.
[[noreturn]] void fail_output(std::string_view what, std::string_view name) {
  rio::close(output_unit, true);
  fail(what, name);
}

float read_eps() {
  constexpr std::string_view name = "$TMP/eps";
  int status = 0;
  sys::openseq(output_unit, name, 1, status);
  if (status != 0) fail("file not found:", name);
  float eps = 0.0f;
  rio::Io io = rio::read_free(output_unit, {&eps});
  rio::close(output_unit);
  if (io != rio::Io::ok) fail("no number in file:", name);
  return eps;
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
    air::SectionResult r = air::read_section(input_unit, points, end_flag, max_filter_points);
    if (r.stop == air::SectionStop::overflow) {
      rio::close(output_unit, true);
      sys::errfatal(error_number, "procedure section variable sec");
    }
    if (r.stop == air::SectionStop::damaged) fail_output("damaged section file:", input_name);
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
  int error = 0;
  sys::openunf(input_unit, input_name, 1, error);
  if (error != 0) fail("file not found:", input_name);
  float eps = read_eps();
  // The header is read and checked before the output is replaced.
  std::int32_t h1 = 0, h2 = 0;
  if (!air::read_section_header(input_unit, h1, h2)) fail("damaged section file:", input_name);
  if (h2 != 0 && h2 != 1) {
    sys::errfatal(error_number, "header value " + std::to_string(h2) + " is neither 0 nor 1 in " +
                                    expanded(input_name));
  }
  bool debug = sys::fexist("$TMP/dbug.dat") == 1;
  int ignored = 0;
  sys::openunf(output_unit, output_name, 2, ignored);
  if (!air::write_section_header(output_unit, h1, h2) || !air::write_end_record(output_unit)) {
    fail_output("cannot write file:", output_name);
  }
  filter_sections(h2, eps, debug);
  if (!rio::close(output_unit)) fail("cannot write file:", output_name);
  rio::close(input_unit);
  sys::errend();
  return 0;
}

}  // namespace zmt::util
