// The windowed path base of the projection kernel: a copy in memory of the
// paths of the zone's path base ($ZMTZONE/base.dim and base.res) whose box
// meets the kernel's XY window, their points and vectors already carried
// into the calculation system CALCUL and disabled paths left out. It also
// creates $TMP/base.dim and $TMP/base.res, which stay empty record files.
//
// The copy is a directory, one entry per copied path from 1 (start and end
// index into the value store, the box in CALCUL and the path offset times
// the unit factor), and a value store holding the polylines in the layout of
// base.res (count m, the vector, m points), paths one after another from
// index 1.
#pragma once

#include <vector>

#include "drillpath/drec.h"
#include "partdata/pathbase.h"
#include "system/matrix.h"

namespace zmt::drill {

using sys::Point3;

// Status of the copy: made, or failed (no copy).
inline constexpr int inibase_ok = 0;
inline constexpr int inibase_failed = 1;

// The windowed copy and what the kernel's path-base routines keep with it.
struct WindowedBase {
  // Tool values of outinit2: a, the corner value to which each query adds its
  // allowance; b, the flat radius; and the unit factor.
  float a = 0;
  float b = 0;
  float factor = 1;
  // What the kernel gives its point heights: its mode flag and a height
  // added to the caller's lower height.
  int kernel_mode = 0;
  float kernel_height = 0;
  int entries = 0;  // directory entries made
  int status = inibase_ok;
  ArrayWord directory;  // two integers and seven reals per entry
  int directory_offset = 0;
  ArrayWord store;  // one real per value
  int store_offset = 0;
  int store_size = 0;  // values the store holds
  // The zone's path base (open for the run) and the copies in $TMP.
  int zone_dim = 0;
  int zone_res = 0;
  int tmp_dim = 0;
  int tmp_res = 0;
  int zone_dim_error = 0;
  int zone_res_error = 0;
  int zone_dim_records = 0;
  int zone_res_records = 0;
  // The entity whose state was read last, and whether it is active.
  int entity = -1;
  bool entity_active = true;
};

WindowedBase& windowed_base();

// Builds the copy for the window (x min, x max, y min, y max) and hands a and
// b to the kernel's path-base routines; status 0, or 1 after the message
// "erreur dans inibase" and the console pause.
void inibase(const float& a, const float& b, const float& xmin, const float& xmax,
             const float& ymin, const float& ymax);

// Path k of the zone's base.dim, as getpath decodes it: the path offset times
// the unit factor, start 0 when the path's entity is not active or the record
// cannot be read.
void readzonepath(int k, int& start, int& end, data::PathReals& reals, int& word10, int& entity);
// The polyline of the zone's base.res at the index, which moves to the next
// polyline; false when the values it needs lie beyond the file.
bool readzonepoly(int& index, std::vector<Point3>& points, Point3& vector);

// Room for the directory of n entries; false when refused.
bool winalloc(int n);
// Room for the store of values 1 to size; returns the first write index (1),
// 0 when refused.
int winstore(int size);
void winputentry(int i, int start, int end, const data::PathReals& reals);
// Entry i; start 0 for an entry the directory does not hold.
void wingetentry(int i, int& start, int& end, data::PathReals& reals);
// Appends the polyline at the index, which moves past it; false when the
// store cannot hold it.
bool winputpoly(int& index, const std::vector<Point3>& points, const Point3& vector);
// The polyline at the index, which moves to the next one; false when the
// store holds no polyline there.
bool wingetpoly(int& index, std::vector<Point3>& points, Point3& vector);
bool winputval(int index, float value);
// Value 0 outside the store.
float wingetval(int index);

// Defines CALCUL from the tool's outil<N>.mul scaled by the unit factor.
void loadmul2(int tool);

// Frees the copy, closes its files, forgets the state (tests).
void reset_windowed_base();

}  // namespace zmt::drill
