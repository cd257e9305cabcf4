// levellinker: z-level toolpaths of the current tool. Reads the machining
// levels of $TMP/ugv.bin one by one, orders and links the contours of each
// level and writes the tool's toolpath file; the stock grid follows the
// material that the written moves remove.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "levellinker/chargfi.h"
#include "levellinker/linkmove.h"
#include "levellinker/niveau.h"
#include "levellinker/param.h"
#include "levellinker/ranger.h"
#include "levellinker/region.h"
#include "levellinker/runvalues.h"
#include "levellinker/sequence.h"
#include "levellinker/ugvstream.h"
#include "partdata/toolpath.h"
#include "stockgeom/bezier.h"
#include "stockgeom/cutter.h"
#include "stockgeom/zbuffer.h"
#include "system/files.h"
#include "system/runmark.h"
#include "system/usage.h"

namespace {

using namespace zmt;
using namespace zmt::ll;

constexpr const char* kIdentification = "@(#)main\t1.24 02/09/00 ZEMTRA VERSION";
constexpr std::string_view kUsage =
    "Usage: levellinker\n"
    "Z-level toolpath of the current tool ($TMP/outil.par): orders and links the\n"
    "contours of the machining levels of $TMP/ugv.bin and writes $ZMTZONE/outil<N>.res.\n"
    "No arguments. Needs ZMTZONE (the zone), ZMTTMPDIR (its $TMP; or ZMTTMP and ZMTCONF) and\n"
    "ZMTUNITS, or a configuration in ZMTHOME that defines them.\n";

// A problem that the run survives, on the console (after the progress line)
// and in the error journal.
void warn(const std::string& text) {
  std::printf("\n");
  sys::errmsg(text);
}

// A stream that stopped for another reason than its clean end after a level.
void report_stream_end(const LoadEnd& end, int levels) {
  const StreamState& s = stream_state();
  if (!s.order_word_complete) warn("The level stream ugv.bin has no complete order word");
  if (end.how == StreamEnd::unknown_letter) {
    warn("The level stream ugv.bin holds an unknown record after level " + std::to_string(levels) +
         "; the rest is ignored");
  } else if (end.partial_level || end.how == StreamEnd::short_record) {
    warn("The level stream ugv.bin ends inside level " + std::to_string(levels + 1) +
         "; that level is not machined");
  }
}

// Level step and intermediate step follow the levels as they come: the two
// run values that main changes.
void follow_level_step(RunValues& v, float previous_z, float z, int has_level_file) {
  if (has_level_file == 1 && previous_z - z > 0.0f) v.level_step = previous_z - z;
  if (v.level_step < v.intermediate_step) v.intermediate_step = 0.0f;
}

// Orders, links and writes one level.
void machine_level(LevelWriter& writer, const RunValues& v, Niveau& level, int level_number,
                   int has_drill_point) {
  std::vector<int> tilot;
  std::vector<int> link_sequence(1, 0);
  int n = 0;
  int m = 0;
  if (order_contours(level, n, tilot, v.lateral_step) != 0) {
    warn("Level " + std::to_string(level_number) + " holds " + std::to_string(level.count()) +
         " contours, more than " + std::to_string(kMaxLevelContours) + "; it is not machined");
    return;
  }
  // The material's side is taken from the contours as the level gives them
  // (the ordering has only marked them), so that the message names them so.
  LevelRegion region;
  int contour = -1;
  if (region.build(level, contour) == RegionSides::ambiguous) {
    warn("Level " + std::to_string(level_number) + ": the material side of contour " +
         std::to_string(contour + 1) +
         " cannot be told, it turns the other way from the level's other outermost "
         "contours; the level is not machined");
    return;
  }
  reorder_level(level, n, tilot);
  if (level.count() > 2) {
    link_contours(level, n, tilot, m, link_sequence, v);
  } else {
    link_few_contours(level, n, tilot, m, link_sequence, v);
  }
  Niveau specials;
  copy_special_contours(level, specials);
  adjust_curve_ends(level, specials, v.lateral_step);
  writer.write_level(level, m, link_sequence, v.half_lateral_step, has_drill_point, &region);
}

void dump_stock_if_asked(const RunValues& v) {
  // Only the file's presence counts: it is never opened (a FIFO would block).
  if (sys::file_exists("debug") != 1) return;
  std::printf("   CREATION de PIECE.RES...  \n");
  const MachiningBox& b = machining_box();
  const float r = v.tool_radius;
  geom::zbuf_dump_res_window("piece.res", b.xmin - r, b.xmax + r, b.ymin - r, b.ymax + r, 3,
                             data::move_stock_grid);
}

}  // namespace

int main(int argc, char** argv) {
  const sys::CommandLine line = sys::check_command_line(argc, argv, argc == 1);
  if (line != sys::CommandLine::run) return sys::show_usage(line, kUsage);
  geom::nurbslib_static_init();
  sys::errident(0, kIdentification);

  const LinkerSetup setup = read_linker_parameters(1.0f);
  if (setup.stop) stop_run(*setup.stop);
  RunValues& values = run_values();
  const RunValues& v = values;

  // The level stream opens before the toolpath is written, and the
  // toolpath is written beside the old one, which it replaces only at the
  // end of a run that went well: a run that fails or is killed leaves the
  // previous toolpath whole.
  std::FILE* stream = nurbsbin_open(setup.stream_name, "r+b");
  if (stream == nullptr) stop_run(nurbsbin_open_failure(setup.stream_name, "r+b"));
  const std::string written_name = sys::beside_name(setup.toolpath_name);
  std::FILE* file = nurbsbin_open(written_name, "w+");
  if (file == nullptr) stop_run(nurbsbin_open_failure(written_name, "w+"));
  ToolpathOut out(file);
  out.header(v.tool_radius);
  std::printf("\n");

  // What passes from one level to the next: the writer state, the last
  // point and the first-level flag, the end of the level before.
  LevelHandover handover;
  const MachiningBox& b = machining_box();
  LevelWriter writer(out, v, handover, WindowBox{b.xmin, b.xmax, b.ymin, b.ymax});
  Niveau level;
  LoadEnd end;
  int levels = 0;
  float previous_z = 0.0f;
  while (load_level(stream, level, end) == 1) {
    ++levels;
    std::printf("   Calculation in progress ...  Level %d \r", levels);
    const float z = level.z();
    if (levels > 1) follow_level_step(values, previous_z, z, setup.has_level_file);
    if (!level.is_empty()) machine_level(writer, v, level, levels, setup.has_drill_point);
    handover.end_level();
    previous_z = z;
    level.clear();
  }
  report_stream_end(end, levels);
  std::printf("\n\n");

  out.move(handover.link.last_x, handover.link.last_y, v.stock_top + v.clearance, data::move_rapid);
  const bool closed = std::fclose(file) == 0;
  if (out.failed() || !closed || sys::replace_from_beside(setup.toolpath_name) != 0) {
    std::remove(written_name.c_str());
    stop_run({" *** Cannot write the toolpath file " + setup.toolpath_name + "\n", -1});
  }

  dump_stock_if_asked(v);
  geom::zbuf_free();
  geom::zbuf_delete_cutter(v.cutter_index);
  sys::errend();
  return 0;
}
