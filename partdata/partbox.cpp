/*
 * Builds boxes and a Z range over the part database by two routes. visubox and entitybox walk the
 * satellite points, carry each through axispt and widen one accumulator shared by the whole
 * process. partbox instead merges the boxes kept in basedim.bas into its caller's box, and
 * partzrange needs just the entity records. A walk adds to whatever the accumulator holds, so
 * boxinit has to come before it and boxget after it; visubox and entitybox do both themselves and
 * so discard anything gathered earlier.
 */
#include "partdata/partbox.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "partdata/transfrm.h"
#include "system/separator.h"

namespace zmt::data {

namespace {

constexpr float accumulator_start = 9999999.0f;
constexpr float stored_box_start = 999999.0f;
constexpr int class_left_out = 3;

// Every minimum above and every maximum below any point added.
constexpr PartBox empty_accumulator{accumulator_start,  -accumulator_start, accumulator_start,
                                    -accumulator_start, accumulator_start,  -accumulator_start};

PartBox& accumulator() {
  static PartBox box = empty_accumulator;
  return box;
}

// y is not tested: a record counts as a separator, not a point, once its x or z reaches the
// threshold.
bool is_position(float x, float z) {
  return x < sys::separator_threshold && z < sys::separator_threshold;
}

void add_from(int system, float x, float y, float z) {
  float cx, cy, cz;
  axispt(x, y, z, cx, cy, cz, system);
  boxadd(cx, cy, cz);
}

// Points of a satellite file read one by one from a record on.
class PointReader {
 public:
  PointReader(int type, int record) : type_(type), next_(record) {}
  bool read(float& x, float& y, float& z) {
    // A run that starts at the last record number a word holds ends there.
    if (next_ > std::numeric_limits<int>::max()) return false;
    int status = 0;
    satread(type_, static_cast<int>(next_++), x, y, z, status);
    return status == 0;
  }
  // Reads count points into the accumulator; false when a read fails.
  bool add_points(std::int64_t count, int system) {
    // A count larger than the file costs no more than the records left, because the first failed
    // read ends the loop.
    for (std::int64_t i = 0; i < count; ++i) {
      float x, y, z;
      if (!read(x, y, z)) return false;
      if (is_position(x, z)) add_from(system, x, y, z);
    }
    return true;
  }

