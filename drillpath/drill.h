// The drilling toolpath: the table of drilling points, the toolpath file
// outil<N>.res and its writers, and the drilling cycles (a single plunge,
// pecking with a short retract, pecking with a return to the top) written
// at each kept point.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zmt::drill {

inline constexpr int max_drill_points = 100000;
// X, Y and top Z of a dropped point.
inline constexpr float dropped_point = -99999.0f;
// Tool parameter 17 when no depth limit is set.
inline constexpr float no_depth_limit = -99999.0f;

// Bounds that no real job reaches (a 25 mm hole at a peck step of 0.01 mm
// is 2,500 pecks; 100,000 holes of 50 pecks are 15 million lines): a job
// past either is refused with a numbered error before anything is written.
inline constexpr float max_pecks_per_hole = 10000.0f;
inline constexpr long long max_toolpath_lines = 20000000;  // about 740 MB

// drillpath's numbered error of a file or a job that the run cannot take.
inline constexpr int error_input = 100;

// Cycle types of tool parameter 78.
inline constexpr int cycle_plunge = 2;
inline constexpr int cycle_peck_retract = 3;
inline constexpr int cycle_peck_return = 4;

// One drilling point: X and Y in CALCUL, top Z, bottom Z and the index of the
// limit contour that holds it (0-based; 0 when the limits are off).
struct DrillPoint {
  float x = 0;
  float y = 0;
  float top = 0;
  float bottom = 0;
  int contour = 0;
  bool dropped() const { return top == dropped_point; }
};

// What the cycles take from the tool parameters: the cycle type (parameter
// 78 truncated), the peck step (19) and the retract distance (79).
struct CycleSettings {
  int type = 0;
  float step = 0;
  float retract = 0;
};

// What the parameter reader hands to the cycle generators: the tool's
// values and the table of drilling points.
struct DrillRun {
  int tool = 0;                        // n, parameter 2 truncated
  float corner_radius = 0;             // parameter 3
  float header_value = 0;              // parameter 4, or 3 when 4 is 0
  float top = 0;                       // the top Z of every point
  float depth_limit = no_depth_limit;  // parameter 17
  float clearance_offset = 0;          // parameter 18
  bool limits = false;                 // parameter 40 not 0
  float variant = 0;                   // parameter 101
  CycleSettings cycle;
  std::vector<DrillPoint> points;
};

// The toolpath file being written: a C stream whose every write is checked,
// and the lines written; without a stream the lines are only counted.
struct ResFile {
  std::FILE* stream = nullptr;
  std::string path;
  bool failed = false;
  long long lines = 0;
};

// The generators: they set up the projection kernel, take the contact height
// of the tool under every point, drop the points without a usable contact
// (and those the depth limit leaves nothing to drill), each said on the
// console with the count at the end, apply the depth limit (also where the
// tool touches nothing, but only where nothing of the part lies under it),
// refuse a job past the bounds above, and write outil<N>.res: the header, a
// rapid at the clearance height, one cycle per kept point with rapids to its
// top between the points (rising over the part where its contact along the
// way stands above the top), and a last rapid at the clearance height;
// contour by contour when the limits are on. The clearance height, the base
// plus parameter 18 but never below a height the toolpath travels at, is
// known once the traverses are. The toolpath is written beside its name; at
// the end it is put in place with the clearance height in outil<N>.zma and
// journal entry 41, all three under the journal's lock, so that two runs at
// once leave the three of one of them. A store that fails ends the run with
// a numbered error naming the file. drill_to_contact drills down to the
// contact, drill_to_higher to the higher of the contact and the point's own
// bottom.
void drill_to_contact(DrillRun& run, float& clearance_base, int& count);
void drill_to_higher(DrillRun& run, float& clearance_base, int& count);

// Opens the file with the standard buffered open; when that fails, prints
// "*** Cannot open file <path> in mode <mode>." and ends the process with
// status -1.
ResFile open_file_or_exit(const std::string& path, const char* mode);
// "%10.3f%10d%10d%6d": the value, the integer, 0 and 0.
void write_res_header(ResFile& file, float value, int integer);
// "%10.3f%10.3f%10.3f%6d".
void write_res_move(ResFile& file, float x, float y, float z, int code);
// Flushes and closes the file; when a write, the flush or the close failed,
// prints " *** Cannot write the toolpath file <path>" and ends the process
// with status -1, the run marker left in place.
void close_res_or_exit(ResFile& file);

// The cycles at (x, y) from the top Z down to the bottom Z. A peck step that
// is not positive and finite writes the pecking cycles as for a step longer
// than the hole: a rapid to the top and one cutting move.
void plunge_cycle(ResFile& file, float x, float y, float top, float bottom);
void peck_cycle_retract(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                        float bottom);
void peck_cycle_return(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                       float bottom);
// The cycle of the type; any other type writes nothing.
void drill_cycle(ResFile& file, const CycleSettings& settings, int type, float x, float y,
                 float top, float bottom);
// The cycle of the settings' type.
void emit_cycle(ResFile& file, const CycleSettings& settings, float x, float y, float top,
                float bottom);

// The first point j from the search position up to the count whose contour
// is the current contour: its X, Y and top Z, and the search position j + 1.
// When there is none, x, y and top are left and the current contour moves to
// the next one.
void next_contour_point(const std::vector<DrillPoint>& points, float& x, float& y, float& top,
                        int& search, int& contour, int count);

}  // namespace zmt::drill
