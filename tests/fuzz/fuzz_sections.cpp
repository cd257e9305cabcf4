// Section files (the sequential binary records of the numeric layers): the
// input, after a selector byte, is read as freeends and secfilter read it,
// with the readers that drop near points, or as a text section file.
#include <cstdint>

#include "airtrim/section.h"
#include "platform/recio.h"
#include "system/units.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

constexpr int unit = 10;
constexpr int max_sections = 256;

void read_binary(const std::string& path, int how) {
  int error = 0;
  sys::openunf(unit, path, 1, error);
  if (error != 0) return;
  std::int32_t h1 = 0, h2 = 0;
  if (!air::read_section_header(unit, h1, h2)) return;
  air::PointArray points;
  int end_flag = 0;
  for (int k = 0; k < max_sections && end_flag == 0; ++k) {
    int code = 0;
    air::SectionResult r = how == 0 ? air::read_section(unit, points, end_flag, 100000)
                           : how == 1
                               ? air::read_section_distinct(unit, points, end_flag)
                               : air::read_section_distinct_code(unit, points, end_flag, code);
    if (r.count == 0 && r.stop != air::SectionStop::end_record) break;
  }
}

void read_text(const std::string& path) {
  int status = 0;
  sys::openseq(unit, path, 1, status);
  if (status != 0) return;
  air::PointArray points;
  int end_flag = 0;
  for (int k = 0; k < max_sections && end_flag == 0; ++k) {
    if (air::read_text_section(unit, points, end_flag).count == 0) break;
  }
}

void reset() { fuzz::reset_system(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int how = data[0] % 4;
  const std::string path = fuzz::tmp_dir() + "/bin.res";
  fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  fuzz::guarded([&] { how == 3 ? read_text(path) : read_binary(path, how); }, reset);
  return 0;
}
