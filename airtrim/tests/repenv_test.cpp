// Axis systems chosen by name: the keywords, names resolved by the file
// search, the by-reference entries with their slot rules and name limit.
#include "airtrim/repenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "system/reperes.h"
#include "tests/support/testkit.h"

namespace zmt::air {
namespace {

using testkit::ScratchDir;

// An axis-system file: the flag line, then the matrix to the reference
// system and the one back, one output coordinate (a b c d) per line. This
// one moves points by (1, 2, 3): reference = local + (1, 2, 3).
const std::string moved_file =
    "  1\n"
    "  1 0 0 1\n  0 1 0 2\n  0 0 1 3\n  0 0 0 1\n"
    "  1 0 0 -1\n  0 1 0 -2\n  0 0 1 -3\n  0 0 0 1\n";

class RepenvTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZMTZONE", zone_.path().c_str(), 1);
    sys::reset_axis_systems();
    testkit::write_file(zone_ / "moved.ref", moved_file);
  }

  // Point p of system n in CALCUL; CALCUL is the CAD system unless the test
  // defines it.
  sys::Point3 in_calcul(int n, sys::Point3 p) {
    if (calcul_is_cad_) {
      EXPECT_EQ(0, sys::define_axis_system(sys::calcul_system, "CAD"));
    }
    EXPECT_EQ(0, sys::point_to_calcul(n, p)) << "system " << n;
    return p;
  }

  ScratchDir zone_;
  bool calcul_is_cad_ = true;
};

void expect_point(const sys::Point3& expected, const sys::Point3& actual) {
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(expected[j], actual[j], 1e-5f) << "coordinate " << j;
}

TEST_F(RepenvTest, KeywordsNeverReachTheFileSearch) {
  // No file of these names exists: a search would give -21 (not found).
  struct Case {
    std::string name;
    int expected;
  } cases[] = {{"CAD", 0},   {"CAO", 0},       {"MACHINE", 0},
               {"cad", -21}, {"Machine", -21}, {"CAD ", -21}};
  for (const Case& c : cases) {
    sys::reset_axis_systems();
    EXPECT_EQ(c.expected, axis_system_by_name(4, c.name)) << c.name;
    EXPECT_EQ(c.expected == 0, sys::axis_system_used(4)) << c.name;
  }
  // The by-reference entry trims the name first.
  int slot = 5, status = 77;
  repenv_select(slot, std::string("MACHINE  ") + '\0', status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(sys::axis_system_used(5));
}

TEST_F(RepenvTest, OtherNamesAreFoundAndLoaded) {
  ASSERT_EQ(0, axis_system_by_name(5, "$ZMTZONE/moved.ref"));
  expect_point({2, 2, 3}, in_calcul(5, {1, 0, 0}));
  // Scaled by 2: coordinates of system 6 are halved on the way to the reference.
  ASSERT_EQ(0, axis_system_by_name_scaled(6, 2.0, "$ZMTZONE/moved.ref"));
  expect_point({2, 3, 4}, in_calcul(6, {2, 2, 2}));
  // The file search's error comes back at once; a file that is no
  // axis-system file fails in the definition.
  testkit::write_file(zone_ / "empty.ref", "");
  EXPECT_EQ(-21, axis_system_by_name(7, "$ZMTZONE/absent.ref"));
  EXPECT_EQ(-1, axis_system_by_name(7, "$ZMTZONE/empty.ref"));
}

TEST_F(RepenvTest, AFoundPathLongerThanTheSearchFieldIsAnError) {
  // The search's field of 128 characters holds a path of at most 127.
  const std::string name(128 - zone_.path().size(), 'a');  // a path of 129
  testkit::write_file(zone_ / name, moved_file);
  testkit::write_file(zone_ / name.substr(2), moved_file);  // a path of 127
  EXPECT_EQ(-32, axis_system_by_name(4, "$ZMTZONE/" + name));
  EXPECT_EQ(-32, axis_system_by_name(4, "$ZMTZONE/" + name.substr(1)));
  EXPECT_FALSE(sys::axis_system_used(4));
  EXPECT_EQ(0, axis_system_by_name(4, "$ZMTZONE/" + name.substr(2)));
}

TEST_F(RepenvTest, SlotOneIsNeverRedefined) {
  int slot = 1, status = 77;
  repenv_select_scaled(slot, 2.0f, "$ZMTZONE/moved.ref", status);
  repenv_select(slot, "$ZMTZONE/moved.ref", status);
  EXPECT_EQ(1, slot);
  EXPECT_EQ(77, status);
  expect_point({1, 0, 0}, in_calcul(1, {1, 0, 0}));
}

TEST_F(RepenvTest, SlotZeroTakesTheFirstFreeSystem) {
  struct Case {
    std::vector<int> in_use;
    int slot, status;
  } cases[] = {
      {{}, 4, 0},
      {{4, 5}, 6, 0},
      {{4, 6}, 5, 0},
      {{4, 5, 6, 7, 8}, 9, -1},
  };
  for (const Case& c : cases) {
    sys::reset_axis_systems();
    for (int n : c.in_use) ASSERT_EQ(0, sys::define_axis_system(n, "CAD"));
    int slot = 0, status = 77;
    repenv_select(slot, "$ZMTZONE/moved.ref  \t", status);
    EXPECT_EQ(c.slot, slot) << c.in_use.size();
    EXPECT_EQ(c.status, status) << c.in_use.size();
    if (c.status == 0) expect_point({2, 2, 3}, in_calcul(c.slot, {1, 0, 0}));
  }
}

TEST_F(RepenvTest, ScaledSelectionDefinesCalcul) {
  // As airtrim defines CALCUL from a tool's file: scale 2 doubles the
  // reference coordinates of the moved system in CALCUL.
  calcul_is_cad_ = false;
  int slot = sys::calcul_system, status = 77;
  testkit::write_file(zone_ / "outil1.mul", moved_file);
  repenv_select_scaled(slot, 2.0f, std::string("$ZMTZONE/outil1.mul") + '\0' + "  ", status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(sys::calcul_system, slot);
  // CAD (1, 2, 3) is CALCUL-local (0, 0, 0) before the scale.
  expect_point({0, 0, 0}, in_calcul(1, {1, 2, 3}));
  expect_point({2, 0, 0}, in_calcul(1, {2, 2, 3}));
}

TEST_F(RepenvTest, NamesLongerThanTheLimitAreRefused) {
  struct Case {
    std::size_t length;
    int status;
  } cases[] = {
      {131, -32},  // reaches the file search, whose field it does not fit
      {132, -42},  // refused before the search
  };
  for (const Case& c : cases) {
    const std::string name = "$ZMTZONE/" + std::string(c.length - 9, 'a');
    int slot = 4, status = 77;
    repenv_select(slot, name + "   ", status);
    EXPECT_EQ(c.status, status) << c.length;
    EXPECT_FALSE(sys::axis_system_used(4)) << c.length;
  }
}

}  // namespace
}  // namespace zmt::air
