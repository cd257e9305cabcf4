/*
 * Moves a tool parameter record between memory and a line file in which the line number is the
 * parameter number. The entry points, by tool or by name, end in read_file or write_file, which
 * open the file, pass the handle to parlines or parwrite and close it. Unit conversion wraps
 * around this: partofile runs before a write and parfromfile after a read. The range tables decide
 * how each line is formatted, parsed and scaled. Written labels come from the process-wide texte
 * table, which parwrite loads before it formats a line.
 */
#include "partdata/toolpar.h"

#include <span>
#include <string>

#include "partdata/texttab.h"
#include "partdata/toolpath.h"
#include "partdata/unitview.h"
#include "platform/recio.h"
#include "system/units.h"

namespace zmt::data {
namespace {

namespace rio = platform::rio;
using platform::FixedText;

constexpr std::size_t line_width = 100;
// Longest line c2read delivers whole into this field.
constexpr std::size_t read_field_width = 1024;
constexpr int gap_parameter = 10;
constexpr int version_parameter = 44;
constexpr float written_version = 3.0f;
// How a zero number line looks from its last digits on, as in "0.00000   :  61": the second blank
// after the colon is the padding of a two-digit number in I3. Such a line in a text's place means
// a blank text.
constexpr std::string_view blank_text_mark = "0.00000   :  ";
constexpr int last_line_without_end = -25;

struct Range {
  int first, last;
};

// A parameter in neither range table is a plain number and is not scaled: 8 is a number, while 10
// lies in 9 to 20 and is a length.
constexpr Range length_ranges[] = {{3, 7},   {9, 20},  {36, 38},   {41, 41},  {43, 43},
                                   {48, 49}, {56, 56}, {58, 59},   {71, 72},  {75, 75},
                                   {79, 79}, {91, 95}, {102, 105}, {108, 111}};
constexpr Range text_ranges[] = {{61, 69}, {81, 90}, {131, 140}};

// Label lines by runs of parameters: first, last, line of the first.
struct LabelRun {
  int first, last, line;
};
constexpr LabelRun label_runs[] = {
    {1, 1, 197},   {2, 2, 198},   {3, 3, 70},    {4, 4, 199},   {5, 5, 87},    {6, 6, 203},
    {7, 7, 85},    {8, 8, 339},   {9, 9, 72},    {10, 10, 84},  {11, 11, 153}, {12, 12, 126},
    {13, 16, 63},  {17, 17, 68},  {18, 18, 181}, {19, 19, 102}, {20, 20, 108}, {21, 21, 82},
    {22, 22, 136}, {23, 23, 96},  {24, 24, 98},  {25, 25, 94},  {26, 26, 100}, {27, 27, 106},
    {28, 28, 201}, {29, 29, 202}, {30, 33, 204}, {34, 34, 200}, {35, 38, 228}, {39, 39, 176},
    {40, 43, 252}, {44, 44, 258}, {45, 45, 266}, {46, 46, 307}, {47, 47, 308}, {48, 48, 311},
    {49, 49, 312}, {50, 50, 321}, {51, 51, 324}, {52, 59, 340}, {60, 60, 358}, {70, 70, 350},
    {71, 77, 351}, {78, 78, 359}, {79, 79, 360}, {91, 113, 361}};

constexpr bool in_ranges(int i, std::span<const Range> ranges) {
  for (const Range& r : ranges) {
    if (i >= r.first && i <= r.last) return true;
  }
  return false;
}

// The label of a number or length parameter in the file: the label line's
// text cut just after the first dot of a dotted leader, else to its length.
std::string file_label(int i) {
  const LabelLine* line = texte_line(parameter_label_line(i));
  if (line == nullptr) return {};
  // Positions count from 1 and 0 means not found, so the position also serves as the length:
  // "Radius . . ." has its leader at 8 and gives "Radius .".
  const std::size_t leader = line->text.index(". .");
  const std::size_t length = leader != 0 ? leader : static_cast<std::size_t>(line->length);
  return line->text.str().substr(0, length);
}

FixedText parameter_line(int i, const ToolParameters& record) {
  FixedText line(line_width);
  const auto number = static_cast<std::int32_t>(i);
  if (parameter_type(i) == ParameterType::text) {
    const std::string text = record.text(i).trimmed();
    rio::write_fmt(line, "(I3,' :',A)", {number, std::string_view(text.empty() ? " " : text)});
  } else if (parameter_label_line(i) > 0) {
    const std::string label = file_label(i);
    rio::write_fmt(line, "(F14.5,A,I3,A,A)",
                   {record.value(i), std::string_view("   : "), number, std::string_view(" "),
                    std::string_view(label)});
  } else {
    rio::write_fmt(line, "(F14.5,A,I3,A)",
                   {record.value(i), std::string_view("   : "), number, std::string_view(" ")});
  }
  return line;
}

// Parses line i into the record; false when the line holds no value.
bool parse_line(int i, const FixedText& line, ToolParameters& record) {
  if (parameter_type(i) != ParameterType::text) {
    return rio::read_fmt(line, "(F14.0)", {&record.value(i)}) == rio::Io::ok;
  }
  if (line.index(blank_text_mark) != 0) return true;
  // The first colon ends the number, so a text may hold colons itself: " 61 :a:b" has it at
  // position 5 and gives "a:b". A line without a colon is taken whole.
  const std::size_t colon = line.index(":");
  record.text(i) = colon == 0 ? line.view() : line.view().substr(colon);
  return true;
}

void fail(ToolParameters& record) { record.value(1) = 0.0f; }

void read_file(std::string_view name, ToolParameters& record) {
  int handle = -1;
  int status = 0;
  sys::c2open(handle, name, 1, status);
  // The record is not cleared on this path: apart from parameter 1 it keeps what the caller had in
  // it.
  if (status != 0 || handle < 0) {
    fail(record);
    return;
  }
  parlines(handle, record);
  sys::c2close(handle, status);
}

int write_file(std::string_view name, ToolParameters& record) {
  int handle = -1;
  int status = 0;
  sys::c2open(handle, name, 2, status);
  if (status != 0 || handle < 0) {
    fail(record);
    return par_open_failed;
  }
  bool written = parwrite(handle, record);
  // Closed even after a failed line, and the close status counts too: a file whose lines were all
  // accepted still fails if it cannot be closed.
  sys::c2close(handle, status);
  if (written && status == 0) return par_ok;
  // A parameter file that did not reach the disc whole is no parameter file.
  fail(record);
  return par_write_failed;
}

template <typename Convert>
void for_each_length(ParameterValues& values, Convert convert) {
  for (int i = 1; i <= parameter_count; ++i) {
    if (parameter_type(i) == ParameterType::length) {
      float& v = values[static_cast<std::size_t>(i - 1)];
      v = convert(v);
    }
  }
}

}  // namespace

ToolParameters::ToolParameters(std::size_t text_width)
    : texts(parameter_count, FixedText(text_width)) {}

ParameterType parameter_type(int i) {
  if (in_ranges(i, text_ranges)) return ParameterType::text;
  if (in_ranges(i, length_ranges)) return ParameterType::length;
  return ParameterType::number;
}

int parameter_label_line(int i) {
  if (parameter_type(i) == ParameterType::text) return -1;
  for (const LabelRun& run : label_runs) {
    if (i >= run.first && i <= run.last) return run.line + (i - run.first);
  }
  return 0;
}

void readpar(ToolParameters& record) { readparconv(0, record); }

// The copy is needed because the conversion and the version stamp change the record they work on.
// A failure also marks just the copy, so here the returned status is the caller's sign of it.
int writepar(const ToolParameters& record) {
  ToolParameters copy(parameter_text_width);
  copy.values = record.values;
  for (int i = 1; i <= parameter_count; ++i) copy.text(i) = record.text(i).view();
  return writeparconv(0, copy);
}

void readparfile(int tool, ToolParameters& record) { read_file(tool_file(tool, ".par"), record); }

int writeparfile(int tool, ToolParameters& record) {
  return write_file(tool_file(tool, ".par"), record);
}

void readparconv(int tool, ToolParameters& record) {
  readparfile(tool, record);
  parfromfile(record.values);
}

// Afterwards the record holds file units, so writing it again would convert twice: with factor 2 a
// length of 10 becomes 5, then 2.5.
int writeparconv(int tool, ToolParameters& record) {
  partofile(record.values);
  return writeparfile(tool, record);
}

void readparname(std::string_view name, ToolParameters& record) { read_file(name, record); }

int writeparname(std::string_view name, ToolParameters& record) { return write_file(name, record); }

void parlines(int handle, ToolParameters& record) {
  // Cleared first, so that parameters beyond the end of a short file read as 0 or blank. An empty
  // file thus leaves parameter 1 at 0, the same sign as a failure.
  parclear(record);
  std::string field(read_field_width, ' ');
  for (int i = 1; i <= parameter_count; ++i) {
    int status = 0;
    sys::c2read(handle, field, status);
    if (status == -23) return;  // a short file is no error
    const bool last = status == last_line_without_end;
    const FixedText line(line_width, field);
    // Tested on the wide field, since the cut to 100 columns would hide the excess; trailing
    // blanks beyond column 100 do no harm.
    const bool too_long = platform::trimmed_length(field) > line_width;
    if ((status != 0 && !last) || too_long || !parse_line(i, line, record)) {
      fail(record);
      return;
    }
    if (last) return;
  }
}

bool parwrite(int handle, ToolParameters& record) {
  loadtexte();
  // Overwrites whatever the caller had in parameter 44, in the caller's own record.
  record.value(version_parameter) = written_version;
  bool written = true;
  for (int i = 1; i <= parameter_count; ++i) {
    int status = 0;
    sys::c2write(handle, parameter_line(i, record).view(), status);
    // A failed line does not stop the loop; later successes cannot clear the failure.
    written = written && status == 0;
  }
  return written;
}

void parclear(ToolParameters& record) {
  record.values.fill(0.0f);
  for (FixedText& text : record.texts) text = "";
}

// The gap is in file units, so it is scaled before it is taken off a value not yet divided. With
// factor 2 and gap 1.5, parameter 10 goes from 10 to 7, then to 3.5.
void partofile(ParameterValues& values) {
  const float factor = unitscale();
  values[gap_parameter - 1] -= readgap() * factor;
  if (factor != 1.0f) for_each_length(values, [factor](float v) { return v / factor; });
}

// Exact reverse order: the gap is added while the value is still in file units, so 3.5 + 1.5 = 5
// and times 2 gives 10 again. A gap changed between write and read shifts parameter 10.
void parfromfile(ParameterValues& values) {
  const float factor = unitscale();
  values[gap_parameter - 1] += readgap();
  if (factor != 1.0f) for_each_length(values, [factor](float v) { return v * factor; });
}

void getdims(int& count, int& width) {
  count = parameter_count;
  width = static_cast<int>(parameter_text_width);
}

}  // namespace zmt::data
