// Set-up of the projection kernel: the tool and its tables, the work window
// (the window of the tool view widened by 100), the scratch files, and the
// part geometry of the window loaded as offset points, that is part points
// moved to where the tool's reference point stands when it touches them:
// grid surfaces cut into patches, section polylines gathered into bundles,
// curves cut into pieces.
#pragma once

#include <array>

#include "drillpath/projstate.h"

namespace zmt::drill {

// Mode 2 and below loads the part geometry of the window; above 1 it also
// builds the windowed path base. drillpath calls it once with 2.
void proj_init(int mode);
// The kernel's stand-alone entry: proj_init in mode 1 (no program calls it).
void proj_init_standalone();

// Loads the surface entities of the part database whose box meets the work
// window (xmin, xmax, ymin, ymax) widened by f + c + their offset + 2, and
// gives the range of their offsets (zmin offset at most 0).
void read_part_window(float xmin, float xmax, float ymin, float ymax, float c, float f,
                      float& zmin_offset, float& zmax_offset);

// One grid surface from its size record (the record after its kind record)
// into patches of 11 x 11 points sharing their borders and up to two strips;
// the record index moves past the grid. False when its records end early
// (nothing is stored then).
bool read_grid_surface(int& record, float unit, float c, float f, float offset);

// One section entity from its first count record into bundles of
// polylines, stored when they meet the work window; the record index moves
// past the closing count of 0. False when its records end early.
bool read_section_bundles(int& record, float unit, float c, float f, float offset,
                          const std::array<float, 4>& window);

// The curves of the part database in the work window, cut into pieces at
// separators once a piece holds more than 200 nodes.
void read_curve_pieces();

// Entity i of the table: the box is stored widened by 1 on every side.
void store_entity(int i, const KernelEntity& entity);
KernelEntity load_entity(int i);
void store_bundle(int i, const KernelBundle& bundle);

// Debug listing of the open file units.
void dump_open_units();

}  // namespace zmt::drill
