// The stock grid raised from the stock sections. Kept apart from the section
// file routines so that the programs that only read sections do not carry
// the grid.
#include <algorithm>
#include <string>
#include <string_view>

#include "airtrim/section.h"
#include "platform/recio.h"
#include "stockgeom/zbuffer.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/reperes.h"
#include "system/units.h"

namespace zmt::air {
namespace {

constexpr int section_unit = 10;
constexpr std::size_t path_room = 4096;

Point in_calcul(const Point& p) {
  sys::Point3 q{p.x, p.y, p.z};
  sys::point_to_calcul(sys::machine_system, q);
  return Point{q[0], q[1], q[2]};
}

// Deposits every segment of the file's sections; highest takes the largest
// converted z of the segments' points. A point that no toolpath line could
// hold is refused, its file and section in `fault`.
int deposit_file(std::string_view name, float& highest, const PointCheck& writable,
                 std::string& fault) {
  int error = 0;
  sys::openunf(section_unit, name, 1, error);
  if (error != 0) return error == sys::files_not_found ? -21 : -25;
  std::int32_t h1 = 0, h2 = 0;
  int result = read_section_header(section_unit, h1, h2) ? 0 : -25;
  PointArray points;
  int end_flag = 0;
  for (int section = 1; result == 0; ++section) {
    SectionResult r = read_section(section_unit, points, end_flag);
    if (r.stop == SectionStop::damaged) result = -25;
    if (result != 0 || r.count == 0) break;
    for (int k = 1; k <= r.count && result == 0; ++k) {
      const Point p = get_point(points, k);
      if (writable(p) && writable(in_calcul(p))) continue;
      std::string path(name);
      sys::expand_path_string(path, path_room);
      fault = path + ", section " + std::to_string(section) + ", point " + std::to_string(k) +
              ": a value that no toolpath can hold";
      result = value_unfit;
    }
    for (int k = 1; k < r.count && result == 0; ++k) {
      Point a = in_calcul(get_point(points, k));
      Point b = in_calcul(get_point(points, k + 1));
      geom::zbuf_deposit_segment(a.x, a.y, a.z, b.x, b.y, b.z);
      highest = std::max({highest, a.z, b.z});
    }
    if (end_flag) break;
  }
  platform::rio::close(section_unit);
  return result;
}

}  // namespace

int stock_from_sections(float& stock_top, const PointCheck& writable, std::string& fault) {
  float highest = -99999.0f;
  for (std::string_view name : {"$TMP/brx.res", "$TMP/bry.res"}) {
    if (int result = deposit_file(name, highest, writable, fault); result != 0) return result;
  }
  stock_top = highest + 2.0f;
  return 0;
}

}  // namespace zmt::air
