// Damaged record files: every length, count and offset from the file is
// checked, giving a code and never a read past a buffer. A loop over
// mutated files must end cleanly (run it in the sanitizer build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "system/recfile.h"
#include "system/recformat.h"
#include "system/recvalue.h"
#include "system/tests/rec_exercise.h"
#include "system/tests/rectest.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

using rectest::make_file;
using testkit::ScratchDir;

struct DamageCase {
  const char* title;
  std::vector<std::string> fixture;  // recfile.py arguments after the output file
  std::function<int(int)> use;       // works on the opened file; returns the code seen
  int open_code;
  int code;
};

int read_second(int number) {
  int error = 0;
  fbreadnext(number, error);
  fbreadnext(number, error);
  return error;
}

int get_four_reals(int number) {
  int error = 0;
  fbreadnext(number, error);
  float values[4] = {};
  fbgetar(values);
  return error;
}

int read_record(int number, int record) {
  int error = 0;
  fbreadrec(number, record, error);
  return error;
}

TEST(RecDamaged, LengthsCountsAndOffsetsAreChecked) {
  const DamageCase cases[] = {
      {"record of negative length", {"seq", "I:1", "--patch", "160:fbff"}, nullptr, WF_READERR, 0},
      {"descriptor without NUL",
       {"seq", "I:1", "I:2", "--patch", "178:78787878787878787878"},
       read_second,
       0,
       WF_READERR},
      {"descriptor claims more than the record",
       {"seq", "R:1,2", "--patch", "164:303034"},
       get_four_reals,
       0,
       WF_ENDREC},
      {"malformed group", {"seq", "R:1,2", "--patch", "164:3078"}, get_four_reals, 0, WF_ENDREC},
      {"record cut short", {"seq", "I:1", "I:2", "--truncate", "180"}, read_second, 0, WF_READERR},
      // A run killed before its close: the count follows the records.
      {"header lagging its records", {"seq", "I:1", "I:2", "--count", "1"}, read_second, 0, 0},
      {"record longer than the file",
       {"seq", "I:1", "I:2", "--patch", "174:ff7f"},
       read_second,
       0,
       WF_READERR},
      // The count is cut to the records the file holds.
      {"direct count beyond the data",
       {"direct", "3R", "1,2,3", "--count", "5"},
       [](int n) { return read_record(n, 2); },
       0,
       WF_NOREC},
      {"direct count beyond the data, held record",
       {"direct", "3R", "1,2,3", "--count", "44000000"},
       [](int n) { return read_record(n, 1); },
       0,
       0},
  };
  for (const DamageCase& c : cases) {
    ScratchDir dir;
    rectest::make_file_at(dir / "f", c.fixture);
    int error = 0;
    int number = 0;
    const std::string& kind = c.fixture[0];  // a direct file's layout follows it
    rectest::open_kind(kind, number, dir / "f", 1, kind == "seq" ? "" : c.fixture[1], error);
    EXPECT_EQ(error, c.open_code) << c.title;
    if (c.open_code == 0) {
      EXPECT_EQ(c.use(number), c.code) << c.title;
      EXPECT_EQ(fbclose(number), 0) << c.title;
    }
  }
}

TEST(RecDamaged, WalksStopAtDamage) {
  ScratchDir dir;
  make_file({"seq", dir / "f", "I:1", "I:2", "I:3", "--patch", "174:0000"});
  int number = 0;
  int error = 0;
  // Counting records it does not hold, the file is not written.
  EXPECT_EQ(rectest::open_seq(number, dir / "f", 3, error), WF_READERR);
  number = 0;
  ASSERT_EQ(rectest::open_seq(number, dir / "f", 1, error), 0);
  fb_seek_record(number, 3, error);
  EXPECT_EQ(error, WF_NOREC);  // record 2 has no length
  error = 0;
  fb_seek_record(number, 2, error);
  EXPECT_EQ(error, WF_READERR);
  error = 0;
  fb_seek_end(number, error);
  EXPECT_EQ(error, WF_NOREC);
  int size = 0;
  fb_record_size(number, 2, size);
  EXPECT_EQ(size, WF_READERR);
  EXPECT_EQ(fbclose(number), 0);
}

TEST(RecDamaged, MutatedFilesEndCleanly) {
  ScratchDir dir;
  struct Seed {
    std::vector<std::string> args;
    bool sequential;
    std::string layout;
  };
  const Seed seeds[] = {
      {{"seq", dir / "s1", "C: /C:PJ/S:Job A~80", "R:1.5,2/I:3/W:4/D:5/L:1", "S:x"}, true, ""},
      {{"seq", dir / "s2", "C: /C:EC/R:0.5", "I:1,2,3", "--big"}, true, ""},
      {{"direct", dir / "d1", "2I,7R", "1,-2,0.5,1,2,3,4,5,6", "-"}, false, "2I,7R"},
      {{"direct", dir / "d2", "1C,2W,1D", "a,1,2,0.5", "-", "--big"}, false, "1C,2W,1D"},
  };
  std::vector<std::string> originals;
  for (const Seed& seed : seeds) {
    make_file(seed.args);
    originals.push_back(testkit::read_file(seed.args[1]));
  }
  std::mt19937 random(20261222);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string path = dir / "mutated";
  int runs = 0;
  for (; runs < 400 && std::chrono::steady_clock::now() < deadline; ++runs) {
    const std::size_t which = random() % originals.size();
    std::string bytes = originals[which];
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < flips; ++k) {
      // Damage falls mostly on the fields that drive reads: header, lengths, descriptors.
      std::size_t at =
          random() % 4 == 0 ? 4 + random() % 20 : 152 + random() % (bytes.size() - 152);
      bytes[at] = static_cast<char>(random() % 3 == 0 ? 0xff : random() % 256);
    }
    if (random() % 5 == 0) bytes.resize(random() % bytes.size());
    testkit::write_file(path, bytes);
    rectest::exercise(path, seeds[which].sequential, seeds[which].layout);
  }
  EXPECT_GE(runs, 100);
}

}  // namespace
}  // namespace zmt::sys
