// Sorts against the standard library's on fixed-seed data, and the
// direct-access text files: records, positioning, messages and codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "partdata/sorting.h"
#include "partdata/tests/tool_zone.h"

namespace zmt::data {
namespace {

using testing::ToolZone;

// Checks the in-place sorts on data from fixed seeds, then reads text files by unit and record
// number. The sort tests compare ranges with std::sort and use companion indices or whole records
// to show that nothing is lost or torn apart. The file tests write a file into a ToolZone, open it
// on a unit with a field layout and fetch records through read_record. A unit must be opened
// before it is read, and stays busy until closed.
std::vector<float> keys(const char* kind, int n, std::mt19937& random) {
  std::vector<float> v(static_cast<std::size_t>(n));
  std::uniform_int_distribution<int> few(0, 4);
  std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
  for (int i = 0; i < n; ++i) {
    const std::string k = kind;
    v[static_cast<std::size_t>(i)] = k == "sorted"    ? static_cast<float>(i)
                                     : k == "reverse" ? static_cast<float>(n - i)
                                     : k == "equal"   ? 3.0f
                                     : k == "few"     ? static_cast<float>(few(random))
                                                      : any(random);
  }
  return v;
}

TEST(SortReal, AgreesWithTheStandardSortAndKeepsCompanions) {
  std::mt19937 random(12345);
  for (const char* kind : {"sorted", "reverse", "equal", "few", "random"}) {
    // Size 0 passes the range 1 to 0, which must be accepted as empty.
    for (int n : {0, 1, 2, 3, 11, 12, 13, 40, 257, 3000}) {
      const std::vector<float> original = keys(kind, n, random);
      std::vector<float> reals = original;
      std::vector<std::int32_t> companions(original.size());
      for (std::size_t i = 0; i < companions.size(); ++i)
        companions[i] = static_cast<std::int32_t>(i);
      sortreal(reals, companions, 1, n);
      std::vector<float> expected = original;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(reals, expected) << kind << " " << n;
      // Each companion started as its key's index, so it must still lead back to that key's
      // original value. Equal keys may come out in any order.
      for (std::size_t i = 0; i < reals.size(); ++i) {
        ASSERT_EQ(reals[i], original[static_cast<std::size_t>(companions[i])]) << kind << " " << n;
      }
      // The lookup above would also pass if an index were repeated among equal keys, for instance
      // all zeros in the "equal" case. Sorted companions must therefore be exactly 0 to n - 1.
      std::sort(companions.begin(), companions.end());
      for (std::size_t i = 0; i < companions.size(); ++i)
        ASSERT_EQ(companions[i], static_cast<int>(i));
    }
  }
}

TEST(SortReal, OnlyTheRangeIsSorted) {
  std::vector<float> reals = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5};
  std::vector<std::int32_t> companions(reals.size(), 0);
  const std::vector<float> before = reals;
  sortreal(reals, companions, 5, 5);
  sortreal(reals, companions, 6, 2);
  EXPECT_EQ(reals, before);
  // Bounds are 1-based and inclusive: positions 2 to 14 are indices 1 to 13, so 9 in front and -5
  // at the end keep their places although both are out of order.
  sortreal(reals, companions, 2, 14);
  EXPECT_EQ(reals, (std::vector<float>{9, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, -5}));
}

TEST(SortRecords, ByOneComponentMovingWholeRecords) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> value(-50, 50);
  std::vector<std::array<float, 3>> records(500);
  for (auto& r : records) r = {float(value(random)), float(value(random)), float(value(random))};
  for (int k = 1; k <= 3; ++k) {
    std::vector<std::array<float, 3>> sorted = records;
    sort3(sorted, 1, static_cast<int>(sorted.size()), k);
    const auto c = static_cast<std::size_t>(k - 1);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [c](const auto& a, const auto& b) {
      return a[c] < b[c];
    })) << k;
    // Sorting both sides in full compares them as collections, whatever order ties came out in. A
    // sort that moved component k alone would pass the check above and fail here.
    std::vector<std::array<float, 3>> a = records, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "records are moved whole, component " << k;
  }
  std::vector<std::array<float, 3>> unchanged = records;
  // Components count from 1 to 3; 0 and 4 select nothing and leave the records as they are.
  sort3(unchanged, 1, 500, 0);
  sort3(unchanged, 1, 500, 4);
  EXPECT_EQ(unchanged, records);

  std::vector<std::array<float, 2>> pairs = {{3, 1}, {1, 3}, {2, 2}};
  sort2(pairs, 1, 3, 3);
  EXPECT_EQ(pairs, (std::vector<std::array<float, 2>>{{3, 1}, {1, 3}, {2, 2}}));
  sort2(pairs, 1, 3, 2);
  EXPECT_EQ(pairs, (std::vector<std::array<float, 2>>{{3, 1}, {2, 2}, {1, 3}}));
}

// The order must match the targets in read_record, which are paired with these fields by position.
constexpr DfField layout[] = {DfField::real, DfField::integer, DfField::word};

struct Record {
  float x = 0;
  std::int32_t n = 0;
  std::string word;
};

// Targets point into the caller's record, so fields the scan does not reach keep what the caller
// put there.
int read_record(int unit, int n, Record& r) {
  const DfTarget targets[] = {&r.x, &r.n, &r.word};
  return Readdf(unit, n, targets);
}

