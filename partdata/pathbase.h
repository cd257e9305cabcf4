// The path base of the zone: base.dim, one directory record of fifteen reals
// per path (record 1 word 1 the record count n; paths are records 2 to n),
// and base.res, the polylines of the paths as one real per record: the point
// count m, the direction vector, then m points. Coordinates are in the CAD
// system and lengths divided by the unit factor; points and vectors are
// carried into CALCUL. A path whose part entity is not active is disabled:
// its start index is handed out as 0.
//
// The loader caches the directory of paths 2 to 10000 and the values 1 to
// 1,500,000; the rest is read from the files, which stay open for the run.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "partdata/toolpath.h"
#include "system/matrix.h"

namespace zmt::data {

using sys::Point3;
// A 3x3 frame stored row by row; a first element of -9999 means no frame.
using Frame = std::array<float, 9>;
inline constexpr float no_frame = -9999.0f;
// One pair of crossings of a polyline with a plane: entry position and
// height, exit position and height.
using CrossingPair = std::array<float, 4>;
// Box x min, x max, y min, y max, z min, z max, then the path offset.
using PathReals = std::array<float, 7>;

// The fifteen words of a base.dim record.
using PathWords = std::array<float, 15>;
// A directory entry as base.dim stores it: the path offset not yet
// multiplied by the unit factor.
struct PathRecord {
  int start = 0;
  int end = 0;
  PathReals reals{};
  int word10 = 0;
  int entity = 0;
};
// The entry of a base.dim record: the start and end indices as split
// integers (words 1 and 12, 2 and 13) when either word is negative (a
// non-negative word decodes as itself).
PathRecord decode_path_record(const PathWords& words);

// Opens and caches the path base on the two record-file numbers; status 0
// when usable, 1 otherwise.
void loadbase(int dim_number, int res_number, int& status);
void settol(float tolerance);
float pathtol();
// n, the last path record (paths are 2 to n); 0 when no base is loaded.
int pathcount();
// One path's directory entry; the path offset multiplied by the unit factor;
// start 0 when the path is disabled or k is not a path.
void getpath(int k, int& start, int& end, PathReals& reals, int& word10, int& entity);
// The polyline at the index (its m points and its vector); the index moves
// to the next polyline. A count that the values cannot hold gives m = 0 and
// an index past every path end (the largest integer), which ends the
// caller's walk.
void readpoly(std::vector<Point3>& points, int& m, int& index, Point3& vector);
void polyreal(float& value, int index);
void polycount(int& count, int index);

// Crossing of the segment A-B with the plane on which the first coordinate
// equals c; A and B are nudged off the plane by 0.001 (in place).
void segcross(Point3& a, Point3& b, float c, float& second, float& third, int& found);
// Crossings of the polyline with that plane, appended in pairs.
void zcross(std::span<Point3> points, float c, std::vector<CrossingPair>& pairs);

// The frame of the segment's XY direction: first coordinate across the
// line, second along it.
void segframe(float x1, float y1, float x2, float y2, Frame& m);
void frameapply(const Point3& in, Point3& out, const Frame& m);
void frameinverse(const Point3& in, Point3& out, const Frame& m);
// A CAD point (vector) into CALCUL, then the frame; vectors are divided by
// the unit factor.
void topathframe(const Point3& in, Point3& out, const Frame& m);
void vectopathframe(const Point3& in, Point3& out, const Frame& m);
// The box of a path's box corners carried into the frame (topathframe):
// four corners, and the other four when one of them changes its z by more
// than 0.001.
void pathboxframe(const PathReals& reals, const Frame& m, sys::Box& box);
// Defines CALCUL from the tool's outil<N>.mul scaled by the unit factor and
// sets the matrix to no frame.
void loadmul(int tool, Frame& m);

// The nearest point of the base to (x, y, z) among the paths whose box,
// enlarged by r, holds (x, y): best distance (999999 when none), the path's
// entity and the point.
void nearpath(float x, float y, float z, float r, float& best, int& entity, Point3& best_point);

// Forgets the base and closes its files (tests).
void reset_path_base();
// Smaller cache limits than 10000 paths and 1,500,000 values (tests).
void set_path_cache_limits(int paths, int values);

}  // namespace zmt::data
