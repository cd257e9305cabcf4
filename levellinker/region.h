// The part's material as a level's contours bound it. A contour is the path of
// the tool's centre, so the part stands beyond the contours that bound the
// level's free region: outside the outermost contours, inside the innermost
// rings round islands. The side is taken from the nesting of the contours:
// the outermost bound the outside, and a contour turning the other way from
// them runs round an island. Links, approaches, retracts and lead curves are
// tested against it, so that nothing the stock grid cannot see (a rib or a pin
// between its nodes) is taken as free.
#pragma once

#include <cstddef>
#include <vector>

#include "levellinker/niveau.h"
#include "levellinker/util.h"

namespace zmt::ll {

// How far a point may lie beyond a bounding contour and still count as on it
// (the flattening of split curves strays that far); more for a contour
// flattened within a coarser tolerance.
inline constexpr float kOnContour = 0.02f;

// What the contours of a level tell about its material.
enum class RegionSides {
  bounded,    // closed contours bound the region the tool may work in
  unbounded,  // no closed contour, or an open one among them
  ambiguous,  // outermost contours turning different ways: the side cannot be told
};

class LevelRegion {
 public:
  // Nothing known: every point is free.
  LevelRegion() = default;

  // Takes the bounding contours from the contours of the level as read
  // (special ones too: they are paths of the tool's centre as well); for an
  // ambiguous level `contour` is the index of an outermost contour that
  // turns the other way from the first.
  RegionSides build(const Niveau& level, int& contour);
  // Forgets the level: every point free again.
  void reset();
  bool bounded() const { return !pieces_.empty(); }

  // The point lies in the free region, or on its boundary (within kOnContour,
  // or the coarsest flattening tolerance of the bounding contours, up to 0.1).
  bool free_at(Point2 p) const;
  // The tool's centre can go straight from a to b without entering the
  // material (points on the boundary count as free).
  bool clear(Point2 a, Point2 b) const;
  // How far from p along the unit direction d, up to `length`, the centre
  // stays in the free region; 0 when it leaves it at once.
  float free_run(Point2 p, Point2 d, float length) const;

 private:
  struct Piece {
    double ax, ay, bx, by;
  };
  struct Cell {
    long i, j;
  };

  void index_pieces();
  Cell cell_of(double x, double y) const;
  // Pieces in the buckets from (i0, j0) to (i1, j1), each once.
  void gather(long i0, long j0, long i1, long j1, std::vector<std::size_t>& out) const;
  // Pieces in the buckets the segment passes through, each once.
  void gather_along(double ax, double ay, double bx, double by,
                    std::vector<std::size_t>& out) const;
  bool inside(double x, double y) const;
  bool near(double x, double y, double tolerance) const;
  bool free_at(double x, double y) const;
  // Parameters in (lo, hi) along a-b where it crosses a piece, sorted.
  std::vector<double> crossings(double ax, double ay, double bx, double by, double lo,
                                double hi) const;

  std::vector<Piece> pieces_;
  double on_ = kOnContour;
  double x0_ = 0.0;
  double y0_ = 0.0;
  double cell_ = 1.0;
  long nx_ = 0;
  long ny_ = 0;
  std::vector<std::vector<std::size_t>> buckets_;
};

}  // namespace zmt::ll
