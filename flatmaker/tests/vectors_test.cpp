// The point array's growth, Newell normal and centroid, and the small
// vectors.
#include <gtest/gtest.h>

#include <cmath>

#include "flatmaker/mtab3f.h"

namespace {

using zmt::flat::MTab3f;
using zmt::flat::MVector;
using zmt::flat::MVectorF;

// The comparison is exact, so the expected values have to be what float arithmetic really yields.
// Negative zero compares equal to zero here and passes.
void expect_vector(const MVectorF& v, float x, float y, float z, const char* what) {
  EXPECT_EQ(v.x, x) << what;
  EXPECT_EQ(v.y, y) << what;
  EXPECT_EQ(v.z, z) << what;
}

// Points go in one at a time through Add, so a list longer than the capacity also exercises
// growth.
MTab3f points_of(std::initializer_list<MTab3f::Point> points) {
  MTab3f tab;
  for (const MTab3f::Point& p : points) tab.Add(p[0], p[1], p[2]);
  return tab;
}

TEST(MTab3f, GrowsTo16ThenTwiceItselfPlusOne) {
  MTab3f tab;
  EXPECT_EQ(tab.capacity(), 0);
  EXPECT_EQ(tab.data(), nullptr);
  std::vector<int> capacities;
  for (int k = 1; k <= 34; ++k) {
    tab.Add(static_cast<float>(k), 0, 0);
    // The first point takes the capacity from 0 to 16. The 17th no longer fits and gives 2 * 16 +
    // 1 = 33, and the 34th gives 2 * 33 + 1 = 67.
    if (k == 1 || k == 16 || k == 17 || k == 33 || k == 34) capacities.push_back(tab.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{16, 16, 33, 33, 67}));
  EXPECT_EQ(tab.count(), 34);
  EXPECT_EQ(tab[33][0], 34.0f);
  EXPECT_EQ(tab[0][0], 1.0f);  // points copied on growth
  EXPECT_EQ(tab.element_size(), 12);
  // Clear drops the points but keeps the allocation for reuse, while free_data gives the storage
  // up as well.
  tab.Clear();
  EXPECT_EQ(tab.count(), 0);
  EXPECT_EQ(tab.capacity(), 67);
  tab.free_data();
  EXPECT_EQ(tab.capacity(), 0);
  MTab3f reserved(5);
  EXPECT_EQ(reserved.capacity(), 5);
  reserved.Reserve(3);  // 0 + 3 is within the capacity
  EXPECT_EQ(reserved.capacity(), 5);
  reserved.Add(1, 2, 3);
  // Reserve counts from the points present: 1 + 6 = 7 exceeds 5, and the capacity becomes exactly
  // 7, not the 11 that growth by Add would give.
  reserved.Reserve(6);
  EXPECT_EQ(reserved.capacity(), 7);
}

TEST(MTab3f, NewellNormalOfClosedPolygons) {
  const MTab3f square = points_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  expect_vector(square.Normal(), 0, 0, 1, "counter-clockwise square");
  expect_vector(points_of({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}).Normal(), 0, 0, -1,
                "clockwise square");
  // Collinear points enclose no area, so there is no length to divide by and the result has to be
  // the zero vector.
  expect_vector(points_of({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}).Normal(), 0, 0, 0, "collinear");
  expect_vector(square.Normal(2), 0, 0, 0, "first two points only");
  expect_vector(square.Normal(9), 0, 0, 1, "a count above the points: all of them");
  // The plane x + y + z = 3 through three points: normal (1, 1, 1) / sqrt 3.
  const MVectorF tilted = points_of({{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}).Normal();
  // The root of 3 is not exact in binary, hence a tolerance here instead of expect_vector.
  for (float c : {tilted.x, tilted.y, tilted.z}) EXPECT_NEAR(c, 0.57735027f, 1e-7f);
  // A square in the plane y = 7, seen from -y: normal (0, -1, 0).
  expect_vector(points_of({{0, 7, 0}, {1, 7, 0}, {1, 7, 1}, {0, 7, 1}}).Normal(), 0, -1, 0,
                "square in y = 7");
}

TEST(MTab3f, CentroidIsTheMeanOfThePoints) {
  expect_vector(points_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).Centroid(), 0.5f, 0.5f, 0,
                "square");
  // With no points the mean would divide by zero; the zero vector is expected instead.
  expect_vector(MTab3f().Centroid(), 0, 0, 0, "empty");
  expect_vector(points_of({{2, 4, 8}}).Centroid(), 2, 4, 8, "one point");
}

TEST(MVectors, NormsProductsAndQuotients) {
  expect_vector(MVectorF(0, 0, 0).Normalized(), 0, 0, 0, "zero stays zero");
  expect_vector(MVectorF(3, 0, 4).Normalized(), 0.6f, 0, 0.8f, "3-4-5");
  EXPECT_EQ(MVectorF(3, 0, 4).Norm(), 5.0f);
  EXPECT_EQ(MVectorF(1, 2, 3).Norm2(), 14.0f);
  EXPECT_EQ(MVectorF(1, 2, 3).Dot(MVectorF(4, 5, 6)), 32.0f);
  expect_vector(MVectorF(1, 2, 3) * 2, 2, 4, 6, "product");
  expect_vector(MVectorF(1, 2, 3) / 0, 1, 2, 3, "quotient by zero: unchanged");
  // These values are exact in binary, so widening from float to double can be compared without a
  // tolerance.
  const MVector d = MVectorF(0.5f, 0.25f, -1);
  EXPECT_EQ(d.x, 0.5);
  EXPECT_EQ(d.z, -1.0);
  const MVector n = -MVector(0, 0, 1);
  // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign bit is tested: 0 * -1.0 is -0.0, whereas 0 -
  // 0 would be +0.0.
  EXPECT_TRUE(std::signbit(n.x) && std::signbit(n.y));  // the product by -1.0
  EXPECT_EQ(n.z, -1.0);
  const MVector diff = MVector(1, 2, 3) - MVector(0.5, 0.5, 0.5);
  // The difference is (0.5, 1.5, 2.5), and 0.5 * 2 = 1.
  EXPECT_EQ(diff.Dot(MVector(2, 0, 0)), 1.0);
  EXPECT_EQ((MVector(1, 2, 3) * 0.5).z, 1.5);
}

}  // namespace
