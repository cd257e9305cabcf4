// Boxes over the part database in the calculation system CALCUL: the box of
// the display geometry (display points and faces) of the active entities,
// the box of their stored boxes, their Z range, and the walks over one
// entity's points that feed the process's box accumulator.
#pragma once

#include "partdata/partbase.h"

namespace zmt::data {

// The accumulator: started at 9999999 for the minima and -9999999 for the
// maxima, widened point by point.
void boxinit();
void boxadd(float x, float y, float z);
void boxget(PartBox& box);

// Adds one entity's display points (visuwalk) or face points (facewalk),
// each carried from axis system `system` into CALCUL, to the accumulator.
void visuwalk(int record, int system);
void facewalk(int record, int system);

// The box of the display points and faces of the active entities (state 1;
// mode 1 also leaves out class 3). Returns 0, or the status of the failed
// read of basepart.bas, in which case the box is left as it was: callers
// start from an empty box and check the result.
int visubox(int mode, PartBox& box);
// The box of the stored boxes of the active entities with display points.
void partbox(int mode, PartBox& box);
// The range of w7 over the active entities of a class other than 3.
void partzrange(float& zmin, float& zmax);
// One entity's display points and faces, whatever its state.
void entitybox(int record, PartBox& box);

// The accumulator back to its start (tests).
void reset_box_accumulator();

}  // namespace zmt::data
