// The job's units and two small files of a tool: the unit code of the
// installation (ZMTUNITS) and the unit factor of the job (zone entry EC),
// the zone's gap (zone entry 31), the window of the tool view outil<N>.mul,
// and the tool's safety height (outil<N>.zma and tool journal entry 41).
//
// Lengths cross every file divided by the unit factor and are multiplied by
// it in memory. Unit code and factor are fixed once per process, on the first
// request for either.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zmt::data {

inline constexpr int unit_millimetre = 1;
inline constexpr int unit_inch = 2;
inline constexpr float inches_per_millimetre = 0.03937008f;

// The unit code and the unit factor, determined on first use and then kept.
void unitsys(int& code, float& factor);
int unitcode();
// The unit factor, by which every length read from a file is multiplied.
float unitscale();
// The first failure to read the zone's entries (the unit factor, the gap):
// "" when zone.inf read well or is absent, else what keeps the run from
// trusting its values (zone.inf cannot be read, or was damaged and set aside).
std::string zone_read_problem();
// Inches per working unit for code 2, else 1.
float inchfactor(int code);
// The inch factor of the current code divided by the unit factor.
float inchratio();
// 2 for code 2, else 1.
int unitcheck(int code);

// The gap of zone entry 31; 0 when the entry is absent.
float readgap();
// Stores the gap as zone entry 31 ("(f10.3,a20)": the value and "   gap").
void writegap(float gap);

// The four window values of lines 10 and 11 of the tool's view file,
// multiplied by the unit factor. Only when all four are read are they stored;
// otherwise the caller's values stay as they were and the result is false.
bool readmul(int tool, std::array<float, 4>& window);

// The tool's safety height: journal entry 41, else outil<N>.zma on the given
// unit (with a console warning; the value is then stored back with
// writezma). found is 1 when a height was delivered.
void readzma(int unit, int tool, float& height, int& found);
// Stores the safety height in outil<N>.zma and in journal entry 41; done is 1
// when the journal entry was stored.
void writezma(int tool, float height, int& done);
// The two stores of writezma apart, for a writer that keeps them with its
// toolpath: the line of outil<N>.zma written into the named file, and journal
// entry 41 of the tool given as it is (not reduced); false when it fails.
bool write_zma_file(std::string_view name, float height);
bool put_safety_entry(int tool, float height);

// The tool number whose safety-height files a toolpath number uses.
int safety_height_tool(int tool);

// Forgets the cached unit code and factor (tests).
void reset_units();

}  // namespace zmt::data
