// Free-format records: the output layout, and reads that cross line ends,
// skip the rest of their last record and keep End and Error apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/recio.h"
#include "tests/support/testkit.h"

namespace zmt::platform::rio {
namespace {

TEST(RecioFree, OutputLayout) {
  struct Case {
    std::vector<Out> items;
    const char* expected;
  };
  const Case cases[] = {
      {{}, " "},
      {{"x"}, " x"},
      {{" - ", "line"}, "  - line"},  // texts are joined as given
      {{"NZ: ", 5, 7}, " NZ:  5 7"},
      {{-5, "a"}, " -5 a"},
      {{2.0f}, " 2.0"},
      {{12.5f}, " 12.5"},
      {{0.1f}, " 0.1"},
      {{-0.001f}, " -0.001"},
      {{0.0f}, " 0.0"},
      {{9999999.0f}, " 9999999.0"},
      {{1e7f}, " 1.0E+07"},
      {{1.5e7f}, " 1.5E+07"},
      {{2.5e-4f}, " 2.5E-04"},
      {{1.0f / 3.0f}, " 0.33333334"},
      {{1.0 / 3.0}, " 0.3333333333333333"},
      {{0.1}, " 0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(free_record(c.items), c.expected);
}

class RecioFreeRead : public ::testing::Test {
 protected:
  // Opens a text unit holding the given content.
  void open_with(const std::string& content) {
    testkit::write_file(dir_ / "in.txt", content);
    ASSERT_TRUE(open_text(9, dir_ / "in.txt", Status::old));
  }
  testkit::ScratchDir dir_;
};

TEST_F(RecioFreeRead, CrossesLinesAndSkipsTheRestOfTheLastRecord) {
  open_with("1 2\n\n 3, 4\n5\n");
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(read_free(9, {&a, &b, &c}), Io::ok);
  EXPECT_EQ(std::vector<std::int32_t>({a, b, c}), std::vector<std::int32_t>({1, 2, 3}));
  ASSERT_EQ(read_free(9, {&d}), Io::ok);  // the 4 was skipped with its record
  EXPECT_EQ(d, 5);
  EXPECT_EQ(read_free(9, {&d}), Io::end);
  EXPECT_EQ(d, 5);
}

TEST_F(RecioFreeRead, ToolpathHeaderAndMoves) {
  open_with("     2.000         0         0     0\r\n     1.000     2.500    -3.000     7\r\n");
  float radius = 0, x = 0, y = 0, z = 0;
  std::int32_t kind = -1, code = 0;
  ASSERT_EQ(read_free(9, {&radius, &kind}), Io::ok);
  EXPECT_EQ(radius, 2.0f);
  EXPECT_EQ(kind, 0);
  ASSERT_EQ(read_free(9, {&x, &y, &z, &code}), Io::ok);
  EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1.0f, 2.5f, -3.0f}));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(read_free(9, {&x, &y, &z, &code}), Io::end);
}

TEST_F(RecioFreeRead, EndAndErrorAreKeptApart) {
  struct Case {
    const char* content;
    Io result;
  };
  const Case cases[] = {
      {"", Io::end},
      {"\n\n", Io::end},
      {"1 2\n", Io::end},  // the file ends inside the list
      {"1 2 x\n", Io::error},
      {"1.5 2 3\n", Io::error},  // an integer carries no point
      {"1 2 *****\n", Io::error},
      {"1,,2 3\n", Io::error},  // null values are not read
      {",1 2 3\n", Io::error},
      {"3*1\n", Io::error},
      {"1 2 /\n", Io::error},
      {"1\t2 , 3\n", Io::ok},
  };
  for (const Case& c : cases) {
    open_with(c.content);
    std::int32_t a = 0, b = 0, d = 0;
    EXPECT_EQ(read_free(9, {&a, &b, &d}), c.result) << "'" << c.content << "'";
  }
}

TEST_F(RecioFreeRead, RealsAndTexts) {
  open_with("-10000.123-10000.123\n1.5e2 'ab'\nabc def\n\nnext\n");
  float x = 0;
  EXPECT_EQ(read_free(9, {&x}), Io::error);
  FixedText text(4);
  double y = 0;
  EXPECT_EQ(read_free(9, {&y, &text}), Io::error);  // quoted texts are not read
  EXPECT_EQ(y, 150.0);
  ASSERT_EQ(read_free(9, {&text}), Io::ok);
  EXPECT_EQ(text.str(), "abc ");
  ASSERT_EQ(read_free(9, {}), Io::ok);  // a read of no item passes over one record
  ASSERT_EQ(read_free(9, {&text}), Io::ok);
  EXPECT_EQ(text.str(), "next");
}

TEST(RecioFreeInternal, OneRecordThenEnd) {
  FixedText entry(80, "1 2 3");
  std::int32_t v[5] = {0, 0, 0, 0, 0};
  EXPECT_EQ(read_free(entry, {&v[0], &v[1], &v[2], &v[3], &v[4]}), Io::end);
  ASSERT_EQ(read_free(entry, {&v[0], &v[1], &v[2]}), Io::ok);
  EXPECT_EQ(v[2], 3);

  FixedText gap(20);
  EXPECT_EQ(write_free(gap, {1.5f, "   gap"}), Io::ok);
  EXPECT_EQ(gap.str(), " 1.5    gap         ");
  float read = 0;
  ASSERT_EQ(read_free(gap, {&read}), Io::ok);
  EXPECT_EQ(read, 1.5f);
  FixedText small(3);
  EXPECT_EQ(write_free(small, {12345}), Io::error);
  EXPECT_EQ(small.str(), " 12");
}

// The texts the programs read in free format: zone and journal entries and
// the command line, as they are written (values checked by hand).
TEST(RecioFreeInternal, TextsOfThePrograms) {
  struct RealCase {
    std::size_t length;
    const char* text;
    Io result;
    float expected;
  };
  const RealCase reals[] = {
      {60, "     1.500   gap", Io::ok, 1.5f},  // zone entry 31
      {60, "    -0.250   gap", Io::ok, -0.25f},
      {60, "   gap", Io::error, 0.0f},            // not a number first
      {40, " 12.5    outil.zma", Io::ok, 12.5f},  // journal entry 41
      {40, "", Io::end, 0.0f},
      {10, "12.5", Io::ok, 12.5f},  // the stock height argument
      {10, "dbug", Io::error, 0.0f},
  };
  for (const RealCase& c : reals) {
    float value = 0.0f;
    EXPECT_EQ(read_free(FixedText(c.length, c.text), {&value}), c.result) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }

  // Zone entry 32: five integers, else three from the start of the text;
  // the values read before an end or an error are kept.
  struct BlockCase {
    const char* text;
    Io five;
    Io three;
    std::vector<std::int32_t> values;
  };
  const BlockCase blocks[] = {
      {"         0         0       200      3000       100",
       Io::ok,
       Io::ok,
       {0, 0, 200, 3000, 100}},
      {"         1         2       200", Io::end, Io::ok, {1, 2, 200, 0, 0}},
      {"         1         2", Io::end, Io::end, {1, 2, 0, 0, 0}},
      {"         1         2       2.5      3000       100", Io::error, Io::error, {1, 2, 0, 0, 0}},
  };
  for (const BlockCase& c : blocks) {
    FixedText entry(80, c.text);
    std::vector<std::int32_t> five(5, 0), three(5, 0);
    EXPECT_EQ(read_free(entry, {&five[0], &five[1], &five[2], &five[3], &five[4]}), c.five)
        << c.text;
    EXPECT_EQ(five, c.values) << c.text;
    EXPECT_EQ(read_free(entry, {&three[0], &three[1], &three[2]}), c.three) << c.text;
    EXPECT_TRUE(std::equal(three.begin(), three.begin() + 3, c.values.begin())) << c.text;
  }
}

TEST(RecioFreeWrite, RecordsAreLinesOfTheFile) {
  testkit::ScratchDir dir;
  ASSERT_TRUE(open_text(11, dir / "out.txt", Status::new_file));
  ASSERT_EQ(write_free(11, {"SAVE SECTIONS"}), Io::ok);
  ASSERT_EQ(write_free(11, {1, 2.5f}), Io::ok);
  ASSERT_TRUE(close(11));
  EXPECT_EQ(testkit::read_file(dir / "out.txt"), " SAVE SECTIONS\n 1 2.5\n");
}

}  // namespace
}  // namespace zmt::platform::rio
