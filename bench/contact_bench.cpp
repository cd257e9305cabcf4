// Contact heights per second of drillpath's projection kernel, one thread:
// the point query of drillpath (proj_segment at a drilling point) and the
// highest contact along a traverse of 10 mm (proj_highest) over a
// sphere cap (grid of 81 x 81 points, radius 40) and over a wavy grid
// surface of 20,000 facets (101 x 101 points over 100 x 100 mm), for a ball
// of radius 2 and of radius 8. The zone is laid by the fixture writer once
// per surface and tool; the queries walk a fixed table of random points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "drillpath/projinit.h"
#include "drillpath/projsearch.h"
#include "drillpath/tests/kernel_zone.h"
#include "drillpath/tests/part_shapes.h"

namespace {

using namespace zmt::drill;

enum Surface { sphere_cap = 0, wavy_grid = 1 };

testing::SurfacePoint wave(double x, double y) {
  const double a = 3.0, kx = 1.0 / 8.0, ky = 1.0 / 11.0;
  const double z = a * std::sin(kx * x) * std::cos(ky * y);
  const double zx = a * kx * std::cos(kx * x) * std::cos(ky * y);
  const double zy = -a * ky * std::sin(kx * x) * std::sin(ky * y);
  const double n = std::sqrt(1 + zx * zx + zy * zy);
  return {x, y, z, -zx / n, -zy / n, 1 / n};
}

std::string part_of(Surface surface) {
  const std::string grid = surface == sphere_cap
                               ? testing::grid_json(81, 81, -20, 20, -20, 20, testing::sphere(40))
                               : testing::grid_json(101, 101, -50, 50, -50, 50, wave);
  const std::string box = surface == sphere_cap ? testing::box_json(-20, 20, -20, 20, 28, 40)
                                                : testing::box_json(-50, 50, -50, 50, -3, 3);
  return R"({"entities": [{"type": 1, "usis": [)" + grid + R"(], "box": )" + box + "}]}";
}

// The zone and kernel of the last surface and tool asked for.
struct Setup {
  Surface surface;
  int radius;
  std::unique_ptr<testing::KernelZone> zone;
};

bool set_up(Surface surface, int radius) {
  static Setup current{sphere_cap, 0, nullptr};
  if (current.zone && current.surface == surface && current.radius == radius) return true;
  current.zone.reset();
  current = {surface, radius, std::make_unique<testing::KernelZone>()};
  try {
    current.zone->parameters({{1, 1}, {2, 5}, {3, radius}, {4, radius}, {17, -99999}});
    current.zone->database(part_of(surface));
  } catch (const std::exception&) {
    current.zone.reset();
    return false;
  }
  proj_init(1);
  return true;
}

// The fixed table of random points of a surface's reach.
std::vector<PlanePoint> random_points(Surface surface) {
  const double reach = surface == sphere_cap ? 15.0 : 40.0;
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> coordinate(static_cast<float>(-reach),
                                                   static_cast<float>(reach));
  std::vector<PlanePoint> points(1024);
  for (PlanePoint& p : points) p = {coordinate(random), coordinate(random), 0.0f};
  return points;
}

// Lays the zone of the benchmark's arguments (surface, tool radius) and
// gives the points queried on it; none when the zone could not be laid.
std::vector<PlanePoint> laid_points(benchmark::State& state) {
  const auto surface = static_cast<Surface>(state.range(0));
  if (!set_up(surface, static_cast<int>(state.range(1)))) {
    state.SkipWithError("the zone could not be laid");
    return {};
  }
  return random_points(surface);
}

benchmark::Counter rate(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ContactHeight(benchmark::State& state) {
  const std::vector<PlanePoint> points = laid_points(state);
  if (points.empty()) return;
  std::vector<PlanePoint> output;
  std::size_t next = 0;
  for (auto _ : state) {
    const PlanePoint& p = points[next++ % points.size()];
    int flag = 2;
    proj_segment(p.x, p.y, p.x, p.y, 1.0f, output, flag);
    benchmark::DoNotOptimize(output.front().z);
  }
  state.counters["queries/s"] = rate(state);
}

// The highest contact along a traverse of 10 mm from each point, as
// drillpath asks for it between every two holes it drills.
void TraverseHeight(benchmark::State& state) {
  const std::vector<PlanePoint> points = laid_points(state);
  if (points.empty()) return;
  std::size_t next = 0;
  for (auto _ : state) {
    const PlanePoint& p = points[next % points.size()];
    const float turn = static_cast<float>(next++ % 16) * 0.3927f;
    benchmark::DoNotOptimize(
        proj_highest(p.x, p.y, p.x + 10.0f * std::cos(turn), p.y + 10.0f * std::sin(turn)));
  }
  state.counters["traverses/s"] = rate(state);
}

BENCHMARK(ContactHeight)
    ->ArgNames({"surface", "radius"})
    ->Args({sphere_cap, 2})
    ->Args({sphere_cap, 8})
    ->Args({wavy_grid, 2})
    ->Args({wavy_grid, 8})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TraverseHeight)
    ->ArgNames({"surface", "radius"})
    ->Args({sphere_cap, 2})
    ->Args({sphere_cap, 8})
    ->Args({wavy_grid, 2})
    ->Args({wavy_grid, 8})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
