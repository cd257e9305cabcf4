/*
 * Checks a binary stream of letter-tagged records by opening, writing and reading scratch files.
 * The files come either from the ugvbin.py fixture or from nurbsbin_write, and are read back with
 * nurbsbin_read or compared byte for byte. Opening handles the order word at the head of the file,
 * and reading then goes record by record until a call returns 0. What the last open or read found
 * is kept in stream_state(), shared by all streams, so a check on it must come before the next
 * open or read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levellinker/ugvstream.h"
#include "tests/support/testkit.h"

namespace zmt::ll {
namespace {

using testkit::ScratchDir;

struct Record {
  char letter;
  float first;
  float second;
};

// Reads records until the reader gives 0.
std::vector<Record> read_all(const std::string& path) {
  std::FILE* f = nurbsbin_open(path, "rb");
  std::vector<Record> records;
  Record r{0, -7.0f, -7.0f};
  while (nurbsbin_read(f, r.letter, r.first, r.second) == 1) {
    records.push_back(r);
    // Refilled before each read so that a one-value record shows up: without it, d:-2 would still
    // carry the 2 left by c:999,2 in its second field.
    r.first = r.second = -7.0f;
  }
  std::fclose(f);
  return records;
}

// Each text is a letter and its values, handed to the fixture as an argument. Order and length
// must match kExpected, which is compared by index.
const std::vector<std::string> kRecords = {"n:-5.5,3", "b:1.25,-2", "c:999,2", "d:-2",   "p:0.1,10",
                                           "m:4",      "r:7,8",     "f:0.05",  "e:1.5,6"};
// What the reader gives for those records; -7 marks an output left alone.
const std::vector<Record> kExpected = {{'n', -5.5f, 3}, {'b', 1.25f, -2}, {'c', 999, 2},
                                       {'d', -2, -7},   {'p', 0.1f, 10},  {'m', 4, -7},
                                       {'r', 7, 8},     {'f', 0.05f, -7}, {'e', 1.5f, 6}};

void expect_records(const std::vector<Record>& got) {
  // A fatal failure leaves this helper, so the loop cannot index past the shorter vector.
  ASSERT_EQ(got.size(), kExpected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].letter, kExpected[i].letter);
    EXPECT_EQ(got[i].first, kExpected[i].first) << i;
    EXPECT_EQ(got[i].second, kExpected[i].second) << i;
  }
}

TEST(LevelStream, ReadsEveryLetterInBothByteOrders) {
  ScratchDir dir;
  for (const bool big : {false, true}) {
    std::vector<std::string> args = {dir / "s.bin"};
    if (big) args.push_back("--big");
    args.insert(args.end(), kRecords.begin(), kRecords.end());
    testkit::fixture("ugvbin.py", args);
    expect_records(read_all(dir / "s.bin"));
    EXPECT_EQ(stream_state().swap, big);
    EXPECT_EQ(stream_state().last_end, StreamEnd::end_of_file);
  }
}

// Bytes worked out by hand: order word 256 little-endian, n(5.0, 1) and
// f(0.01) (0.01f is 0x3c23d70a).
TEST(LevelStream, WriterAndFixtureProduceTheHandCheckedBytes) {
  // The explicit length, 4 + 9 + 5 = 18, is needed because the text starts with a zero byte, where
  // a plain C string would end. The literal is split before the f because \x00f would be read as
  // one hex escape.
  const std::string golden(
      "\x00\x01\x00\x00"
      "n\x00\x00\xa0\x40\x01\x00\x00\x00"
      "f\x0a\xd7\x23\x3c",
      18);
  ScratchDir dir;
  testkit::fixture("ugvbin.py", {dir / "py.bin", "n:5,1", "f:0.01"});
  EXPECT_EQ(testkit::read_file(dir / "py.bin"), golden);
  std::FILE* f = nurbsbin_open(dir / "cpp.bin", "w+b");
  EXPECT_EQ(nurbsbin_write(f, 'n', 5.0f, 1.0f), 1);
  // A refused letter must leave no byte behind, or the comparison with the 18 golden bytes fails.
  // Likewise the 77 given with f is dropped, as that record holds one value.
  EXPECT_EQ(nurbsbin_write(f, 'x', 5.0f, 1.0f), 0);
  EXPECT_EQ(nurbsbin_write(f, 'f', 0.01f, 77.0f), 1);
  std::fclose(f);
  EXPECT_EQ(testkit::read_file(dir / "cpp.bin"), golden);
}

TEST(LevelStream, WriterTruncatesIntegerWordsTowardZero) {
  ScratchDir dir;
  std::FILE* f = nurbsbin_open(dir / "w.bin", "w+b");
  nurbsbin_write(f, 'c', 999.7f, 2.9f);
  // Truncation gives -3 here, where rounding down would give -4.
  nurbsbin_write(f, 'd', -3.9f, 0.0f);
  nurbsbin_write(f, 'e', 2.5f, 1e20f);  // held at the largest 32-bit value
  std::fclose(f);
  const std::vector<Record> got = read_all(dir / "w.bin");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, 999.0f);
  EXPECT_EQ(got[0].second, 2.0f);
  EXPECT_EQ(got[1].first, -3.0f);
  EXPECT_EQ(got[2].first, 2.5f);
  // As a float, 2147483647 rounds to 2147483648, and so does the value read back, so the two
  // compare equal.
  EXPECT_EQ(got[2].second, 2147483647.0f);
}

TEST(LevelStream, AnyOtherOrderWordSwapsAndEmptyFilesDoNot) {
  ScratchDir dir;
  testkit::fixture("ugvbin.py", {dir / "zero.bin", "--order", "0"});
  std::FILE* f = nurbsbin_open(dir / "zero.bin", "r+b");
  EXPECT_TRUE(stream_state().swap);
  std::fclose(f);
  testkit::write_file(dir / "empty.bin", "");
  // The previous open left swap true, so this also shows that each open sets the state afresh.
  f = nurbsbin_open(dir / "empty.bin", "rb");
  EXPECT_FALSE(stream_state().swap);
  EXPECT_FALSE(stream_state().order_word_complete);
  char letter = 0;
  float a = 0, b = 0;
  EXPECT_EQ(nurbsbin_read(f, letter, a, b), 0);
  std::fclose(f);
}

TEST(LevelStream, UnknownLettersAndShortPayloadsEndTheStream) {
  ScratchDir dir;
  testkit::fixture("ugvbin.py", {dir / "x.bin", "d:3", "x", "d:4"});
  std::FILE* f = nurbsbin_open(dir / "x.bin", "rb");
  char letter = 0;
  // 42 shows that a d record leaves the second output untouched.
  float a = 0, b = 42;
  EXPECT_EQ(nurbsbin_read(f, letter, a, b), 1);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(b, 42.0f);
  EXPECT_EQ(nurbsbin_read(f, letter, a, b), 0);
  EXPECT_EQ(letter, 'x');
  EXPECT_EQ(stream_state().last_end, StreamEnd::unknown_letter);
  EXPECT_EQ(nurbsbin_read(f, letter, a, b), 1);  // the x byte was consumed
  EXPECT_EQ(a, 4.0f);
  std::fclose(f);

  testkit::fixture("ugvbin.py", {dir / "short.bin", "p:1,2", "--truncate", "3"});
  f = nurbsbin_open(dir / "short.bin", "rb");
  EXPECT_EQ(nurbsbin_read(f, letter, a, b), 0);
  EXPECT_EQ(stream_state().last_end, StreamEnd::short_record);
  std::fclose(f);
}

TEST(LevelStream, ByReferenceFormsTrimTheBlankPaddedName) {
  ScratchDir dir;
  const std::string name = dir / "ref.bin";
  const std::string padded = name + "      ";
  std::FILE* f = nullptr;
  wnurbsbin_open(padded, static_cast<int>(padded.size()), 1, f);
  ASSERT_NE(f, nullptr);
  wnurbsbin_write(f, 'm', 12.0f, 0.0f);
  wnurbsbin_close(f);
  wnurbsbin_open(padded, static_cast<int>(padded.size()), 0, f);
  char letter = 0;
  float a = 0, b = 0;
  // Starts at -1, which is neither of the results expected below, so a call that sets nothing is
  // noticed.
  int result = -1;
  wnurbsbin_read(f, letter, a, b, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(a, 12.0f);
  wnurbsbin_read(f, letter, a, b, result);
  EXPECT_EQ(result, 0);
  wnurbsbin_close(f);
}

// A failed open gives no stream; the run then stops with status -1.
TEST(LevelStreamDeathTest, FailedOpenEndsWithStatusMinusOne) {
  const std::string path = "/nonexistent/dir/ugv.bin";
  EXPECT_EQ(nurbsbin_open(path, "rb"), nullptr);
  // The exit status keeps only the low eight bits, so -1 arrives as 255. The statement runs in a
  // child process, and the test itself goes on.
  EXPECT_EXIT(stop_run(nurbsbin_open_failure(path, "rb")), testing::ExitedWithCode(255), "");
}

TEST(LevelStreamDeathTest, ReadUpdateRequestOpensReadOnlyAndIsReportedAsAsked) {
  testkit::ScratchDir dir;
  const std::string path = dir / "ugv.bin";
  const std::string order_word("\x00\x01\x00\x00", 4);
  testkit::write_file(path, order_word);
  std::FILE* f = nurbsbin_open(path, "r+b");
  EXPECT_EQ(std::fputc('x', f), EOF);  // the input cannot be changed
  std::fclose(f);
  EXPECT_EQ(testkit::read_file(path), order_word);

  // The failure names the mode the caller asked for (console on stdout).
  const std::string missing = dir / "none.bin";
  EXPECT_EQ(nurbsbin_open(missing, "r+b"), nullptr);
  // Death tests match the pattern against stderr only, so the child sends its stdout there first.
  // The flush beforehand keeps text already buffered out of the redirected stream.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        (void)std::freopen("/dev/stderr", "w", stdout);
        stop_run(nurbsbin_open_failure(missing, "r+b"));
      },
      testing::ExitedWithCode(255), "\\*\\*\\* Cannot open file .*none\\.bin in mode r\\+b\\.");
}

}  // namespace
}  // namespace zmt::ll