 private:
  int type_;
  // 64 bits wide, so stepping past the largest int is defined and read can test the value before
  // narrowing it.
  std::int64_t next_;
};

// One face after its kind record; false when the entity's faces end here.
bool walk_face(PointReader& reader, int kind, int system) {
  float x, y, z;
  if (!reader.read(x, y, z)) return false;
  // Kind 1 is a grid whose sizes stand in x and y: 4 and 3 are followed by 12 points. The product
  // is formed in 64 bits because two large int sizes would overflow.
  if (kind == 1) {
    int nu = word_trunc(x);
    int nv = word_trunc(y);
    if (nu < 0 || nv < 0) return false;
    return reader.add_points(static_cast<std::int64_t>(nu) * nv, system);
  }
  // Other kinds are lists of points, each led by its count, until a count of 0. Counts 4, 3, 0
  // take 4 + 3 points and 3 count records, which leaves the reader on the next kind record.
  for (int count = word_trunc(x); count != 0; count = word_trunc(x)) {
    if (count < 0 || !reader.add_points(count, system) || !reader.read(x, y, z)) return false;
  }
  return true;
}

// The first record of an entity's run in a satellite (its word), or 0.
int first_record(int record, int word) {
  PartWords words{};
  int status = 0;
  basread(record, words, status);
  if (status != 0) return 0;
  // Words are numbered from 1 and the array from 0. A negative word becomes 0, which the walks
  // take as no geometry.
  return std::max(word_trunc(words[static_cast<std::size_t>(word - 1)]), 0);
}

// The last entity record to walk: w1 of record 1, within the file. Returns
// the status of the read of record 1.
int last_entity(int& last) {
  PartWords head{};
  int status = 0;
  basread(1, head, status);
  // With 500 in the header and 120 records in the file, the walk stops at 120. On a failed read
  // last keeps the caller's value.
  if (status == 0) last = std::min(word_trunc(head[0]), basfilerecords());
  return status;
}

bool kept(const PartWords& words, int mode) {
  return word_trunc(words[2]) == 1 && (mode != 1 || words[5] != class_left_out);
}

void widen(PartBox& box, const PartBox& with) {
  box[0] = std::min(box[0], with[0]);
  box[1] = std::max(box[1], with[1]);
  box[2] = std::min(box[2], with[2]);
  box[3] = std::max(box[3], with[3]);
  box[4] = std::min(box[4], with[4]);
  box[5] = std::max(box[5], with[5]);
}

}  // namespace

void boxinit() { reset_box_accumulator(); }

void boxadd(float x, float y, float z) {
  PartBox& box = accumulator();
  if (x < box[0]) box[0] = x;
  if (x > box[1]) box[1] = x;
  if (y < box[2]) box[2] = y;
  if (y > box[3]) box[3] = y;
  if (z < box[4]) box[4] = z;
  if (z > box[5]) box[5] = z;
}

void boxget(PartBox& box) { box = accumulator(); }

void reset_box_accumulator() { accumulator() = empty_accumulator; }

void visuwalk(int record, int system) {
  int status = 0;
  visuopen(status);
  int first = first_record(record, sat_visu);
  if (first == 0) return;
  PointReader reader(sat_visu, first);
  float x, y, z;
  // Separators inside the run are skipped without ending it; the end mark or a failed read does.
  while (reader.read(x, y, z) && x != data_end_mark) {
    if (is_position(x, z)) add_from(system, x, y, z);
  }
}

void facewalk(int record, int system) {
  int status = 0;
  faceopen(status);
  int first = first_record(record, sat_face);
  if (first == 0) return;
  PointReader reader(sat_face, first);
  const int end_kind = word_trunc(data_end_mark);
  float x, y, z;
  while (reader.read(x, y, z) && word_trunc(x) != end_kind) {
    // A face cut short ends the walk, since the position of the next kind record is then unknown;
    // points already added stay in the accumulator.
    if (!walk_face(reader, word_trunc(x), system)) return;
  }
}

int visubox(int mode, PartBox& box) {
  int last = 0;
  int status = last_entity(last);
  if (status != 0) return status;
  faceopen(status);
  // Comes after the check of record 1, so a failed read leaves the accumulator untouched as well
  // as the box.
  boxinit();
  PartWords words{};
  for (int record = part_first_entity; record <= last; ++record) {
    basread(record, words, status);
    if (status != 0 || !kept(words, mode)) continue;
    visuwalk(record, 1);
    facewalk(record, 1);
  }
  // With no point found, the box is still inverted, xmin 9999999 above xmax -9999999.
  boxget(box);
  for (int type : {sat_visu, sat_usib, sat_usis, sat_face, sat_dim}) satclose(type, status);
  basclose();
  return 0;
}

void partbox(int mode, PartBox& box) {
  // Set before the first read, so a failure or a database without matching entities returns this
  // inverted box.
  box = {stored_box_start,  -stored_box_start, stored_box_start,
         -stored_box_start, stored_box_start,  -stored_box_start};
  int last = 0;
  if (last_entity(last) != 0) return;
  PartWords words{};
  int status = 0;
  for (int record = part_first_entity; record <= last; ++record) {
    basread(record, words, status);
    // w8 is the entity's pointer to its display points; 0 means it has none.
    if (status != 0 || words[2] != 1.0f || words[7] == 0.0f) continue;
    if (mode == 1 && words[5] == class_left_out) continue;
    PartBox stored{};
    dimread(record, stored, status);
    // An xmin beyond the threshold on either side marks a box without valid content; merging it
    // would swamp the result.
    if (status != 0 || stored[0] > sys::separator_threshold ||
        stored[0] < -sys::separator_threshold)
      continue;
    PartBox carried{};
    framebox(stored, carried, 1);
    widen(box, carried);
  }
  basclose();
  dimclose(status);
}

void partzrange(float& zmin, float& zmax) {
  // If no entity qualifies, zmin stays above zmax, which is how a caller can tell an empty range.
  zmin = 99999.0f;
  zmax = -99999.0f;
  int last = 0;
  if (last_entity(last) != 0) return;
  int status = 0;
  faceopen(status);
  PartWords words{};
  for (int record = part_first_entity; record <= last; ++record) {
    basread(record, words, status);
    if (status != 0 || words[2] != 1.0f || words[5] == class_left_out || words[7] == 0.0f) {
      continue;
    }
    zmin = std::min(zmin, words[6]);
    zmax = std::max(zmax, words[6]);
  }
}

void entitybox(int record, PartBox& box) {
  boxinit();
  visuwalk(record, 1);
  facewalk(record, 1);
  boxget(box);
}

}  // namespace zmt::data
