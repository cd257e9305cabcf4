// Sequential binary records against the independent writer and the golden
// section file, damaged framing, end marks, and direct-access records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/recio.h"
#include "tests/support/testkit.h"

namespace zmt::platform::rio {
namespace {

std::string golden_section() {
  return testkit::read_file(testkit::source_dir() +
                            "/tests/fixtures/golden/section_two_points.bin");
}

// Gives count consecutive byte values from first as hex digits, wrapping after 0xFF: hex_of(3,
// 254) is "feff00".
std::string hex_of(int count, int first) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < count; ++i) {
    int byte = (first + i) & 0xFF;
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

class RecioBinary : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ / name; }
  testkit::ScratchDir dir_;
};

TEST_F(RecioBinary, WritesTheGoldenSectionFile) {
  ASSERT_TRUE(open_binary(10, path("s.res"), Status::new_file));
  ASSERT_EQ(write_record(10, {0, 1}), Io::ok);
  ASSERT_EQ(write_record(10, {0.0f, 0.0f, 0.0f}), Io::ok);
  ASSERT_EQ(write_record(10, {1.0f, 2.0f, 3.0f}), Io::ok);
  ASSERT_EQ(write_record(10, {99999.0f, 99999.0f, 99999.0f}), Io::ok);
  ASSERT_TRUE(close(10));
  std::string golden = golden_section();
  // One opening byte, 8 data bytes for the two integers, three records of 12 bytes, a length byte
  // on both sides of each record, and the end mark: 1 + 10 + 3 * 14 + 1 = 54.
  ASSERT_EQ(golden.size(), 54u);
  EXPECT_EQ(testkit::read_file(path("s.res")), golden);
}

TEST_F(RecioBinary, ReadsTheGoldenSectionFile) {
  ASSERT_TRUE(open_binary(
      10, testkit::source_dir() + "/tests/fixtures/golden/section_two_points.bin", Status::old));
  std::int32_t h1 = -1, h2 = -1;
  ASSERT_EQ(read_record(10, {&h1, &h2}), Io::ok);
  EXPECT_EQ(h1, 0);
  EXPECT_EQ(h2, 1);
  // The 99999 triple is an ordinary record to this layer, so it is collected like the others; only
  // the end mark stops the loop.
  std::vector<float> points;
  float x, y, z;
  while (read_record(10, {&x, &y, &z}) == Io::ok) points.insert(points.end(), {x, y, z});
  EXPECT_EQ(points, std::vector<float>({0, 0, 0, 1, 2, 3, 99999, 99999, 99999}));
  EXPECT_EQ(read_record(10, {&x, &y, &z}), Io::end);  // End stays at the mark
  ASSERT_TRUE(close(10));
}

TEST_F(RecioBinary, ContinuedSegmentsBothWays) {
  // 300 bytes take segments of 128, 128 and 44 bytes.
  std::string long_record = "x:" + hex_of(300, 1);
  testkit::fixture("seqbin.py", {path("py.bin"), long_record, "i:5/h:-2/d:0.5"});

  std::vector<std::byte> data(300);
  ASSERT_TRUE(open_binary(10, path("py.bin"), Status::old));
  ASSERT_EQ(read_record(10, data), Io::ok);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(std::to_integer<int>(data[i]), (i + 1) & 0xFF) << i;
  std::int32_t five = 0;
  std::int16_t minus_two = 0;
  double half = 0;
  ASSERT_EQ(read_record(10, {&five, &minus_two, &half}), Io::ok);
  EXPECT_EQ(five, 5);
  EXPECT_EQ(minus_two, -2);
  EXPECT_EQ(half, 0.5);
  // This read must leave data as it was, because the same 300 bytes are written to unit 11 below
  // and compared with the first file.
  EXPECT_EQ(read_record(10, data), Io::end);

  ASSERT_TRUE(open_binary(11, path("layer.bin"), Status::new_file));
  ASSERT_EQ(write_record(11, data), Io::ok);
  ASSERT_EQ(write_record(11, {std::int32_t{5}, std::int16_t{-2}, 0.5}), Io::ok);
  // Unit 11 gets its end mark on closing, so it has to be closed before its bytes are read. Unit
  // 10 is still open here and is closed too.
  ASSERT_TRUE(close_all());
  std::string written = testkit::read_file(path("layer.bin"));
  // Each segment carries its length before and after the data, which makes 130, 130 and 46. The
  // second record has 4 + 2 + 8 data bytes, hence 16.
  EXPECT_EQ(written.size(), 1u + 130 + 130 + 46 + 16 + 1);
  EXPECT_EQ(written, testkit::read_file(path("py.bin")));
}

