// Section files: the byte layout, the section readers and writers, on files
// made by the independent fixture writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "airtrim/section.h"
#include "platform/recio.h"
#include "tests/support/testkit.h"

namespace zmt::air {

bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

namespace {

namespace rio = platform::rio;
using testkit::ScratchDir;

struct Section {
  std::vector<Point> points;
  SectionStop stop;
};

class SectionFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZMTTMPDIR", dir_.path().c_str(), 1);
    ::setenv("ZMTZONE", dir_.path().c_str(), 1);
  }
  void TearDown() override { rio::reset(); }

  // A file written by the fixture writer, opened on unit 10.
  void open_fixture(const std::vector<std::string>& args) {
    std::vector<std::string> all{path_};
    all.insert(all.end(), args.begin(), args.end());
    testkit::fixture("sections.py", all);
    ASSERT_TRUE(rio::open_binary(10, path_, rio::Status::old));
  }

  // Every section the reader yields, until a count of 0 or the end flag.
  std::vector<Section> all_sections(std::size_t capacity = 0) {
    std::vector<Section> sections;
    PointArray points;
    int end_flag = 0;
    for (;;) {
      SectionResult r = read_section(10, points, end_flag, capacity);
      if (r.count == 0 && r.stop != SectionStop::damaged) break;
      sections.push_back({PointArray(points.begin(), points.begin() + r.count), r.stop});
      if (end_flag || r.stop == SectionStop::overflow) break;
    }
    return sections;
  }

  ScratchDir dir_;
  std::string path_ = dir_ / "sections.res";
};

TEST_F(SectionFileTest, WriterGivesTheDocumentedBytes) {
  // One section of two points, checked by hand: 4B; 08 h1 h2 08; 0C x y z 0C
  // twice; 0C 99999.0 x3 0C; 82.
  const unsigned char expected[] = {
      0x4b, 0x08, 0,    0,    0,    0,    1,    0,    0,    0,    0x08, 0x0c, 0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x0c, 0x0c, 0,    0,
      0x80, 0x3f, 0,    0,    0,    0x40, 0,    0,    0x40, 0x40, 0x0c, 0x0c, 0x80, 0x4f,
      0xc3, 0x47, 0x80, 0x4f, 0xc3, 0x47, 0x80, 0x4f, 0xc3, 0x47, 0x0c, 0x82};
  ASSERT_TRUE(rio::open_binary(11, path_, rio::Status::new_file));
  PointArray points{{0, 0, 0}, {1, 2, 3}};
  ASSERT_TRUE(write_section_header(11, 0, 1));
  ASSERT_TRUE(write_section(11, points, 1, 2));
  ASSERT_TRUE(rio::close(11));
  EXPECT_EQ(testkit::read_file(path_),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST_F(SectionFileTest, ReaderOnWellFormedFiles) {
  using Sections = std::vector<std::vector<Point>>;
  struct Case {
    std::vector<std::string> items;
    Sections expected;
    SectionStop last;
  } cases[] = {
      // two end records in a row separate like one
      {{"1,2,3;4,5,6", "end", "7,8,9;10,11,12"},
       {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}},
       SectionStop::end_record},
      // an end record before the first point is skipped
      {{"end", "end", "1,1,1;2,2,2"}, {{{1, 1, 1}, {2, 2, 2}}}, SectionStop::end_record},
      // the end of the file ends the last section
      {{"1,2,3", "4,5,6"}, {{{1, 2, 3}, {4, 5, 6}}}, SectionStop::end_of_file},
      // repeated points are kept
      {{"1,2,3;1,2,3"}, {{{1, 2, 3}, {1, 2, 3}}}, SectionStop::end_record},
      // a first value just above 99998 ends a section too
      {{"1,2,3", "99998.01,0,0", "4,5,6"}, {{{1, 2, 3}}, {{4, 5, 6}}}, SectionStop::end_of_file},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--header", "0,1"};
    args.insert(args.end(), c.items.begin(), c.items.end());
    open_fixture(args);
    std::int32_t h1 = -1, h2 = -1;
    ASSERT_TRUE(read_section_header(10, h1, h2));
    EXPECT_EQ(h1, 0);
    EXPECT_EQ(h2, 1);
    std::vector<Section> got = all_sections();
    ASSERT_EQ(got.size(), c.expected.size()) << c.items[0];
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].points, c.expected[i]);
    EXPECT_EQ(got.back().stop, c.last) << c.items[0];
    rio::close(10);
  }
}

TEST_F(SectionFileTest, HeaderOnlyGivesNoSectionAndTheEndFlag) {
  open_fixture({"--header", "5,0"});
  std::int32_t h1 = 0, h2 = 0;
  ASSERT_TRUE(read_section_header(10, h1, h2));
  PointArray points;
  int end_flag = 0;
  SectionResult r = read_section(10, points, end_flag);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(end_flag, 1);
  EXPECT_EQ(r.stop, SectionStop::end_of_file);
}

TEST_F(SectionFileTest, DamagedFilesEndTheSectionAsDamaged) {
  // sections_before -1: the damage shows at the header record already.
  struct Case {
    std::vector<std::string> args;
    int sections_before;
  } cases[] = {
      {{"--header", "0,1", "1,2,3;4,5,6", "--patch", "0=0x4c"}, -1},  // first byte
      {{"--header", "0,1", "1,2,3;4,5,6", "--patch", "24=0x0b"}, 0},  // closing length byte
      {{"--header", "0,1", "1,2,3;4,5,6", "--truncate", "6"}, 0},     // record cut short
      {{"--header", "0,1", "1,2,3", "end", "1,2"}, 1},                // record of two reals
  };
  for (const Case& c : cases) {
    open_fixture(c.args);
    std::int32_t h1 = 0, h2 = 0;
    bool header = read_section_header(10, h1, h2);
    EXPECT_EQ(header, c.sections_before >= 0) << c.args[3];
    if (!header) {
      rio::close(10);
      continue;
    }
    std::vector<Section> got = all_sections();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.sections_before) + 1) << c.args[3];
    EXPECT_EQ(got.back().stop, SectionStop::damaged) << c.args[3];
    rio::close(10);
  }
}

