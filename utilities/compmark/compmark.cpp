#include "utilities/compmark/compmark.h"

#include <cmath>
#include <string>
#include <string_view>

#include "partdata/toolpar.h"
#include "partdata/toolpath.h"
#include "partdata/unitview.h"
#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/files.h"
#include "system/runmark.h"
#include "system/units.h"

namespace zmt::util {
namespace rio = platform::rio;
namespace {

constexpr int output_unit = 11;
constexpr int input_unit = 13;
constexpr int parameter_error = 10;
constexpr int toolpath_error = 100;
constexpr int machining_type_parameter = 28;
constexpr int compensation_side_parameter = 34;
constexpr float run_tolerance = 0.001f;
// Room for one toolpath line; the items of a move come first in it.
constexpr std::size_t toolpath_line_width = 1024;

struct Toolpath {
  float radius = 0;
  int integer = 0;
  std::vector<Move> moves;
};

// A parameter truncated to an integer; a value no integer holds gives 0.
int truncated(float value) { return std::fabs(value) < 2.0e9f ? static_cast<int>(value) : 0; }

Move marker(int code) { return {data::marker_value, data::marker_value, data::marker_value, code}; }

// Point i starts a run when it is not a rapid move and moves in x or in y
// (each tested by itself) to the next point.
bool starts_run(const Move& a, const Move& b) {
  return a.code != data::move_rapid &&
         (std::fabs(a.x - b.x) > run_tolerance || std::fabs(a.y - b.y) > run_tolerance);
}

// The next line of the unit that holds anything; false at the end.
bool next_line(int unit, platform::FixedText& line, int& number) {
  do {
    if (rio::read_fmt(unit, "(A)", {&line}) != rio::Io::ok) return false;
    ++number;
  } while (line.trimmed_length() == 0);
  return true;
}

// The header as two reals, the second rounded half away from zero to the
// header integer; false when there is none.
bool read_header(Toolpath& path, int& number) {
  platform::FixedText line(toolpath_line_width);
  float integer = 0;
  if (!next_line(input_unit, line, number) ||
      rio::read_free(line, {&path.radius, &integer}) != rio::Io::ok ||
      !(std::fabs(integer) < 2.0e9f)) {
    return false;
  }
  path.integer = static_cast<int>(std::lround(integer));
  return data::header_fits(path.radius, path.integer);
}

[[noreturn]] void fail_on_line(int number, std::string_view what, const std::string& name) {
  rio::close(input_unit);
  sys::errfatal(toolpath_error,
                "line " + std::to_string(number) + " " + std::string(what) + " " + name);
}

// The moves up to the end of the file; a line that is not a move, or holds a
// value that the output line cannot hold, stops the run, and so does a
// toolpath that does not end with the rapid move of every writer (it was cut
// short): a damaged toolpath is never passed on as a shorter one.
void read_moves(Toolpath& path, int& number, const std::string& name) {
  platform::FixedText line(toolpath_line_width);
  while (next_line(input_unit, line, number)) {
    Move m;
    std::int32_t code = 0;
    if (rio::read_free(line, {&m.x, &m.y, &m.z, &code}) != rio::Io::ok) {
      fail_on_line(number, "is not a move in", name);
    }
    if (!data::move_fits(m.x, m.y, m.z, code)) {
      fail_on_line(number, "holds a value too wide for a toolpath in", name);
    }
    m.code = code;
    path.moves.push_back(m);
  }
  if (path.moves.empty() || path.moves.back().code != data::move_rapid) {
    rio::close(input_unit);
    sys::errfatal(toolpath_error,
                  "the toolpath " + name + " does not end with a rapid move: it is cut short");
  }
}

// The lines are shown exactly as they are, blanks included.
void banner() {
  for (std::string_view text :
       {" ", " ", "   Cutter compensation  -----> Curve machining  ", " ", " "}) {
    rio::write_fmt(rio::console, "(A)", {text});
  }
}

// The toolpath file of tool 0, written beside the old one and put in its
// place once whole, so that a run that fails or is killed leaves it as it was.
void write_output(const Toolpath& path, int on_code) {
  const std::string name = data::tool_file(0, ".res");
  data::crfres(output_unit, sys::beside_name(name), path.integer, path.radius);
  for (const Move& m : mark_compensation(path.moves, on_code)) {
    data::ecores(output_unit, m.x, m.y, m.z, m.code);
  }
  // Lines still buffered reach the file here; a failure is a failed write.
  if (!rio::close(output_unit))
    sys::fatalerr1("ecores", "Error writing to file on unit %", output_unit);
  if (sys::replace_from_beside(name) != 0) sys::errfatal(toolpath_error, "cannot replace " + name);
}

}  // namespace

int compensation_on_code(int side) {
  if (side == 1) return data::move_compensation_side1;
  if (side == 2) return data::move_compensation_side2;
  return 0;
}

std::vector<Move> mark_compensation(const std::vector<Move>& moves, int on_code) {
  std::vector<Move> out;
  const std::size_t n = moves.size();
  std::size_t s = 0;  // 0-based from here on
  while (s < n) {
    std::size_t g = s;
    while (g + 1 < n && !starts_run(moves[g], moves[g + 1])) out.push_back(moves[g++]);
    if (g + 1 >= n) {
      out.insert(out.end(), moves.begin() + static_cast<std::ptrdiff_t>(g), moves.end());
      return out;
    }
    out.push_back(moves[g]);
    out.push_back(marker(on_code));
    // The run's last point is the one before the next rapid move after g + 1,
    // else the last point of the toolpath.
    std::size_t last = n - 1;
    for (std::size_t i = g + 1; i + 1 < n; ++i) {
      if (moves[i + 1].code == data::move_rapid) {
        last = i;
        break;
      }
    }
    out.insert(out.end(), moves.begin() + static_cast<std::ptrdiff_t>(g + 1),
               moves.begin() + static_cast<std::ptrdiff_t>(last));
    out.push_back(marker(data::move_compensation_off));
    out.push_back(moves[last]);
    s = last + 1;
  }
  return out;
}

int run_compmark() {
  if (std::string problem = sys::zone_folder_problem(); !problem.empty()) {
    sys::errfatal(toolpath_error, problem);
  }
  data::ToolParameters parameters;
  data::readpar(parameters);
  if (parameters.value(1) == 0.0f) sys::errfatal(parameter_error, "outil.par");
  if (std::string problem = data::zone_read_problem(); !problem.empty()) {
    sys::errfatal(toolpath_error, problem);
  }
  const int machining_type = truncated(parameters.value(machining_type_parameter));
  const int tool = truncated(parameters.value(2));
  const int on_code =
      compensation_on_code(truncated(parameters.value(compensation_side_parameter)));
  if (machining_type != curve_machining_720 && machining_type != curve_machining_750) {
    sys::errend();
    return 0;
  }
  const std::string name = data::tool_file(tool, ".res");
  int status = 0;
  sys::openseq(input_unit, name, 1, status);
  // A curve-machining tool without its toolpath, or with one that is there
  // but cannot be read (a directory in its place), fails the run.
  if (status == sys::opensq_missing) sys::errfatal(toolpath_error, "no toolpath " + name);
  if (status != 0) {
    sys::errfatal(toolpath_error, "cannot read " + name + ": " + sys::inquire_input(name).reason);
  }
  banner();
  Toolpath path;
  int line_number = 0;
  if (!read_header(path, line_number)) {
    rio::close(input_unit);
    sys::errfatal(toolpath_error, "no toolpath header in " + name);
  }
  read_moves(path, line_number, name);
  rio::close(input_unit);
  write_output(path, on_code);
  sys::errend();
  return 0;
}

}  // namespace zmt::util
