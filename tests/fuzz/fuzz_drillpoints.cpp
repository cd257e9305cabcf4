// drillpath's point inputs: the input holds outil<N>.lim and outil<N>.per
// (cut by fuzzkit's split). The limit contours are chained from the first,
// the drilling points read from the second with and without them, and the
// zigzag grid over a window kept inside an odd number of the contours, as
// read_drill_parameters does.
#include <cstdint>
#include <string>
#include <vector>

#include "drillpath/drillparam.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

constexpr drill::PointHeights heights{27.0f, 12.0f};
// A window of 11 x 11 grid points.
constexpr drill::GridWindow grid{10.0f, true, 0.0f, 100.0f, 0.0f, 100.0f};

void read(const std::string& lim, const std::string& per) {
  std::vector<drill::LimitContour> contours;
  drill::read_limit_contours(lim, contours);
  std::vector<drill::DrillPoint> points;
  std::string problem;
  drill::read_point_file(per, &contours, heights, points, problem);
  drill::read_point_file(per, nullptr, heights, points, problem);
  drill::zigzag_grid(grid, &contours, heights, points);
}

void reset() { fuzz::reset_system(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_zone();
  const auto parts = fuzz::split(data, size, 2);
  const std::string lim = fuzz::zone_dir() + "/outil5.lim";
  const std::string per = fuzz::zone_dir() + "/outil5.per";
  fuzz::write_file(lim, parts[0]);
  fuzz::write_file(per, parts[1]);
  fuzz::guarded([&] { read(lim, per); }, reset);
  return 0;
}