TEST_F(RecioBinary, DamagedFramingAndShortRecords) {
  struct Case {
    std::vector<std::string> args;
    std::vector<Io> reads;
  };
  // With i:1,2 the layout is the opening byte at offset 0, the length 8 at offset 1, data at 2 to
  // 9 and the closing length at 10. The patches hit those framing bytes, so the data itself stays
  // intact.
  const Case cases[] = {
      {{"i:1,2", "--patch", "0=0x4c"}, {Io::error}},  // not a binary record file
      {{"i:1,2", "--patch", "10=7"}, {Io::error}},    // closing length differs
      {{"i:1,2", "--patch", "1=0"}, {Io::error}},
      {{"i:1,2", "--patch", "1=0x83"}, {Io::error}},
      {{"i:1,2", "--no-end-mark", "--truncate", "3"}, {Io::error}},  // cut inside the record
      {{"x:" + hex_of(130, 0), "--truncate", "5"}, {Io::error}},     // cut in a continuation
      {{"i:1,2", "--no-end-mark"}, {Io::ok, Io::end}},               // no mark: the physical end
      {{"i:1,2", "i:3,4"}, {Io::ok, Io::ok, Io::end, Io::end}},
      {{"i:1"}, {Io::error}},            // shorter than the list
      {{"i:1,2,3"}, {Io::ok, Io::end}},  // longer: the rest is skipped
      {{"--truncate", "2"}, {Io::end}},  // an empty file
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {path("d.bin")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testkit::fixture("seqbin.py", args);
    // Opening succeeds even when the first byte is wrong or the file is empty; the damage shows
    // only at the first read.
    ASSERT_TRUE(open_binary(10, path("d.bin"), Status::old));
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      // The list asks for 8 bytes. A record of 4 cannot fill it and is an error, while one of 12
      // fills it and the next read starts at the following record.
      std::int32_t a = 0, b = 0;
      EXPECT_EQ(read_record(10, {&a, &b}), c.reads[i]) << c.args[0] << " read " << i;
    }
    ASSERT_TRUE(close(10));
  }
}

