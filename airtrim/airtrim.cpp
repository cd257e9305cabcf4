#include "airtrim/airtrim.h"

#include <string>

#include "airtrim/htable.h"
#include "airtrim/level.h"
#include "airtrim/probe.h"
#include "airtrim/relink.h"
#include "airtrim/runsetup.h"
#include "airtrim/say.h"
#include "airtrim/toolprofile.h"
#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "stockgeom/zbuffer.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/runmark.h"
#include "system/separator.h"
#include "system/units.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

constexpr const char* identification = "@(#)airtrim\t1.13 01/25/00 ZEMTRA VERSION \"";
constexpr int input_unit = 10;
constexpr int output_unit = 11;
// The output is written beside its name and put in its place at the normal
// end only; the moves of a run that stops on the way are kept apart.
constexpr const char* output_name = "$ZMTZONE/airtrim.res";
constexpr const char* partial_name = "$ZMTZONE/airtrim.res.partial";
// Room for the expanded output name; no name is cut.
constexpr std::size_t name_room = 4096;

[[noreturn]] void stop_on(const RunError& e) { sys::errfatal(e.number, e.text); }

// The moves written until a stop, for a look at where it happened.
[[noreturn]] void stop_keeping_partial_output() {
  rio::close(output_unit);
  sys::move_beside(output_name, partial_name);
  rio::stop();
}

[[noreturn]] void too_many_points() {
  say("too many points");
  stop_keeping_partial_output();
}

[[noreturn]] void stop_on_collision(const Collision& c) {
  say("Tool collision at point:");
  rio::write_free(rio::console, {c.at.x, c.at.y, c.at.z});
  rio::write_free(rio::console, {"z_tool-z_stock=", c.depth});
  stop_keeping_partial_output();
}

// Created only now that every input is known good.
void create_output(float radius, std::int32_t integer) {
  data::crfres(output_unit, sys::beside_name(output_name), integer, radius);
}

void replace_output() {
  if (sys::replace_from_beside(output_name) == 0) return;
  std::string name = output_name;
  sys::expand_path_string(name, name_room);
  stop_on({run_error, "cannot replace " + name});
}

void open_input(const RunSetup& s, ToolpathLines& in, float& radius, std::int32_t& integer) {
  int status = 0;
  sys::openseq(input_unit, s.toolpath_name, 1, status);
  if (status != sys::opensq_ok || in.header(radius, integer) != LineRead::move) {
    stop_on({run_error, "cannot read the toolpath " + s.toolpath_name});
  }
}

// Every level of the input through the relinking, a path break before each
// level once a point was kept.
void trim_levels(const RunSetup& s, ToolpathLines& in, Trimmer& trimmer) {
  Level level;
  PointArray samples;
  for (std::int32_t levels = 0;;) {
    if (s.verbose) say("lecture_niveau: ");
    const LevelEnd end = lecture_niveau(in, level);
    if (end == LevelEnd::too_many_points) too_many_points();
    if (end == LevelEnd::bad_line) {
      stop_on({run_error, "line " + std::to_string(in.line_number()) + " is not a move in " +
                              s.toolpath_name});
    }
    if (level.count() == 0) return;
    ++levels;
    rio::write_free(rio::console, {"NZ: ", levels, std::int32_t{level.count()}});
    if (trimmer.started()) {
      data::ecores(output_unit, sys::separator_value, sys::separator_value, sys::separator_value,
                   data::move_path_break);
    }
    const LevelStatus status = process_level(level, trimmer, samples);
    if (status == LevelStatus::collision) stop_on_collision(trimmer.collision());
    if (status == LevelStatus::too_many_samples) too_many_points();
  }
}

void release(const RunSetup& s) {
  zbuf_free_tool(s.trim.cut);
  zbuf_free_tool(s.trim.clear);
  zbuf_free_tool(s.trim.air);
  geom::wf_free_grid();
  htable_destroy();
}

}  // namespace

int run_airtrim() {
  sys::errident(0, identification);
  RunSetup s;
  if (RunError e = set_up_run(s)) stop_on(e);
  if (probe_asked()) {
    probe_stock(s.trim);
    rio::stop();
  }
  ToolpathLines in(input_unit);
  float radius = 0.0f;
  std::int32_t integer = 0;
  open_input(s, in, radius, integer);
  create_output(radius, integer);
  Trimmer trimmer(s.trim, [](float x, float y, float z, std::int32_t code) {
    data::ecores(output_unit, x, y, z, code);
  });
  trim_levels(s, in, trimmer);
  const Point& last = trimmer.last_kept();
  data::ecores(output_unit, last.x, last.y, s.trim.safe_height, data::move_rapid);
  rio::close(input_unit);
  if (!rio::close(output_unit))
    sys::fatalerr1("ecores", "Error writing to file on unit %", output_unit);
  if (s.verbose) {
    say("SAVE SECTIONS apres.res: ");
    dump_about_toolpath(s, "apres.res");
  }
  rio::write_free(rio::console, {"NB UPDATE: ", trimmer.updates()});
  release(s);
  replace_output();
  sys::errend();
  return 0;
}

}  // namespace zmt::air
