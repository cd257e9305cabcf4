// Unit code and factor, the gap entry, the tool view window and the safety
// height, on zones written by the independent writer.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "partdata/tests/tool_zone.h"
#include "partdata/unitview.h"
#include "platform/fixed_text.h"
#include "system/journal.h"
#include "system/zone.h"

namespace zmt::data {
namespace {

using testing::ToolZone;

// Trailing blanks are ignored, but case and extra letters are not: "inch" with three blanks gives
// 2, while "INCH", "inches" and an empty value fall back to 1.
TEST(Units, CodeIsInchOnlyForTheExactWord) {
  ToolZone zone;
  const struct {
    const char* units;
    int code;
  } cases[] = {{"inch", 2}, {"inch   ", 2}, {"INCH", 1}, {"inches", 1}, {"mm", 1}, {"", 1}};
  for (const auto& c : cases) {
    ::setenv("ZMTUNITS", c.units, 1);
    // The code is kept after its first use, so without this reset the later cases would still see
    // the first case's 2.
    reset_units();
    EXPECT_EQ(unitcode(), c.code) << '"' << c.units << '"';
  }
  EXPECT_FLOAT_EQ(inchfactor(2), 0.03937008f);
  EXPECT_FLOAT_EQ(inchfactor(1), 1.0f);
  EXPECT_FLOAT_EQ(inchfactor(5), 1.0f);
  EXPECT_EQ(unitcheck(2), 2);
  EXPECT_EQ(unitcheck(0), 1);
}

TEST(Units, FactorComesFromThePositiveScaleEntry) {
  ToolZone zone;
  const struct {
    const char* ec;  // null: no zone.inf at all
    float factor;
  } cases[] = {{nullptr, 1.0f}, {"0", 1.0f}, {"-1", 1.0f}, {"2.5", 2.5f}, {"25.4", 25.4f}};
  for (const auto& c : cases) {
    // Removed before each case, so that an entry written for the case before cannot answer for
    // this one.
    std::remove(zone.zone("zone.inf").c_str());
    if (c.ec != nullptr) zone.zone_inf({"--ec", c.ec});
    reset_units();
    EXPECT_FLOAT_EQ(unitscale(), c.factor) << (c.ec ? c.ec : "no zone.inf");
  }
}

TEST(Units, CodeAndFactorAreFixedOnFirstUse) {
  ToolZone zone;
  ::setenv("ZMTUNITS", "inch", 1);
  zone.zone_inf({"--ec", "2"});
  int code = 0;
  float factor = 0;
  unitsys(code, factor);
  EXPECT_EQ(code, 2);
  EXPECT_FLOAT_EQ(factor, 2.0f);
  EXPECT_FLOAT_EQ(inchratio(), 0.03937008f / 2.0f);

  // Both sources now change without a reset_units, so the old pair 2 and 2.0 must come back, not 1
  // and 4.0.
  zone.zone_inf({"--ec", "4"});
  ::setenv("ZMTUNITS", "mm", 1);
  unitsys(code, factor);
  EXPECT_EQ(code, 2);
  EXPECT_FLOAT_EQ(factor, 2.0f);
}

TEST(Gap, ReadFromEntry31AndWrittenBack) {
  ToolZone zone;
  EXPECT_FLOAT_EQ(readgap(), 0.0f);  // no zone.inf
  zone.zone_inf({"--gap", "2"});
  EXPECT_FLOAT_EQ(readgap(), 2.0f);

  writegap(-1.25f);
  EXPECT_FLOAT_EQ(readgap(), -1.25f);
  // The raw record is read as well, because a round trip through readgap would not show its
  // layout: the value right-aligned in 10 columns with 3 decimals, then three blanks and the word
  // gap.
  std::array<char, 60> text{};
  int cursor = 0;
  int code = 31;
  sys::wzone_get_code(cursor, code, text.data(), 60);
  ASSERT_GT(cursor, 0);
  EXPECT_EQ(platform::FixedText(60, std::string_view(text.data(), 60)).trimmed(),
            "    -1.250   gap");
}

// With factor 2 the pairs "0 100" and "-5, 50.5" become 0, 200, -10 and 101, in file order; a
// comma separates as well as a blank does.
TEST(ToolView, WindowOfLines10And11IsScaled) {
  ToolZone zone;
  zone.zone_inf({"--ec", "2"});
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += "1 0 0 0\n";
  const struct {
    const char* what;
    std::string text;  // null text: no file
    bool read;
    std::array<float, 4> window;
  } cases[] = {
      {"whole file", nine + "0 100\n-5, 50.5\n", true, {0.0f, 200.0f, -10.0f, 101.0f}},
      {"line 11 missing: nothing changes", nine + "0 100\n", false, {7, 7, 7, 7}},
      {"a window value that is no number", nine + "0 100\nx 3\n", false, {7, 7, 7, 7}},
      {"no file", "", false, {7, 7, 7, 7}},
  };
  for (const auto& c : cases) {
    std::remove(zone.zone("outil3.mul").c_str());
    if (!c.text.empty()) testkit::write_file(zone.zone("outil3.mul"), c.text);
    std::array<float, 4> window = {7, 7, 7, 7};
    EXPECT_EQ(readmul(3, window), c.read) << c.what;
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(window[i], c.window[i]) << c.what << " " << i;
  }
}

std::string journal_entry_41(int tool) {
  std::array<char, 40> text{};
  int cursor = 0;
  int code = 41;
  sys::wjournal_get_code(tool, cursor, code, text.data(), 40);
  // A word instead of blank text, so that a failed comparison tells a missing entry from an empty
  // one.
  if (cursor <= 0) return "absent";
  return platform::FixedText(40, std::string_view(text.data(), 40)).trimmed();
}

TEST(SafetyHeight, StoredInTheFileAndTheJournal) {
  ToolZone zone;
  int done = 0;
  writezma(5, 123.5f, done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(testkit::read_file(zone.zone("outil5.zma")), " 123.5\n");
  EXPECT_EQ(journal_entry_41(5), " 123.5    outil.zma");

  float height = 0;
  int found = 0;
  ::testing::internal::CaptureStdout();
  readzma(20, 5, height, found);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(height, 123.5f);
}

TEST(SafetyHeight, FileAloneIsUsedWithAWarningAndStoredBack) {
  ToolZone zone;
  testkit::write_file(zone.zone("outil5.zma"), "  -42.25\n");
  float height = 0;
  int found = 0;
  ::testing::internal::CaptureStdout();
  readzma(20, 5, height, found);
  EXPECT_EQ(
      ::testing::internal::GetCapturedStdout(),
      "     \n  !!! attention vous utilisez outil.zma !!!" + zone.zone("outil5.zma") + "\n     \n");
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(height, -42.25f);
  // The entry is formatted afresh from the number: the file's two leading blanks become one.
  EXPECT_EQ(journal_entry_41(5), " -42.25    outil.zma");

  ::testing::internal::CaptureStdout();
  // The first read stored entry 41, so this one finds it and prints no warning.
  readzma(20, 5, height, found);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(found, 1);
}

// A new entry 41 takes the cursor its look-up left (-23, nothing found) to
// the put: a deleted text record from record 23 on is reused, one before it
// is not.
TEST(SafetyHeight, NewEntryReusesADeletedRecordFromRecord23On) {
  ToolZone zone;
  int tool = 5;
  // Fills records 1 to 24 with codes 51 to 74, none of them 41; the assert ties each code to its
  // record, which the deletions below rely on.
  for (int record = 1; record <= 24; ++record) {
    int cursor = 0;
    int code = 50 + record;
    platform::FixedText text(40, "filler");
    sys::wjournal_put_code(tool, cursor, code, text.data(), 40);
    ASSERT_EQ(cursor, record);
  }
  // Both sides of the boundary are freed: a search from the first record would take 22 and an
  // append 25, while a start at 23 gives the expected 23.
  for (int record : {22, 23}) {
    int cursor = record;
    int code = 50 + record;
    sys::wjournal_delete_code(tool, cursor, code);
    ASSERT_EQ(cursor, record);
  }
  int done = 0;
  writezma(5, 7.5f, done);
  EXPECT_EQ(done, 1);
  std::array<char, 40> text{};
  int cursor = 0;
  int code = 41;
  sys::wjournal_get_code(tool, cursor, code, text.data(), 40);
  EXPECT_EQ(cursor, 23);
}

TEST(SafetyHeight, ToolNumbersFrom10000UseTheirRemainder) {
  ToolZone zone;
  int done = 0;
  writezma(10005, 9.0f, done);
  EXPECT_TRUE(testkit::file_exists(zone.zone("outil5.zma")));
  EXPECT_EQ(journal_entry_41(5), " 9.0    outil.zma");
  writezma(1500, 8.0f, done);
  EXPECT_TRUE(testkit::file_exists(zone.zone("outil1500.zma")));

  float height = 0;
  int found = 0;
  // 20005 also reduces to 5, so it finds the height stored for 10005.
  readzma(20, 20005, height, found);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(height, 9.0f);
  // Nothing is stored for tool 77: found drops to 0 but height keeps the 9.0 of the read before,
  // so callers must test found.
  readzma(20, 77, height, found);
  EXPECT_EQ(found, 0);
  EXPECT_FLOAT_EQ(height, 9.0f);
}

}  // namespace
}  // namespace zmt::data
