// The point table: index sizes, the tolerance match through the three slot
// probes, the growth of the point array and of a bucket, and the entries of
// the numeric layers on the process's table.
#include "airtrim/htable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace zmt::air {
namespace {

TEST(HtableIndex, SizeIsTheFirstPrimeFromTheRequest) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {1000, 1009}, {2, 997}, {-5, 997}, {3, 3}, {7, 7}, {8, 11}, {9, 11}, {24, 29}, {120, 127},
  };
  for (const auto& [requested, size] : cases)
    EXPECT_EQ(htable_index_size(requested), size) << requested;
}

TEST(HtableIndex, AirtrimsTableHas1009SlotsAndBucketsOfTen) {
  const Htable t(10000, 1000);
  EXPECT_EQ(t.index_size(), 1009);
  EXPECT_EQ(t.bucket_capacity(), 10);
  EXPECT_EQ(t.capacity(), 10000);
  EXPECT_EQ(t.count(), 0);
}

TEST(HtableMatch, PointsWithinTheToleranceAreOne) {
  struct Case {
    Point first, second;
    bool same;
  };
  const Case cases[] = {
      {{3, 4, 5}, {3.0005f, 4, 5}, true},
      {{3, 4, 5}, {3.0011f, 4, 5}, false},
      {{3, 4, 5}, {3, 4.0004f, 5.0004f}, true},   // 0.00057 apart
      {{3, 4, 5}, {3.0006f, 4, 5.0009f}, false},  // 0.00108 apart
      {{-7, 2, 1}, {-7, 2, 1.0002f}, true},       // a negative sum: the slot of |x + y + z|
      // 0.001 apart and in slots 0 and 1: found by the probe of s - tolerance.
      {{0.9995f, 0, 0}, {1.0005f, 0, 0}, true},
      // The same stored the other way: found by the probe of s + tolerance.
      {{1.0005f, 0, 0}, {0.9995f, 0, 0}, true},
  };
  for (const Case& c : cases) {
    Htable t(100, 10);
    EXPECT_EQ(t.find_or_insert(c.first.x, c.first.y, c.first.z), 0);
    EXPECT_EQ(t.find_or_insert(c.second.x, c.second.y, c.second.z), c.same ? 0 : 1)
        << c.second.x << " " << c.second.y << " " << c.second.z;
    EXPECT_EQ(t.count(), c.same ? 1 : 2);
  }
}

TEST(HtableMatch, TheSlotsAreThoseOfTheSumAndItsTwoNeighbours) {
  Htable t(100, 10);
  t.find_or_insert(0.9995f, 0, 0);
  ASSERT_NE(t.bucket(0), nullptr);
  EXPECT_EQ(t.bucket(1), nullptr);
  // 0.00087 apart, but the sums 0.9998 and 1.0013 lie more than the
  // tolerance apart across a slot boundary: the probes of 1.0013 and of
  // 1.0013 -/+ 0.001 all fall in slot 1, so the point is not found.
  Htable u(100, 10);
  u.find_or_insert(0.9998f, 0, 0);
  EXPECT_EQ(u.find_or_insert(1.0003f, 0.0005f, 0.0005f), 1);
  ASSERT_NE(u.bucket(1), nullptr);
  EXPECT_EQ(u.bucket(1)->count(), 1);
}

TEST(HtableMatch, AToleranceOnceSetHoldsWithItsSquare) {
  Htable t(100, 10);
  t.set_tolerance(0.01f);
  t.find_or_insert(2, 2, 2);
  EXPECT_EQ(t.find_or_insert(2.009f, 2, 2), 0);
  EXPECT_EQ(t.find_or_insert(2.011f, 2, 2), 1);
}

TEST(HtableGrowth, The10001stPointGrowsTheArrayTo15000AndKeepsEveryNumber) {
  Htable t(10000, 1000);
  const auto point = [](int k) {
    return Point{0.01f * static_cast<float>(k % 1000), 0.5f * static_cast<float>(k / 1000), 0};
  };
  for (int k = 0; k < 10000; ++k)
    ASSERT_EQ(t.find_or_insert(point(k).x, point(k).y, point(k).z), k);
  EXPECT_EQ(t.capacity(), 10000);
  EXPECT_EQ(t.find_or_insert(500, 500, 500), 10000);
  EXPECT_EQ(t.capacity(), 15000);
  for (int k = 0; k < 10000; k += 997) {
    Point p;
    ASSERT_TRUE(t.get(k, p));
    EXPECT_EQ(p.x, point(k).x);
    EXPECT_EQ(p.y, point(k).y);
    EXPECT_EQ(t.find_or_insert(p.x, p.y, p.z), k);
  }
}

TEST(HtableGrowth, ABucketOfTenGrowsToFourteen) {
  Htable t(10000, 1000);
  for (int k = 0; k < 11; ++k) t.find_or_insert(5.0f + 0.05f * static_cast<float>(k), 0, 0);
  ASSERT_NE(t.bucket(5), nullptr);
  EXPECT_EQ(t.bucket(5)->count(), 11);
  EXPECT_EQ(t.bucket(5)->capacity(), 14);
  EXPECT_EQ(t.count(), 11);
}

TEST(HtableClear, EmptiesEveryBucketAndKeepsTheStorage) {
  Htable t(10, 10);
  for (int k = 0; k < 30; ++k) t.find_or_insert(static_cast<float>(k), 0, 0);
  t.clear();
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.capacity(), 5010);
  EXPECT_EQ(t.bucket(3)->count(), 0);
  Point p{1, 2, 3};
  EXPECT_FALSE(t.get(0, p));
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(t.find_or_insert(7, 0, 0), 0);
}

class HtableEntries : public testing::Test {
 protected:
  void TearDown() override { htable_destroy(); }
};

TEST_F(HtableEntries, CreateOnAnExistingTableEmptiesIt) {
  std::int32_t status = 5, number = 0, count = 0;
  htable_create(10000, 1000, status);
  EXPECT_EQ(status, 0);
  htable_find_or_insert(1, 2, 3, number);
  htable_find_or_insert(4, 5, 6, number);
  EXPECT_EQ(number, 1);
  htable_find_or_insert(1.0002f, 2, 3, number);
  EXPECT_EQ(number, 0);
  htable_create(50, 7, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(htable_instance()->index_size(), 1009);
  htable_count(count);
  EXPECT_EQ(count, 0);
  htable_find_or_insert(4, 5, 6, number);  // no longer there: stored anew
  EXPECT_EQ(number, 0);
  htable_count(count);
  EXPECT_EQ(count, 1);
}

TEST_F(HtableEntries, GetToleranceAndClearActOnTheProcessTable) {
  std::int32_t status = 0, number = 0, count = 0;
  htable_find_or_insert(1, 1, 1, number);  // no table yet
  EXPECT_EQ(number, -1);
  htable_count(count);
  EXPECT_EQ(count, 0);
  htable_create(100, 10, status);
  htable_set_tolerance(0.1f);
  htable_find_or_insert(1, 1, 1, number);
  htable_find_or_insert(1.05f, 1, 1, number);
  EXPECT_EQ(number, 0);
  float x = 0, y = 0, z = 0;
  htable_get(0, x, y, z);
  EXPECT_EQ(x, 1.0f);
  x = 9;
  htable_get(1, x, y, z);  // no point 1
  EXPECT_EQ(x, 9.0f);
  htable_clear();
  htable_count(count);
  EXPECT_EQ(count, 0);
  htable_destroy();
  EXPECT_EQ(htable_instance(), nullptr);
}

}  // namespace
}  // namespace zmt::air
