/*
 * Gives points that lie close together one common number: a query returns the number of a stored
 * point within the tolerance, or stores the point under the next number. The points sit in one
 * growing array, and the buckets hold only their numbers, chosen by the coordinate sum. The
 * entries at the end share one process-wide table, which has to be created first; without it they
 * change nothing and report -1 or 0 where they have a number to give.
 */
#include "airtrim/htable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace zmt::air {
namespace {

// The table's own allocation failures end the process after their message.
[[noreturn]] void fail(std::FILE* stream, const char* text) {
  std::fputs(text, stream);
  std::fflush(stream);
  std::exit(-1);
}

// Resizes a vector; false when the memory cannot be had.
template <typename T>
bool try_resize(std::vector<T>& v, std::int64_t size) {
  // Both exceptions become a plain false, so each caller chooses its own reaction: the
  // constructors end the process, while append reports the failure.
  try {
    v.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Meant for odd n from 3 on, since even divisors are not tried. For 9 the loop stops at d = 3 with
// 9 > 9 false, so not prime; for 7 it stops at once with 9 > 7.
bool is_prime(std::int64_t n) {
  std::int64_t d = 3;
  while (d * d <= n && n % d != 0) d += 2;
  return d * d > n;
}

std::unique_ptr<Htable>& table_state() {
  static std::unique_ptr<Htable> table;
  return table;
}

}  // namespace

Bucket::Bucket(std::int32_t capacity) : capacity_(capacity) {
  if (!try_resize(items_, capacity_)) fail(stderr, "\a*** Bucket::Bucket : malloc failure.\n");
}

bool Bucket::append(std::int32_t number) {
  if (count_ == capacity_) {
    // A capacity of 3 grows to 3 + 1 + 1 = 5. The added one lets even a capacity of 0 or 1 grow,
    // and the 64-bit sum cannot overflow before the range check.
    const std::int64_t grown = std::int64_t{capacity_} + capacity_ / 3 + 1;
    if (grown > INT32_MAX || !try_resize(items_, grown)) return false;
    capacity_ = static_cast<std::int32_t>(grown);
  }
  items_[static_cast<std::size_t>(count_++)] = number;
  return true;
}

// A request of 1000 starts at 1001 and passes 1003, 1005 and 1007, all composite, to reach 1009.
std::int32_t htable_index_size(std::int32_t requested) {
  if (requested < 3) return 997;
  std::int64_t n = requested % 2 == 0 ? std::int64_t{requested} + 1 : requested;
  while (!is_prime(n)) n += 2;
  return n > INT32_MAX ? 997 : static_cast<std::int32_t>(n);
}

Htable::Htable(std::int32_t capacity, std::int32_t index_size)
    : capacity_(capacity > 0 ? capacity : 0), index_size_(htable_index_size(index_size)) {
  if (!try_resize(points_, capacity_))
    fail(stderr, "\a*** Htable::Htable : malloc(t_pts) failure.\n");
  if (!try_resize(index_, index_size_))
    fail(stderr, "\a*** Htable::Htable : malloc(index) failure.\n");
  // The average share of a slot plus one: 10000 points over 997 slots give 11. It is only a
  // starting size, as buckets grow.
  bucket_capacity_ = capacity_ / index_size_ + 1;
}

// The integer part of a non-negative sum modulo the index size; a sum too
// large for an integer (or not a number) still gives a slot.
std::int32_t Htable::slot_of(float sum) const {
  // A sum of 1000.7 with 997 slots gives 1000 % 997 = 3. Larger sums and those that are not a
  // number fail this test and take the floating-point path, where a non-finite remainder falls
  // back to slot 0.
  if (sum < 2147483648.0f)
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sum) % index_size_);
  const double slot = std::fmod(std::trunc(double{sum}), static_cast<double>(index_size_));
  return std::isfinite(slot) ? static_cast<std::int32_t>(slot) : 0;
}

// Returns the first match in storage order, not the nearest one. Distances are compared squared,
// and a point exactly at the tolerance matches.
std::int32_t Htable::search(std::int32_t slot, const Point& p) const {
  const Bucket* b = bucket(slot);
  if (b == nullptr) return -1;
  for (std::int32_t k = 0; k < b->count(); ++k) {
    const std::int32_t number = b->item(k);
    const Point& q = points_[static_cast<std::size_t>(number)];
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float dz = q.z - p.z;
    if (dx * dx + dy * dy + dz * dz <= tolerance2_) return number;
  }
  return -1;
}

