/*
 * Copies the polylines of the zone's active paths that meet an XY window into memory, in CALCUL
 * coordinates, and serves them back by index. One shared state object holds the file numbers, the
 * directory, the value store and the entity read last, so the functions pass only indices between
 * them. inibase opens the files, sizes the store from the last path, then for each path reads its
 * record, tests its box, moves its polylines and writes a directory entry. Afterwards wingetentry
 * gives a path's start and end, and wingetpoly walks from the one to the other. CALCUL has to be
 * defined before inibase runs, since both boxes and points are carried into it.
 */
#include "drillpath/inibase.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "drillpath/cpoint.h"
#include "drillpath/toolz2.h"
#include "partdata/partbase.h"
#include "partdata/toolpath.h"
#include "partdata/transfrm.h"
#include "partdata/unitview.h"
#include "platform/recio.h"
#include "system/recfile.h"
#include "system/reperes.h"
#include "system/separator.h"

namespace zmt::drill {

namespace {

namespace rio = platform::rio;

constexpr int path_words = 15;
constexpr int entry_integers = 2;
// Two integers and seven reals make 9 words of 32 bits for each directory entry.
constexpr int entry_words = entry_integers + 7;
// Values beyond the end of the last path for which the store has room.
constexpr int store_margin = 100;
// Values of a polyline before its points: the count and the vector.
constexpr int polyline_head = 4;

// The records a direct record file holds; 0 when it is not open.
int file_records(int number) {
  const sys::fb_desc* desc = sys::fb_descriptor(number);
  return desc != nullptr && desc->open ? desc->header.record_count : 0;
}

// Number 0 means that no file is held. Zeroing the caller's variable makes a second close do
// nothing.
void close_file(int& number) {
  if (number != 0) sys::fbclose(number);
  number = 0;
}

void close_files(WindowedBase& w) {
  close_file(w.zone_dim);
  close_file(w.zone_res);
  close_file(w.tmp_dim);
  close_file(w.tmp_res);
}

// Only X is tested. A separator has to keep its coordinates: once transformed, it might no longer
// reach the threshold and would pass for a real point.
bool is_separator(const Point3& p) { return p[0] >= sys::separator_threshold; }

// Points into CALCUL but the separators; the vector as a direction, divided
// by the unit factor.
void to_calcul(std::vector<Point3>& points, Point3& vector, float factor) {
  for (Point3& p : points) {
    if (!is_separator(p)) data::axispt(p[0], p[1], p[2], p[0], p[1], p[2], sys::cad_system);
  }
  Point3 direction{};
  int error = 0;
  sys::wvector_to_calcul(sys::cad_system, vector, direction, error);
  for (std::size_t i = 0; i < 3; ++i) vector[i] = direction[i] / factor;
}

// Touching edges count as meeting: a box from x = 10 to 20 meets a window from 0 to 10. Z plays no
// part.
bool meets_window(const sys::Box& box, float xmin, float xmax, float ymin, float ymax) {
  return !(xmax < box[0] || xmin > box[1] || ymax < box[2] || ymin > box[3]);
}

bool open_zone_base(WindowedBase& w) {
  drec_open_nr(path_words, w.zone_dim, "$ZMTZONE/base.dim", drec_mode_read, w.zone_dim_error);
  // A failed open resets the number to 0, so that close_files does not later close a file that was
  // never opened.
  if (!drec_opened(w.zone_dim_error)) {
    w.zone_dim = 0;
    return false;
  }
  drec_open_1r(w.zone_res, "$ZMTZONE/base.res", drec_mode_read, w.zone_res_error);
  if (!drec_opened(w.zone_res_error)) {
    w.zone_res = 0;
    return false;
  }
  w.zone_dim_records = file_records(w.zone_dim);
  w.zone_res_records = file_records(w.zone_res);
  return true;
}

// The record count n of the zone's base.dim, within the records it holds.
int zone_path_count(WindowedBase& w) {
  if (w.zone_dim_records < 1) return 0;
  std::array<float, path_words> words{};
  int error = 0;
  drec_read_nr(path_words, w.zone_dim, 1, words, error);
  if (error != 0) return 0;
  // Record 1 is the header and counts itself, so paths occupy records 2 to n. A header that says
  // 12 in a file of 10 records gives 10.
  return std::min(data::word_trunc(words[0]), w.zone_dim_records);
}

bool create_tmp_copies(WindowedBase& w) {
  int error = 0;
  drec_open_2i7r(w.tmp_dim, "$TMP/base.dim", drec_mode_create, error);
  if (!drec_opened(error)) {
    w.tmp_dim = 0;
    return false;
  }
  error = 0;
  drec_open_1r(w.tmp_res, "$TMP/base.res", drec_mode_create, error);
  // Only base.dim decides the result; without base.res the copy still goes on, with tmp_res at 0.
  if (!drec_opened(error)) w.tmp_res = 0;
  return true;
}

// The console message and pause of a failed copy; no copy is left.
void fail(WindowedBase& w) {
  rio::write_free(rio::console, {std::string_view("erreur dans inibase")});
  rio::pause();
  w.entries = 0;
  array_free(w.directory);
  array_free(w.store);
  w.store_size = 0;
  w.status = inibase_failed;
}

// Copies the polylines of zone path [start, end) to the store at the write
// index; false when the path is inconsistent with its files.
bool copy_path(WindowedBase& w, int start, int end, int& write) {
  // The end is exclusive and has to fall exactly on a polyline boundary. With start 1 and end 11,
  // a polyline of 2 points takes 4 + 6 = 10 values and moves the index to 11, which ends the loop;
  // with end 10 the same polyline overruns and the path is refused. Each polyline takes at least 4
  // values, so the loop terminates.
  std::vector<Point3> points;
  Point3 vector{};
  for (int index = start; index < end;) {
    if (!readzonepoly(index, points, vector) || index > end) return false;
    to_calcul(points, vector, w.factor);
    if (!winputpoly(write, points, vector)) return false;
  }
  return true;
}

// Entry i holds its two indices as integers and its reals as they are.
std::span<std::uint32_t> entry_words_of(WindowedBase& w, int i) {
  return array_element(w.directory, w.directory_offset, i);
}

}  // namespace

WindowedBase& windowed_base() {
  static WindowedBase state;
  return state;
}

void inibase(const float& a, const float& b, const float& xmin, const float& xmax,
             const float& ymin, const float& ymax) {
  WindowedBase& w = windowed_base();
  close_files(w);
  w.factor = data::unitscale();
  outinit2(a, b);
  w.entries = 0;
  w.status = inibase_ok;
  // Forgetting the entity makes the first path read its state afresh instead of using one left by
  // an earlier run.
  w.entity = -1;
  w.entity_active = true;
  if (!open_zone_base(w)) return fail(w);
  const int n = zone_path_count(w);
  if (n < 2 || !create_tmp_copies(w)) return fail(w);

  int start = 0, end = 0, word10 = 0, entity = 0;
  data::PathReals reals{};
  readzonepath(n, start, end, reals, word10, entity);
  // The last path's end is one past its last value, so at most the record count plus 1. The cap
  // keeps a damaged end from asking for a huge store: with 20 records, an end of 5000000 gives 21
  // + 100 = 121. The end is filled in even when that path's entity is inactive.
  const int size = std::min(std::max(end, 0), w.zone_res_records + 1) + store_margin;
  int write = winstore(size);
  if (!winalloc(n) || write == 0) return fail(w);

  show_progress(n, 0);
  for (int k = 2; k <= n; ++k) {
    show_progress(n, k);
    readzonepath(k, start, end, reals, word10, entity);
    sys::Box box{};
    data::framebox({reals[0], reals[1], reals[2], reals[3], reals[4], reals[5]}, box,
                   sys::cad_system);
    // Start 0 marks an inactive or unreadable path. An unreadable one leaves the previous path's
    // reals in place, so its box means nothing and this test has to drop it.
    if (!meets_window(box, xmin, xmax, ymin, ymax) || start == 0) continue;
    const int first = write;
    if (!copy_path(w, start, end, write)) return fail(w);
    // The box is the one already in CALCUL, and reals[6] was multiplied by the unit factor in
    // readzonepath, so it is not scaled again here.
    data::PathReals copied{box[0], box[1], box[2], box[3], box[4], box[5], reals[6]};
    winputentry(++w.entries, first, write, copied);
  }
}

void readzonepath(int k, int& start, int& end, data::PathReals& reals, int& word10, int& entity) {
  WindowedBase& w = windowed_base();
  // Start is cleared first because it is the only sign of failure: on an early return the other
  // outputs keep what the caller had in them.
  start = 0;
  if (k < 1 || k > w.zone_dim_records) return;
  data::PathWords words{};
  int error = 0;
  drec_read_nr(path_words, w.zone_dim, k, words, error);
  if (error != 0) return;
  data::PathRecord path = data::decode_path_record(words);
  // Consecutive paths of one entity share a single state lookup.
  if (path.entity != w.entity) {
    int state = 0, status = 0;
    data::basgetstate(path.entity, state, status);
    // An entity record that cannot be read leaves the state read last.
    if (status == 0) w.entity_active = state == 1;
    w.entity = path.entity;
  }
  start = w.entity_active ? path.start : 0;
  end = path.end;
  reals = path.reals;
  reals[6] *= w.factor;
  word10 = path.word10;
  entity = path.entity;
}

bool readzonepoly(int& index, std::vector<Point3>& points, Point3& vector) {
  WindowedBase& w = windowed_base();
  auto value = [&](std::int64_t i) {
    float v = 0;
    int error = 0;
    drec_read_1r(w.zone_res, static_cast<int>(i), v, error);
    return error == 0 ? std::optional<float>(v) : std::nullopt;
  };
  if (index < 1 || index > w.zone_res_records) return false;
  const std::optional<float> count = value(index);
  if (!count) return false;
  const std::int64_t m = data::word_trunc(*count);
  // The last value of the polyline: at index 11 with m = 2 it is 11 + 3 + 6 = 20, and the next
  // polyline starts at 21. The 64-bit sum cannot overflow for a large count, and the check comes
  // before any memory is reserved.
  const std::int64_t last = index + polyline_head - 1 + 3 * m;
  if (m < 0 || last > w.zone_res_records) return false;
  std::vector<float> values;
  values.reserve(static_cast<std::size_t>(last - index));
  for (std::int64_t i = index + 1; i <= last; ++i) {
    const std::optional<float> v = value(i);
    if (!v) return false;
    values.push_back(*v);
  }
  // Outputs are assigned only after every value has been read, so a failed read leaves the index,
  // the points and the vector as they were.
  vector = {values[0], values[1], values[2]};
  points.resize(static_cast<std::size_t>(m));
  for (std::size_t j = 0; j < points.size(); ++j) {
    points[j] = {values[3 + 3 * j], values[4 + 3 * j], values[5 + 3 * j]};
  }
  index = static_cast<int>(last + 1);
  return true;
}

bool winalloc(int n) {
  WindowedBase& w = windowed_base();
  array_alloc(w.directory, entry_words, n, w.directory_offset);
  return w.directory.holds();
}

int winstore(int size) {
  WindowedBase& w = windowed_base();
  array_alloc2(w.store, 1, size, w.store_offset);
  // A refused store gets size 0, which makes winputpoly and wingetpoly reject every index.
  w.store_size = w.store.holds() ? size : 0;
  return w.store.holds() ? 1 : 0;
}

void winputentry(int i, int start, int end, const data::PathReals& reals) {
  std::span<std::uint32_t> words = entry_words_of(windowed_base(), i);
  if (words.empty()) return;
  // The bits are copied, not converted to a real, so large indices stay exact.
  words[0] = std::bit_cast<std::uint32_t>(std::int32_t{start});
  words[1] = std::bit_cast<std::uint32_t>(std::int32_t{end});
  for (std::size_t j = 0; j < reals.size(); ++j) {
    words[entry_integers + j] = std::bit_cast<std::uint32_t>(reals[j]);
  }
}

void wingetentry(int i, int& start, int& end, data::PathReals& reals) {
  WindowedBase& w = windowed_base();
  std::span<std::uint32_t> words =
      i >= 1 && i <= w.entries ? entry_words_of(w, i) : std::span<std::uint32_t>{};
  start = 0;
  if (words.empty()) return;
  start = std::bit_cast<std::int32_t>(words[0]);
  end = std::bit_cast<std::int32_t>(words[1]);
  for (std::size_t j = 0; j < reals.size(); ++j) {
    reals[j] = std::bit_cast<float>(words[entry_integers + j]);
  }
}

bool winputpoly(int& index, const std::vector<Point3>& points, const Point3& vector) {
  const std::int64_t last = static_cast<std::int64_t>(index) + polyline_head - 1 +
                            3 * static_cast<std::int64_t>(points.size());
  // The whole polyline is checked before the first value is written, so a refusal leaves no
  // partial polyline. Two points at index 1 need values 1 to 10; a store of 9 refuses them.
  if (index < 1 || last > windowed_base().store_size) return false;
  int at = index;
  winputval(at++, static_cast<float>(points.size()));
  for (float v : vector) winputval(at++, v);
  for (const Point3& p : points) {
    for (float v : p) winputval(at++, v);
  }
  index = at;
  return true;
}

bool wingetpoly(int& index, std::vector<Point3>& points, Point3& vector) {
  const int size = windowed_base().store_size;
  if (index < 1 || index > size) return false;
  const std::int64_t m = data::word_trunc(wingetval(index));
  const std::int64_t last = index + polyline_head - 1 + 3 * m;
  // The stored count is checked against the store before the points are resized, so an index that
  // is not at the start of a polyline cannot lead to a read beyond the store.
  if (m < 0 || last > size) return false;
  int at = index + 1;
  vector = {wingetval(at), wingetval(at + 1), wingetval(at + 2)};
  at += 3;
  points.resize(static_cast<std::size_t>(m));
  for (Point3& p : points) {
    p = {wingetval(at), wingetval(at + 1), wingetval(at + 2)};
    at += 3;
  }
  index = at;
  return true;
}

bool winputval(int index, float value) {
  WindowedBase& w = windowed_base();
  std::span<std::uint32_t> word = array_element(w.store, w.store_offset, index);
  if (index < 1 || word.empty()) return false;
  word[0] = std::bit_cast<std::uint32_t>(value);
  return true;
}

float wingetval(int index) {
  const WindowedBase& w = windowed_base();
  std::span<const std::uint32_t> word = array_element(w.store, w.store_offset, index);
  return index >= 1 && !word.empty() ? std::bit_cast<float>(word[0]) : 0.0f;
}

void loadmul2(int tool) {
  // The frame is only a place for loadmul's output and is dropped; the call is made for its effect
  // on CALCUL.
  data::Frame frame{};
  data::loadmul(tool, frame);
}

void reset_windowed_base() {
  WindowedBase& w = windowed_base();
  // Files are closed first, because the assignment below overwrites their numbers.
  close_files(w);
  w = WindowedBase{};
}

}  // namespace zmt::drill
