/*
 * Answers tool-height queries by presenting the windowed path base as a data::HeightPaths, which
 * data::paths_profile samples along a segment in that segment's own frame. The point query is a
 * very short segment, and the maximum is taken from a segment's profile. Tool values and kernel
 * settings live in the shared windowed_base(), so outinit2 and set_kernel_values must run before
 * the queries that depend on them. The dump walks the same entries without a frame.
 */
#include "drillpath/toolz2.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "drillpath/inibase.h"
#include "partdata/toolpath.h"
#include "partdata/transfrm.h"
#include "partdata/unitview.h"
#include "platform/recio.h"
#include "system/separator.h"

namespace zmt::drill {

namespace {

namespace rio = platform::rio;

// Samples of at least 2, the step from a sagitta of 0.5, offsets counted
// from rp + offset = 1.
constexpr data::HeightRules windowed_rules{0.5f, 2.0f, 1.0f};
// The point height is taken along this length in y.
constexpr float point_run = 0.02f;
constexpr std::string_view dump_name = "outil900.res";

bool is_separator(const Point3& p) {
  return p[0] > sys::separator_threshold || p[1] > sys::separator_threshold ||
         p[2] > sys::separator_threshold;
}

// The windowed copy: entries 1 to the number made, already in CALCUL.
class WindowedPaths final : public data::HeightPaths {
 public:
  int first_path() const override { return 1; }
  int last_path() const override { return windowed_base().entries; }
  // Returns false for an entry whose start is 0, leaving box and offset untouched. reals holds the
  // x range, y range, z range and then the path offset.
  bool path(int k, const data::Frame& frame, sys::Box& box, float& offset, int& start,
            int& end) override {
    data::PathReals reals{};
    wingetentry(k, start, end, reals);
    if (start == 0) return false;
    offset = reals[6];
    // The frame box of the XY box from its four corners.
    box = {999999, -999999, 999999, -999999, reals[4], reals[5]};
    // All four corners are needed because a turned frame can make any of them extreme: a 20 by 20
    // square turned by 45 degrees spans about 28.28 each way.
    for (float x : {reals[0], reals[1]}) {
      for (float y : {reals[2], reals[3]}) {
        Point3 corner{};
        data::frameapply({x, y, 0}, corner, frame);
        data::boxgrow(corner[0], corner[1], reals[4], box);
      }
    }
    return true;
  }
  void polyline(int& index, const data::Frame& frame, std::vector<Point3>& points,
                Point3& vector) override {
    Point3 raw{};
    // A failed read pushes index past any end, so a walk on index < end stops instead of repeating
    // the same polyline.
    if (!wingetpoly(index, points, raw)) {
      points.clear();
      index = std::numeric_limits<int>::max();
      return;
    }
    for (Point3& p : points) {
      // Separators bypass the frame: a rotation could bring their coordinates under the threshold
      // and turn them into ordinary points.
      if (is_separator(p)) {
        p = {sys::separator_value, sys::separator_value, sys::separator_value};
      } else {
        // The copy keeps the input intact while p is being overwritten.
        data::frameapply(Point3(p), p, frame);
      }
    }
    data::frameapply(raw, vector, frame);
  }
};

data::HeightTool windowed_tool() { return {windowed_base().a, windowed_base().b}; }

}  // namespace

void outinit2(const float& a, const float& b) {
  WindowedBase& w = windowed_base();
  w.factor = data::unitscale();
  w.a = a;
  w.b = b;
}

void set_kernel_values(int mode, float height) {
  windowed_base().kernel_mode = mode;
  windowed_base().kernel_height = height;
}

void dumpbase2(int unit, float p, float b) {
  if (!rio::open_text(unit, std::string(dump_name), rio::Status::unknown)) return;
  rio::write_fmt(unit, "(f10.3,2i10,i6)",
                 {2.0f, std::int32_t{0}, std::int32_t{0}, std::int32_t{0}});
  const auto end_record = [unit] {
    rio::write_fmt(unit, "(3F10.3,I6)",
                   {sys::separator_value, sys::separator_value, sys::separator_value,
                    std::int32_t{data::move_polyline_end}});
  };
  std::vector<Point3> points;
  for (int i = 1; i <= windowed_base().entries; ++i) {
    int start = 0, end = 0;
    data::PathReals reals{};
    wingetentry(i, start, end, reals);
    if (start == 0) continue;
    rio::write_free(rio::console, {reals[0], reals[1], reals[2], reals[3], std::int32_t{start},
                                   std::int32_t{end}});
    // Only wingetpoly advances index, hence the break when it fails.
    for (int index = start; index < end;) {
      Point3 vector{};
      if (!wingetpoly(index, points, vector)) break;
      data::offset_polyline(points, vector, reals[6] + p, b);
      for (const Point3& point : points) {
        // A separator inside a polyline and the polyline's end write the same record, so point,
        // separator, point gives two closed runs.
        if (point[0] > sys::separator_threshold) {
          end_record();
        } else {
          rio::write_fmt(unit, "(3F10.3,I6)",
                         {point[0], point[1], point[2], std::int32_t{data::move_cut}});
        }
      }
      end_record();
    }
  }
  rio::close(unit);
}

void toolzpt2(float x, float y, float p, float lower, float& z, int& failure) {
  WindowedPaths paths;
  float q = 1;
  std::vector<Point3> profile;
  data::paths_profile(paths, windowed_rules, windowed_tool(), x, y, x, y + point_run, p, q,
                      profile);
  // An empty profile skips the kernel's rules below, leaving z at nothing_under_tool.
  failure = profile.empty() ? 1 : 0;
  z = data::profile_highest(profile, data::nothing_under_tool);
  if (failure != 0) return;
  const WindowedBase& w = windowed_base();
  const float h = lower + w.kernel_height;
  // Mode 2 needs this test, since the next one skips it: with h = 12 a height of 3 stays 3, but
  // nothing under the tool becomes 12.
  if (z <= data::nothing_under_tool && w.kernel_mode > 0) z = h;
  if (z < h && w.kernel_mode < 2) z = h;
}

// The kernel's mode and height are not applied to profiles.
void toolzseg2(float x1, float y1, float x2, float y2, float p, float& q,
               std::vector<Point3>& profile) {
  WindowedPaths paths;
  data::paths_profile(paths, windowed_rules, windowed_tool(), x1, y1, x2, y2, p, q, profile);
}

void toolzmax2(float x1, float y1, float x2, float y2, float& highest, float fallback, float p,
               float& q, std::vector<Point3>& profile) {
  toolzseg2(x1, y1, x2, y2, p, q, profile);
  highest = data::profile_highest(profile, fallback);
}

}  // namespace zmt::drill