TEST_F(SectionFileTest, CapacityStopsBeforeStoringOneMorePoint) {
  open_fixture({"--header", "0,0", "1,0,0;2,0,0;3,0,0"});
  std::int32_t h1 = 0, h2 = 0;
  ASSERT_TRUE(read_section_header(10, h1, h2));
  std::vector<Section> got = all_sections(2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].stop, SectionStop::overflow);
  EXPECT_EQ(got[0].points.size(), 2u);
}

TEST_F(SectionFileTest, DistinctReadersDropNearPoints) {
  // 0.005 from the first point (squared 0.000025): dropped; 0.016: kept.
  open_fixture({"--header", "0,0", "1,1,1;1.005,1,1;1.016,1,1", "end", "5,5,5;6,6,7.9"});
  std::int32_t h1 = 0, h2 = 0;
  ASSERT_TRUE(read_section_header(10, h1, h2));
  PointArray points;
  int end_flag = 0, code = 0;
  SectionResult r = read_section_distinct(10, points, end_flag);
  ASSERT_EQ(r.count, 2);
  EXPECT_FLOAT_EQ(points[1].x, 1.016f);
  r = read_section_distinct_code(10, points, end_flag, code);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(code, 99999);  // the third value of the end record
  EXPECT_EQ(end_flag, 0);
  r = read_section_distinct_code(10, points, end_flag, code);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(end_flag, 1);
}

TEST_F(SectionFileTest, CodeOfAHugeOrInvalidThirdValueSaturates) {
  // z of 1e20, then a NaN (bytes 00 00 c0 7f) in the end record.
  open_fixture(
      {"--header", "0,0", "1,1,1e20", "99999,99999,0", "--patch", "36=0xc0", "--patch", "37=0x7f"});
  std::int32_t h1 = 0, h2 = 0;
  ASSERT_TRUE(read_section_header(10, h1, h2));
  PointArray points;
  int end_flag = 0, code = 0;
  SectionResult r = read_section_distinct_code(10, points, end_flag, code);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(code, 0);
}

TEST_F(SectionFileTest, ListReadersGiveSectionStarts) {
  testkit::fixture("sections.py",
                   {path_, "--header", "0,0", "1,0,0;2,0,0;3,0,0", "end", "4,0,0;4,0,0.001;5,0,0"});
  PointArray points;
  std::vector<int> starts;
  ASSERT_EQ(read_section_list_with_header(path_, points, starts), 0);
  EXPECT_EQ(starts, (std::vector<int>{1, 4, 6}));
  ASSERT_EQ(points.size(), 5u);
  EXPECT_FLOAT_EQ(points[4].x, 5.0f);
  // Without the header read, the header record is read as a short record:
  // damaged at once, nothing listed.
  ASSERT_EQ(read_section_list(path_, points, starts), 0);
  EXPECT_EQ(starts, std::vector<int>{1});
  EXPECT_EQ(read_section_list(dir_ / "missing.res", points, starts), -21);
}

TEST_F(SectionFileTest, TextReaderTakesFreeFormatLines) {
  testkit::write_file(path_, "1 2 3\n1.001, 2, 3\n4 5 6\n99999 99999 99999\n7 8 9\n");
  ASSERT_TRUE(rio::open_text(12, path_, rio::Status::old));
  PointArray points;
  int end_flag = 0;
  SectionResult r = read_text_section(12, points, end_flag);
  ASSERT_EQ(r.count, 2);
  EXPECT_FLOAT_EQ(points[1].x, 4.0f);
  r = read_text_section(12, points, end_flag);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(end_flag, 1);
}

TEST_F(SectionFileTest, WritersGoInEitherDirection) {
  PointArray points{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  ASSERT_TRUE(rio::open_binary(11, path_, rio::Status::new_file));
  ASSERT_TRUE(write_points(11, points, 3, 2));
  ASSERT_TRUE(rio::close(11));
  testkit::fixture("sections.py", {dir_ / "expected.res", "3,0,0", "2,0,0"});
  EXPECT_EQ(testkit::read_file(path_), testkit::read_file(dir_ / "expected.res"));

  ASSERT_TRUE(rio::open_direct(13, dir_ / "direct.bin", 12, rio::Status::new_file));
  ASSERT_TRUE(write_points_direct(13, points, 1, 3, 5));
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(rio::read_direct(13, 7, {&x, &y, &z}), rio::Io::ok);
  EXPECT_FLOAT_EQ(x, 3.0f);
  EXPECT_EQ(rio::read_direct(13, 4, {&x, &y, &z}), rio::Io::error);
}

TEST_F(SectionFileTest, OpeningForReadingOrAnew) {
  EXPECT_EQ(open_section_file(10, "$TMP/none.res", 1), -21);
  EXPECT_FALSE(rio::is_open(10));
  testkit::write_file(dir_ / "old.res", "junk");
  EXPECT_EQ(open_section_file(11, "$TMP/old.res", 2), 0);
  ASSERT_TRUE(rio::close(11));
  EXPECT_EQ(testkit::read_file(dir_ / "old.res"), "\x4b\x82");
}

}  // namespace
}  // namespace zmt::air
