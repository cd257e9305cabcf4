// The point table of airtrim: tells whether a resampled point lies within a
// small tolerance of a point met before. Points are stored in a growable
// array and indexed by a prime-sized hash of |x + y + z|; a point is looked
// for in the slot of its sum and in the slots of the sum moved by the
// tolerance either way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "airtrim/section.h"

namespace zmt::air {

// The point numbers of one index slot, in storage order.
class Bucket {
 public:
  explicit Bucket(std::int32_t capacity);
  // Appends a number, growing by a third plus one when full; false when the
  // growth fails (the number is then not recorded).
  bool append(std::int32_t number);
  void clear() { count_ = 0; }
  std::int32_t count() const { return count_; }
  std::int32_t capacity() const { return capacity_; }
  std::int32_t item(std::int32_t k) const { return items_[static_cast<std::size_t>(k)]; }

 private:
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  std::vector<std::int32_t> items_;
};

class Htable {
 public:
  static constexpr float default_tolerance = 0.001f;
  static constexpr float default_tolerance2 = 1e-6f;
  static constexpr std::int32_t growth = 5000;  // points added when the array is full

  // A table for `capacity` points and an index of the first prime from the
  // requested size on (997 for a request below 3). An allocation failure
  // ends the process with status -1 after its message.
  Htable(std::int32_t capacity, std::int32_t index_size);

  // The number of the stored point within the tolerance of (x, y, z), or of
  // the point just stored when there is none.
  std::int32_t find_or_insert(float x, float y, float z);
  void set_tolerance(float tolerance);
  // False when no point has that number.
  bool get(std::int32_t number, Point& point) const;
  // No point stored; every bucket empty, all storage kept.
  void clear();

  std::int32_t count() const { return count_; }
  std::int32_t capacity() const { return capacity_; }
  std::int32_t index_size() const { return index_size_; }
  std::int32_t bucket_capacity() const { return bucket_capacity_; }
  // The bucket of an index slot, or null while the slot is empty.
  const Bucket* bucket(std::int32_t slot) const {
    return index_[static_cast<std::size_t>(slot)].get();
  }

 private:
  std::int32_t slot_of(float sum) const;
  // Number of the first stored point of the slot that matches, or -1.
  std::int32_t search(std::int32_t slot, const Point& p) const;
  std::int32_t store(std::int32_t slot, const Point& p);

  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  std::int32_t index_size_ = 0;
  std::int32_t bucket_capacity_ = 0;
  std::vector<Point> points_;
  std::vector<std::unique_ptr<Bucket>> index_;
  float tolerance_ = default_tolerance;
  float tolerance2_ = default_tolerance2;
};

// The first prime from a requested index size on, as the table sizes it.
std::int32_t htable_index_size(std::int32_t requested);

// The process's one table, or null before htable_create.
Htable* htable_instance();

// Entries of the numeric layers, all on the process's table.
// Creates the table, or empties the existing one (its sizes unchanged);
// status 0, or -1 when the table cannot be allocated.
void htable_create(const std::int32_t& capacity, const std::int32_t& index_size,
                   std::int32_t& status);
void htable_set_tolerance(const float& tolerance);
// number: the stored point that matches or the new one; -1 without a table.
void htable_find_or_insert(const float& x, const float& y, const float& z, std::int32_t& number);
// Copies the stored point; the point is left as it is for an unknown number.
void htable_get(const std::int32_t& number, float& x, float& y, float& z);
void htable_count(std::int32_t& count);
void htable_clear();
void htable_destroy();

}  // namespace zmt::air
