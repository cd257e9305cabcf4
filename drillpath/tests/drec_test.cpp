// The record-file wrappers of the kernel (layouts, record order, errors),
// checked against the independent record-file writer and reader, and the
// array helpers.
#include "drillpath/drec.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "system/recfile.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::drill {
namespace {

namespace rectest = sys::rectest;

// Shared source for the integer layouts. The shorter ones take a prefix, so 3I must store 7 -8 9,
// and the negative second value checks the sign.
constexpr std::array<std::int32_t, 5> kInts{7, -8, 9, 10, 11};

// The records of a direct file as the independent reader decodes them.
std::string direct_records(const std::string& path) {
  // Cuts off what the dump prints before its first record line. If there is no such line, find
  // returns npos and adding 1 wraps to 0, so the whole dump is returned and shows up in the failed
  // comparison.
  std::string text = rectest::dump(path);
  return text.substr(text.find("\n#") + 1);
}

struct CountedLayoutCase {
  int n;
  const char* text;  // the layout text stored in the file
  int record_length;
};

// A real takes four bytes, so 15 reals make a record of 60 and 99 make 396. The count is stored as
// three digits, and 100 reals are refused with an error.
TEST(DrecOpen, CountedRealsLayout) {
  testkit::ScratchDir dir;
  const CountedLayoutCase cases[] = {{15, "015R ", 60}, {5, "005R ", 20}, {99, "099R ", 396}};
  for (const CountedLayoutCase& c : cases) {
    const std::string path = dir / ("n" + std::to_string(c.n) + ".bas");
    int number = 0, error = 0;
    drec_open_nr(c.n, number, path, drec_mode_create, error);
    ASSERT_EQ(error, 0) << c.n;
    EXPECT_EQ(sys::fb_descriptor(number)->record_length, c.record_length) << c.n;
    drec_close(number, error);
    EXPECT_EQ(error, 0);
    // The layout text starts at byte 160 and is closed by a NUL, so six bytes are compared. The
    // file is read from disk only after drec_close.
    EXPECT_EQ(testkit::read_file(path).substr(160, 6), std::string(c.text) + '\0') << c.n;
  }
  int number = 0, error = 0;
  drec_open_nr(100, number, dir / "n100.bas", drec_mode_create, error);
  EXPECT_EQ(error, sys::WF_BADDESC);
  // A file left behind on disk is accepted as long as its number is not open. The descriptor is
  // looked at only if the file exists.
  EXPECT_FALSE(testkit::file_exists(dir / "n100.bas") && sys::fb_descriptor(number)->open);
}

// Each write wrapper writes record 1 of a file of its layout; the independent
// reader decodes it.
TEST(DrecWrite, EachLayoutInItsOrder) {
  testkit::ScratchDir dir;
  struct Case {
    const char* name;
    void (*open)(int&, std::string_view, const int&, int&);
    // The write wrappers take different arguments, so each case wraps its call in a lambda without
    // captures. Such a lambda converts to this plain function pointer and fixes record 1 and the
    // values.
    void (*write)(int number, int& error);
    const char* record;
  };
  const Case cases[] = {
      {"1R", drec_open_1r, [](int n, int& e) { drec_write_1r(n, 1, 2.5f, e); }, "R 2.5"},
      {"1I", drec_open_1i, [](int n, int& e) { drec_write_1i(n, 1, -3, e); }, "I -3"},
      {"3R", drec_open_3r,
       [](int n, int& e) {
         drec_write_3r(n, 1, std::array<float, 3>{1, 2, 3}, e);
       },
       "R 1 2 3"},
      {"3R xyz", drec_open_3r, [](int n, int& e) { drec_write_xyz(n, 1, 4.0f, 5.0f, 6.0f, e); },
       "R 4 5 6"},
      {"2I", drec_open_2i,
       [](int n, int& e) {
         // The wrapper takes a span of fixed length, so the prefix of kInts is built explicitly
         // from pointer and count.
         drec_write_2i(n, 1, std::span<const std::int32_t, 2>(kInts.data(), 2), e);
       },
       "I 7 -8"},
      {"3I", drec_open_3i,
       [](int n, int& e) {
         drec_write_3i(n, 1, std::span<const std::int32_t, 3>(kInts.data(), 3), e);
       },
       "I 7 -8 9"},
      {"4I", drec_open_4i,
       [](int n, int& e) {
         drec_write_4i(n, 1, std::span<const std::int32_t, 4>(kInts.data(), 4), e);
       },
       "I 7 -8 9 10"},
      {"5I", drec_open_5i, [](int n, int& e) { drec_write_5i(n, 1, kInts, e); }, "I 7 -8 9 10 11"},
      {"2I,7R", drec_open_2i7r,
       [](int n, int& e) {
         drec_write_2i7r(n, 1, std::array<std::int32_t, 2>{1, 2},
                         std::array<float, 7>{0.5f, 1, 2, 3, 4, 5, 6}, e);
       },
       "I 1 2; R 0.5 1 2 3 4 5 6"},
  };
  int file = 0;
  for (const Case& c : cases) {
    // Files are named by a running number, w1.bas, w2.bas and so on, so two cases with the same
    // layout, such as 3R and 3R xyz, get separate files.
    const std::string path = dir / ("w" + std::to_string(++file) + ".bas");
    int number = 0, error = 0;
    c.open(number, path, drec_mode_create, error);
    ASSERT_EQ(error, 0) << c.name;
    c.write(number, error);
    EXPECT_EQ(error, 0) << c.name;
    drec_close(number, error);
    // The comparison covers all records in the file, so a write that also produced a second record
    // would fail here.
    EXPECT_EQ(direct_records(path), std::string("#1 ") + c.record + "\n") << c.name;
  }
  // n reals: m values of the array.
  const std::string path = dir / "nr.bas";
  int number = 0, error = 0;
  drec_open_nr(4, number, path, drec_mode_create, error);
  // The fifth value, 99, lies beyond the four reals of the record and must not appear in the file.
  const std::array<float, 5> values{1, 2, 3, 4, 99};
  // Record 2 is written without a record 1. The file then still lists record 1, with NV in each of
  // its four places.
  drec_write_nr(4, number, 2, values, error);
  drec_close(number, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(direct_records(path), "#1 R NV NV NV NV\n#2 R 1 2 3 4\n");
}

// Gives each test its own file of three records, with nothing supplied for the second. The path is
// built from the scratch directory, so dir has to stay declared before path.
class DrecRead : public ::testing::Test {
 protected:
  void SetUp() override {
    // Record 0, the header record, starts at 171 (160 + "002I 007R " + NUL).
    rectest::make_file({"direct", path, "2I,7R", "--patch", "171:050000000600000000002040",
                        "1,1,1,1,1,1,1,1,1", "-", "3,-4,0.25,1,2,3,4,5,6"});
  }
  testkit::ScratchDir dir;
  std::string path = dir / "r.bas";
};

TEST_F(DrecRead, RecordsOfTwoIntegersAndSevenReals) {
  int number = 0, error = 0;
  drec_open_2i7r(number, path, drec_mode_read, error);
  ASSERT_EQ(error, 0);
  std::array<std::int32_t, 2> ints{};
  std::array<float, 7> reals{};
  // The third record is found by its number although the second was never filled in.
  drec_read_2i7r(number, 3, ints, reals, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ints, (std::array<std::int32_t, 2>{3, -4}));
  EXPECT_EQ(reals, (std::array<float, 7>{0.25f, 1, 2, 3, 4, 5, 6}));
  // The header record: its first 36 bytes.
  drec_read_2i7r(number, 0, ints, reals, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ints, (std::array<std::int32_t, 2>{5, 6}));
  EXPECT_EQ(reals, (std::array<float, 7>{2.5f, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DrecRead, ARecordBeyondTheFileIsReportedUntilReopened) {
  int number = 0, error = 0;
  drec_open_2i7r(number, path, drec_mode_read, error);
  ASSERT_EQ(error, 0);
  // Starting from -1 shows that the later read of record 1 really delivers its two ones, even
  // though that call returns an error.
  std::array<std::int32_t, 2> ints{-1, -1};
  std::array<float, 7> reals{};
  // The file ends at record 3, so 4 is the first number beyond it.
  drec_read_2i7r(number, 4, ints, reals, error);
  EXPECT_EQ(error, sys::WF_NOREC);
  // The file reports its last error again with the next read, which is done.
  error = 0;
  drec_read_2i7r(number, 1, ints, reals, error);
  // A nonzero error here does not mean that the data is missing: it belongs to the earlier read,
  // while the values are those of record 1. Closing and opening the file again clears it.
  EXPECT_EQ(error, sys::WF_NOREC);
  EXPECT_EQ(ints, (std::array<std::int32_t, 2>{1, 1}));
  drec_close(number, error);
  drec_open_2i7r(number, path, drec_mode_read, error);
  drec_read_2i7r(number, 3, ints, reals, error);
  EXPECT_EQ(error, 0);
}

TEST(DrecReadEach, LayoutsOfRealsAndIntegers) {
  testkit::ScratchDir dir;
  // After the layout, each argument is one record with its values separated by commas, so this
  // file has two records of one real.
  rectest::make_file({"direct", dir / "1r.bas", "1R", "2.5", "-1"});
  rectest::make_file({"direct", dir / "3r.bas", "3R", "1,2,3", "4,5,6"});
  rectest::make_file({"direct", dir / "4r.bas", "4R", "1,2,3,4"});
  rectest::make_file({"direct", dir / "5i.bas", "5I", "7,-8,9,10,11"});
  int number = 0, error = 0;
  float value = 0;
  drec_open_1r(number, dir / "1r.bas", drec_mode_read, error);
  // Reading the second record first shows that records are addressed by number and need not be
  // read in order.
  drec_read_1r(number, 2, value, error);
  EXPECT_EQ(value, -1.0f);
  drec_open_3r(number, dir / "3r.bas", drec_mode_read, error);
  std::array<float, 3> three{};
  drec_read_3r(number, 2, three, error);
  EXPECT_EQ(three, (std::array<float, 3>{4, 5, 6}));
  float x = 0, y = 0, z = 0;
  drec_read_xyz(number, 1, x, y, z, error);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{1, 2, 3}));
  drec_open_nr(4, number, dir / "4r.bas", drec_mode_read, error);
  // The array is longer than the record and filled with -1, so any element the read should leave
  // alone can be recognised. Three of the record's four reals are asked for, and the last two
  // elements stay -1.
  std::array<float, 5> four{-1, -1, -1, -1, -1};
  drec_read_nr(3, number, 1, four, error);  // only m values are read
  EXPECT_EQ(four, (std::array<float, 5>{1, 2, 3, -1, -1}));
  EXPECT_EQ(error, 0);
  drec_open_5i(number, dir / "5i.bas", drec_mode_read, error);
  std::array<std::int32_t, 5> ints{};
  drec_read_5i(number, 1, ints, error);
  EXPECT_EQ(ints, (std::array<std::int32_t, 5>{7, -8, 9, 10, 11}));
  EXPECT_EQ(error, 0);
  // Fewer integers than the record holds: the first ones.
  std::array<std::int32_t, 2> two{};
  // The file was opened as 5I, yet the two-integer read is accepted and returns 7 and -8 without
  // an error.
  drec_read_2i(number, 1, two, error);
  EXPECT_EQ(two, (std::array<std::int32_t, 2>{7, -8}));
  EXPECT_EQ(error, 0);
}

TEST(DrecOpen, MissingFileIsNotOpened) {
  testkit::ScratchDir dir;
  int number = 0, error = 0;
  drec_open_1r(number, dir / "none.bas", drec_mode_read, error);
  EXPECT_NE(error, 0);
  // drec_opened judges by the error code of the open call, not by the file number. The descriptor
  // can still be looked up after the failure and shows the file as not open.
  EXPECT_FALSE(drec_opened(error));
  EXPECT_FALSE(sys::fb_descriptor(number)->open);
}

// Elements are counted from 1 and are reached through the offset that array_alloc returns. An
// index outside the array gives an empty span, so callers can test for it before using the
// element.
TEST(ArrayHelpers, ZeroFilledElementsAfterTheOffset) {
  ArrayWord word;
  int offset = -1;
  array_alloc(word, 3, 10, offset);
  ASSERT_TRUE(word.holds());
  EXPECT_EQ(word.block.size(), 33u);  // 11 elements of 3 words
  EXPECT_EQ(offset, array_offset(word, 3));
  for (int k = 1; k <= 10; ++k) {
    std::span<std::uint32_t> element = array_element(word, offset, k);
    ASSERT_EQ(element.size(), 3u);
    EXPECT_EQ(element[0] | element[1] | element[2], 0u);
    // Marks the element after its zero check. If the next element overlapped this one, its own
    // zero check would find the mark.
    element[2] = static_cast<std::uint32_t>(k);
  }
  EXPECT_TRUE(array_element(word, offset, 11).empty());
  EXPECT_TRUE(array_element(word, offset, -1).empty());
  // Goes through the const access and finds the mark 10 in the last element, so both ways of
  // access reach the same words.
  EXPECT_EQ(array_element(std::as_const(word), offset, 10)[2], 10u);
  array_free2(word);
  EXPECT_FALSE(word.holds());
  // Once the block is freed the offset is 0, whatever the element size asked for.
  EXPECT_EQ(array_offset2(word, 3), 0);
  array_free(word);  // nothing held: nothing done
  EXPECT_FALSE(word.holds());
  array_alloc2(word, 0, 5, offset);  // no element size: nothing allocated
  EXPECT_FALSE(word.holds());
  // The refused allocation also sets the offset to 0, so the value from the earlier array does not
  // remain.
  EXPECT_EQ(offset, 0);
}

}  // namespace
}  // namespace zmt::drill