TEST_F(RecioBinary, EndMarksOfCreatedRewoundAndRewrittenFiles) {
  ASSERT_TRUE(open_binary(12, path("empty.bin")));
  ASSERT_TRUE(close(12));
  EXPECT_EQ(testkit::read_file(path("empty.bin")), "\x4b\x82");

  // Rewinding ends the written file; reading it back leaves it as it is.
  ASSERT_TRUE(open_binary(12, path("r.bin")));
  ASSERT_EQ(write_record(12, {7}), Io::ok);
  // Without the rewind the unit stands behind the record just written. The end mark is already in
  // place afterwards, so the second read gives End.
  ASSERT_TRUE(rewind(12));
  std::int32_t value = 0;
  ASSERT_EQ(read_record(12, {&value}), Io::ok);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(read_record(12, {&value}), Io::end);
  ASSERT_TRUE(close(12));
  // The length 8 is given because the text holds zero bytes, at which a plain literal would be
  // cut.
  EXPECT_EQ(testkit::read_file(path("r.bin")), std::string("\x4b\x04\x07\0\0\0\x04\x82", 8));

  // A write after reads ends the file after the record written.
  testkit::write_file(path("w.bin"), golden_section());
  ASSERT_TRUE(open_binary(12, path("w.bin"), Status::old));
  ASSERT_EQ(read_record(12, {&value}), Io::ok);
  // The unit stands after the first golden record, at byte 11. The new record goes there and the
  // three point records behind it are dropped.
  ASSERT_EQ(write_record(12, {std::int16_t{1}}), Io::ok);
  ASSERT_TRUE(close(12));
  EXPECT_EQ(testkit::read_file(path("w.bin")),
            golden_section().substr(0, 11) + std::string("\x02\x01\0\x02\x82", 5));

  // A file only read is not touched.
  testkit::fixture("seqbin.py", {path("n.bin"), "i:1", "--no-end-mark"});
  ASSERT_TRUE(open_binary(12, path("n.bin"), Status::old));
  ASSERT_EQ(read_record(12, {&value}), Io::ok);
  ASSERT_TRUE(close(12));
  // One opening byte, two length bytes and 4 data bytes make 7; an added end mark would make 8.
  EXPECT_EQ(testkit::read_file(path("n.bin")).size(), 7u);
}

TEST_F(RecioBinary, UnitsLeftOpenGetTheirEndMarkAtExit) {
  // The statement runs in a child process that leaves through std::exit without closing unit 10.
  // The parent then reads the file the child left behind.
  EXPECT_EXIT(
      {
        open_binary(10, path("left.bin"), Status::new_file);
        write_record(10, {3});
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testkit::read_file(path("left.bin")), std::string("\x4b\x04\x03\0\0\0\x04\x82", 8));
}

TEST_F(RecioBinary, DirectRecords) {
  ASSERT_TRUE(open_direct(28, path("cer.tmp"), 20));
  // The items take 4 * 4 + 2 = 18 bytes and the record length is 20, so a shorter list is
  // accepted. Record 3 can be written before 1 and 2.
  ASSERT_EQ(write_direct(28, 3, {1.5f, 2.5f, -1.0f, 4.0f, std::int16_t{-7}}), Io::ok);
  float v = 0, z = 0, h = 0, d = 0;
  std::int16_t code = 0;
  EXPECT_EQ(read_direct(28, 1, {&v}), Io::error);  // never written
  EXPECT_EQ(read_direct(28, 4, {&v}), Io::error);
  ASSERT_EQ(read_direct(28, 3, {&v, &z, &h, &d, &code}), Io::ok);
  EXPECT_EQ(std::vector<float>({v, z, h, d}), std::vector<float>({1.5f, 2.5f, -1.0f, 4.0f}));
  EXPECT_EQ(code, -7);
  std::vector<std::byte> too_long(21);
  // 21 bytes do not fit a record of 20. Both directions refuse the item with an error and the run
  // goes on.
  EXPECT_EQ(write_direct(28, 1, too_long), Io::error);
  EXPECT_EQ(read_direct(28, 3, too_long), Io::error);
  ASSERT_TRUE(close(28));
  // Records carry no framing or end mark: three of 20 bytes, with the refused write leaving the
  // size alone.
  EXPECT_EQ(testkit::read_file(path("cer.tmp")).size(), 60u);

  ASSERT_TRUE(open_direct(28, path("cer.tmp"), 20, Status::old));
  ASSERT_EQ(read_direct(28, 3, {&v}), Io::ok);
  EXPECT_EQ(v, 1.5f);
  // A record number below 1 is not reported as Io::error but ends the process with status 1, so it
  // needs a child here.
  EXPECT_EXIT(read_direct(28, 0, {&v}), ::testing::ExitedWithCode(1),
              "read unit 28 '.*cer.tmp': record number 0");
}

}  // namespace
}  // namespace zmt::platform::rio