std::int32_t Htable::store(std::int32_t slot, const Point& p) {
  std::unique_ptr<Bucket>& b = index_[static_cast<std::size_t>(slot)];
  if (!b) b = std::make_unique<Bucket>(bucket_capacity_);
  // The array must grow before the write below, because the new number equals the current count
  // and indexes the array directly.
  if (count_ == capacity_) {
    const std::int64_t grown = std::int64_t{capacity_} + growth;
    if (grown > INT32_MAX || !try_resize(points_, grown)) fail(stdout, "\a*** realloc() failure\n");
    capacity_ = static_cast<std::int32_t>(grown);
  }
  const std::int32_t number = count_;
  points_[static_cast<std::size_t>(number)] = p;
  b->append(number);
  ++count_;
  return number;
}

// Close points can fall in neighbouring slots: sums 4.9996 and 5.0002 truncate to 4 and 5.
// Searching for the first, 4.9996 + 0.001 reaches slot 5 and finds the second. Slots already
// searched are skipped.
std::int32_t Htable::find_or_insert(float x, float y, float z) {
  const Point p{x, y, z};
  const float s = std::fabs(x + y + z);
  const std::int32_t k0 = slot_of(s);
  std::int32_t found = search(k0, p);
  if (found >= 0) return found;
  const std::int32_t k1 = slot_of(s + tolerance_);
  if (k1 != k0 && (found = search(k1, p)) >= 0) return found;
  // A sum below the tolerance would turn negative here; the absolute value keeps it in the range
  // slot_of expects.
  const std::int32_t k2 = slot_of(std::fabs(s - tolerance_));
  if (k2 != k0 && k2 != k1 && (found = search(k2, p)) >= 0) return found;
  // The point is filed under its own slot only, which is why each query has to look to both sides.
  return store(k0, p);
}

// The tolerance and its square must change together, as one picks the slots and the other decides
// the match. Points already stored are not compared again.
void Htable::set_tolerance(float tolerance) {
  tolerance_ = tolerance;
  tolerance2_ = tolerance * tolerance;
}

bool Htable::get(std::int32_t number, Point& point) const {
  if (number < 0 || number >= count_) return false;
  point = points_[static_cast<std::size_t>(number)];
  return true;
}

void Htable::clear() {
  count_ = 0;
  // Every bucket must be emptied along with the count, or old numbers would still lead search to
  // points no longer counted.
  for (const std::unique_ptr<Bucket>& b : index_) {
    if (b) b->clear();
  }
}

Htable* htable_instance() { return table_state().get(); }

void htable_create(const std::int32_t& capacity, const std::int32_t& index_size,
                   std::int32_t& status) {
  std::unique_ptr<Htable>& table = table_state();
  status = 0;
  // An existing table keeps its sizes and its tolerance; both size arguments are then ignored.
  if (table) {
    table->clear();
    return;
  }
  // The status covers only the table object itself; if its arrays cannot be had, the constructor
  // ends the process.
  table.reset(new (std::nothrow) Htable(capacity, index_size));
  if (!table) status = -1;
}

void htable_set_tolerance(const float& tolerance) {
  if (Htable* table = htable_instance()) table->set_tolerance(tolerance);
}

void htable_find_or_insert(const float& x, const float& y, const float& z, std::int32_t& number) {
  Htable* table = htable_instance();
  number = table ? table->find_or_insert(x, y, z) : -1;
}

void htable_get(const std::int32_t& number, float& x, float& y, float& z) {
  Point p{x, y, z};
  if (const Htable* table = htable_instance(); table && table->get(number, p))
    split_point(p, x, y, z);
}

void htable_count(std::int32_t& count) {
  const Htable* table = htable_instance();
  count = table ? table->count() : 0;
}

void htable_clear() {
  if (Htable* table = htable_instance()) table->clear();
}

// A table created after this starts again with the default tolerance and with numbers from 0.
void htable_destroy() { table_state().reset(); }

}  // namespace zmt::air
