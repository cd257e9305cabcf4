// The tool parameter record (140 numbered values and 140 texts) and its
// parameter files outil<N>.par; tool 0 is $TMP/outil.par, the current tool's
// parameters, which the calculation programs read at the start of a run.
//
// A file has one line per parameter: numbers and lengths as
// "(F14.5,A,I3,A,A)" (value, "   : ", number, " ", label), texts as
// "(I3,' :',A)". Lengths are stored divided by the unit factor, parameter 10
// also without the zone's gap. A failure shows as parameter 1 = 0, which
// callers test; the writers also return a status.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/fixed_text.h"

namespace zmt::data {

inline constexpr int parameter_count = 140;
inline constexpr std::size_t parameter_text_width = 80;

enum class ParameterType { number = 0, length = 1, text = 2 };

struct ToolParameters {
  explicit ToolParameters(std::size_t text_width = parameter_text_width);

  // Parameter i (1 to 140).
  float& value(int i) { return values[static_cast<std::size_t>(i - 1)]; }
  float value(int i) const { return values[static_cast<std::size_t>(i - 1)]; }
  platform::FixedText& text(int i) { return texts[static_cast<std::size_t>(i - 1)]; }
  const platform::FixedText& text(int i) const { return texts[static_cast<std::size_t>(i - 1)]; }

  std::array<float, parameter_count> values{};
  std::vector<platform::FixedText> texts;  // 140 texts of one width
};

using ParameterValues = std::array<float, parameter_count>;

// Status of the writers.
inline constexpr int par_ok = 0;
inline constexpr int par_open_failed = -21;
inline constexpr int par_write_failed = -26;

ParameterType parameter_type(int i);
// The line of texte.$ZMTLANG labelling parameter i; 0 for none, -1 for texts.
int parameter_label_line(int i);

// $TMP/outil.par with unit conversion.
void readpar(ToolParameters& record);
// Writes a copy of the record (texts of 80 characters) to $TMP/outil.par.
int writepar(const ToolParameters& record);
// outil<N>.par of the tool, without conversion.
void readparfile(int tool, ToolParameters& record);
int writeparfile(int tool, ToolParameters& record);
// With conversion; the writer converts the caller's record in place.
void readparconv(int tool, ToolParameters& record);
int writeparconv(int tool, ToolParameters& record);
// A parameter file named by the caller, used as given; no conversion.
void readparname(std::string_view name, ToolParameters& record);
int writeparname(std::string_view name, ToolParameters& record);
// The 140 lines from / to an open line file; parwrite is false when a line
// cannot be written.
void parlines(int handle, ToolParameters& record);
bool parwrite(int handle, ToolParameters& record);
// All values 0, all texts blank.
void parclear(ToolParameters& record);
// Conversion of the values for a file, and back after a read.
void partofile(ParameterValues& values);
void parfromfile(ParameterValues& values);
// 140 and 80: the size with which the programs make a record.
void getdims(int& count, int& width);

}  // namespace zmt::data