TEST(DirectFiles, RecordsInAnyOrder) {
  ToolZone zone;
  // Lines of 13 bytes and CR LF: records of 15 bytes.
  std::string text;
  // One-digit numbers keep the lines equally long: 2 + 3 + 1 + 2 + 1 + 2 + 2 = 13 for i = 1. At i
  // = 10 the length would change and a fixed record size would no longer fit.
  for (int i = 1; i <= 6; ++i)
    text += "  " + std::to_string(i) + ".5," + std::to_string(10 * i) + "\tw" + std::to_string(i) +
            "  \r\n";
  testkit::write_file(zone.zone("fixed.txt"), text);
  ASSERT_EQ(Opendf(2, 0, zone.zone("fixed.txt"), layout), df_ok);
  EXPECT_EQ(Rlendf(2), 15);
  for (int n : {3, 4, 5, 2, 6, 1}) {
    Record r;
    ASSERT_EQ(read_record(2, n, r), df_ok) << n;
    EXPECT_FLOAT_EQ(r.x, n + 0.5f) << n;
    EXPECT_EQ(r.n, 10 * n) << n;
    EXPECT_EQ(r.word, "w" + std::to_string(n)) << n;
  }
  EXPECT_EQ(Freedf(), 0);
  EXPECT_EQ(Closedf(2), df_ok);
}

TEST(DirectFiles, ScanStopsAtTheFirstFieldWithoutValue) {
  ToolZone zone;
  // Both lines are 8 bytes long. The first must fit the layout, since opening tries the layout on
  // it.
  testkit::write_file(zone.zone("mixed.txt"), "1.0 2 a\nx.y 3 b\n");
  ASSERT_EQ(Opendf(0, 0, zone.zone("mixed.txt"), layout), df_ok);
  Record r;
  // A marker: "x.y" ends the scan, so n keeps -1 and the word stays empty although 3 and b follow.
  // The call still returns df_ok.
  r.n = -1;
  EXPECT_EQ(read_record(0, 2, r), df_ok);
  EXPECT_EQ(r.n, -1);
  EXPECT_EQ(r.word, "");
}

// Fields read as a C scan reads them: a leading plus sign, an exponent, an
// integer field cut at its decimal point.
TEST(DirectFiles, NumbersReadAsTheCScanReadsThem) {
  ToolZone zone;
  testkit::write_file(zone.zone("signs.txt"), "+1.5 +20 w  \n-2.5e1 -7 v \n4.9 8.9 u   \n");
  ASSERT_EQ(Opendf(1, 0, zone.zone("signs.txt"), layout), df_ok);
  // In record 3 the integer field 8.9 gives 8 and the rest of that field is dropped, so the word
  // is "u" and not ".9".
  const struct {
    int record;
    float x;
    std::int32_t n;
    const char* word;
  } cases[] = {{1, 1.5f, 20, "w"}, {2, -25.0f, -7, "v"}, {3, 4.9f, 8, "u"}};
  for (const auto& c : cases) {
    Record r;
    ASSERT_EQ(read_record(1, c.record, r), df_ok) << c.record;
    EXPECT_FLOAT_EQ(r.x, c.x) << c.record;
    EXPECT_EQ(r.n, c.n) << c.record;
    EXPECT_EQ(r.word, c.word) << c.record;
  }
  EXPECT_EQ(Closedf(1), df_ok);
}

TEST(DirectFiles, FailuresGiveTheirCodesAndMessages) {
  ToolZone zone;
  const std::string one = zone.zone("one.txt"), two = zone.zone("two.txt");
  testkit::write_file(one, "1.0 2 a\n");
  testkit::write_file(two, "1.0 2 a\n3.0 4 b\n");
  const DfField wrong[] = {DfField::real, DfField::integer};
  ::testing::internal::CaptureStdout();
  Record r;
  // Braced initializers are evaluated left to right, and the calls depend on it: the fifth opens
  // unit 1, the sixth finds it busy, and the last closes it.
  const int codes[] = {
      Opendf(10, 0, two, layout),
      Opendf(1, 0, zone.zone("none.txt"), layout),
      Opendf(1, 0, one, layout),
      Opendf(1, 0, two, wrong),
      Opendf(1, 0, two, layout),
      Opendf(1, 0, two, layout),
      read_record(1, 3, r),
      read_record(1, 0, r),
      read_record(4, 1, r),
      read_record(-1, 1, r),
      Rlendf(4),
      Rlendf(11),
      Closedf(4),
      Closedf(-2),
      Closedf(1),
  };
  // Output is taken back before the expectations, whose own failure reports go to stdout too.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::vector<int>(std::begin(codes), std::end(codes)),
            (std::vector<int>{-4, -2, -7, -3, 0, -1, -6, -6, -5, -4, -5, -4, -5, -4, 0}));
  EXPECT_EQ(out,
            "Opendf: invalid logical unit 10\n"
            "Opendf: problem openning " +
                zone.zone("none.txt") +
                "\n"
                "Opendf: file " +
                one +
                " read error\n"
                "Opendf: error reading file " +
                two +
                ", can't read %f %d in 1.0 2 a\n"
                "Opendf: logical unit 1 is busy\n"
                "Readdf: Cannot acces record #3 on unit #1\n"
                "Readdf: Cannot acces record #0 on unit #1\n"
                "Readdf: Unit 4 is not opened\n"
                "Readdf: invalid logical unit -1\n"
                "Rlendf: Unit 4 is not opened\n"
                "Rlendf: invalid logical unit: 11\n"
                "Closedf: Unit 4 is not opened\n"
                "Closedf: invalid logical unit -2\n");
  // A failed open leaves the unit free.
  EXPECT_EQ(Freedf(), 0);
}

}  // namespace
}  // namespace zmt::data
