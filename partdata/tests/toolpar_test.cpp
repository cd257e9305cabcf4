// Parameter files: the exact lines written (labels, texts, overflow, the
// forced version parameter), the unit and gap conversion both ways, and the
// reading rules for short, damaged and unterminated files.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "partdata/tests/tool_zone.h"
#include "partdata/toolpar.h"
#include "partdata/unitview.h"

namespace zmt::data {
namespace {

using testing::ToolZone;

// Checks that parameter records survive the way to a text file and back, one parameter per line.
// The tests fill a ToolParameters, write it with one of the writers, then compare the raw lines or
// read them into a second record. Converting writers and readers use the unit factor and gap from
// the zone's settings, which must be in place before the call; the others store values as they
// stand. Damaged, short and absent files show which values a reader keeps.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Several values exercise a rule of their own: 10 is affected by the gap, 12 is too wide for its
// 14 columns, 44 is replaced by 3 on writing, and 131 keeps its leading blanks.
ToolParameters sample_record() {
  ToolParameters p;
  p.value(1) = 1;
  p.value(2) = 12;
  p.value(4) = 5;
  p.value(5) = -2.5f;
  p.value(10) = 3;
  p.value(12) = 1.0e9f;
  p.value(44) = 7;
  p.text(61) = "hello world";
  p.text(131) = "  lead";
  return p;
}

// Labels: line 199 with a dotted leader, line 84 with a stored length of 9;
// the file ends at line 199, so label lines above it are empty.
void sample_labels(const ToolZone& zone) {
  zone.labels({"--count", "199", "199=Tool radius . . . . . .", "84=Allowance on the part|9"});
}

TEST(ParameterFiles, LinesOfEveryForm) {
  ToolZone zone;
  sample_labels(zone);
  zone.zone_inf({"--gap", "2"});
  ToolParameters p = sample_record();
  ASSERT_EQ(writepar(p), par_ok);

  const std::string text = testkit::read_file(zone.tmp("outil.par"));
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 140u);
  // With gap 2, parameter 10 goes from 3 to 1. 1e9 with five decimals needs 16 characters, so 14
  // asterisks take its place. The dotted leader of label 199 shrinks to one dot, and label 84 is
  // cut to its stored 9 characters.
  const struct {
    int parameter;
    const char* line;
  } expected[] = {
      {4, "       5.00000   :   4 Tool radius ."},
      {5, "      -2.50000   :   5"},
      {10, "       1.00000   :  10 Allowance"},
      {12, "**************   :  12"},
      {44, "       3.00000   :  44"},
      {61, " 61 :hello world"},
      {62, " 62 :"},
      {114, "       0.00000   : 114"},
      {131, "131 :  lead"},
  };
  for (const auto& e : expected) EXPECT_EQ(lines[e.parameter - 1], e.line) << e.parameter;

  // The independent writer gives the same file for the converted values.
  ToolZone::fixture("par", zone.zone("expected.par"),
                    {"1=1", "2=12", "4=5", "5=-2.5", "10=1", "12=1e9", "44=3", "61=hello world",
                     "131=  lead", "--label", "4=Tool radius .", "--label", "10=Allowance"});
  EXPECT_EQ(text, testkit::read_file(zone.zone("expected.par")));

  // writepar works on a copy of the caller's record.
  EXPECT_FLOAT_EQ(p.value(44), 7.0f);
  EXPECT_FLOAT_EQ(p.value(10), 3.0f);
}

TEST(ParameterFiles, ConversionRoundTrips) {
  // The file value is (memory - gap * ec) / ec: with ec 25.4 and gap 2, (52.8 - 50.8) / 25.4 =
  // 0.07874.
  const struct {
    const char* ec;
    float p10_in_memory;
    const char* p10_line;
  } cases[] = {
      {"1", 3.0f, "       1.00000   :  10"},
      {"25.4", 52.8f, "       0.07874   :  10"},
  };
  for (const auto& c : cases) {
    ToolZone zone;
    // Each pass has another ec, so units kept from the previous zone must be dropped first.
    reset_units();
    zone.zone_inf({"--ec", c.ec, "--gap", "2"});
    ToolParameters p = sample_record();
    p.value(10) = c.p10_in_memory;
    // Replaces the 1e9 of the sample, whose asterisks could not be read back as a number.
    p.value(12) = 100.0f;
    p.value(28) = 720.0f;
    ASSERT_EQ(writepar(p), par_ok);
    EXPECT_EQ(lines_of(testkit::read_file(zone.tmp("outil.par")))[9], c.p10_line) << c.ec;

    ToolParameters back;
    readpar(back);
    // Five decimals in the file limit the precision: 100 / 25.4 is written as 3.93701 and returns
    // as about 100.00005.
    EXPECT_NEAR(back.value(10), c.p10_in_memory, 1e-4) << c.ec;
    EXPECT_NEAR(back.value(4), 5.0f, 1e-4) << c.ec;
    EXPECT_NEAR(back.value(12), 100.0f, 1e-3) << c.ec;
    EXPECT_FLOAT_EQ(back.value(28), 720.0f) << c.ec;  // a number is never scaled
    EXPECT_FLOAT_EQ(back.value(2), 12.0f) << c.ec;
    EXPECT_EQ(back.text(61).trimmed(), "hello world") << c.ec;
    EXPECT_EQ(back.text(62).trimmed(), "") << c.ec;
  }
}

TEST(ParameterFiles, WritersForToolsAndNamesConvertNothing) {
  ToolZone zone;
  zone.zone_inf({"--ec", "2", "--gap", "1"});
  ToolParameters p = sample_record();
  // Neither this writer nor readparfile applies ec 2 and gap 1, so 3 comes back as 3 and 5 as 5.
  ASSERT_EQ(writeparfile(12, p), par_ok);
  EXPECT_FLOAT_EQ(p.value(44), 3.0f);  // the writer sets it in the caller's record
  ToolParameters back;
  readparfile(12, back);
  EXPECT_FLOAT_EQ(back.value(10), 3.0f);
  EXPECT_FLOAT_EQ(back.value(4), 5.0f);

  ASSERT_EQ(writeparconv(12, p), par_ok);  // converts the caller's record in place
  EXPECT_FLOAT_EQ(p.value(10), (3.0f - 2.0f) / 2.0f);
  // The converting reader undoes it: 0.5 * 2 + 1 * 2 = 3.
  readparconv(12, back);
  EXPECT_FLOAT_EQ(back.value(10), 3.0f);

  // p still holds the converted 0.5, and this pair passes it on as it is.
  ASSERT_EQ(writeparname(zone.zone("any name.txt"), p), par_ok);
  readparname(zone.zone("any name.txt"), back);
  EXPECT_FLOAT_EQ(back.value(10), 0.5f);
}

TEST(ParameterFiles, AWriteThatFailsIsReported) {
  ToolZone zone;
  ToolParameters p = sample_record();
  // On Linux this device opens but refuses data with a no-space error, which buffered output may
  // meet only at flush or close, so the result has to cover those steps too.
  EXPECT_EQ(writeparname("/dev/full", p), par_write_failed);
  EXPECT_FLOAT_EQ(p.value(1), 0.0f);
  // A fresh record, since the failed write has set parameter 1 of p to 0.
  ToolParameters q = sample_record();
  EXPECT_EQ(writeparname(zone.zone("no/such/dir/outil.par"), q), par_open_failed);
  EXPECT_FLOAT_EQ(q.value(1), 0.0f);
}

// The lines of a fixture file with one line replaced.
std::string with_line(const std::string& text, int number, const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  // The number counts from 1 and must lie within the file, as the index is not checked.
  lines[static_cast<std::size_t>(number - 1)] = line;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(ParameterFiles, ReadingRules) {
  ToolZone zone;
  ToolZone::fixture("par", zone.zone("base.par"),
                    {"1=1", "2=7", "6=6.5", "7=7", "28=750", "140=last"});
  const std::string base = testkit::read_file(zone.zone("base.par"));
  // 61=x lies beyond the 50 lines written, so the loop at the end expects that text to be empty.
  ToolZone::fixture("par", zone.zone("short.par"), {"--lines", "50", "1=1", "2=7", "50=5", "61=x"});
  ToolZone::fixture("par", zone.zone("crlf.par"),
                    {"--crlf", "1=1", "2=7", "6=6.5", "7=7", "28=750", "140=last"});
  ToolZone::fixture("par", zone.zone("open.par"),
                    {"--no-final-eol", "1=1", "2=7", "6=6.5", "7=7", "28=750", "140=last"});

  const struct {
    const char* what;
    std::string file;
    float p1, p6, p7, p28;
    const char* p140;
  } cases[] = {
      {"whole file", base, 1, 6.5f, 7, 750, "last"},
      {"CR LF line ends", testkit::read_file(zone.zone("crlf.par")), 1, 6.5f, 7, 750, "last"},
      {"no line end after the last line", testkit::read_file(zone.zone("open.par")), 1, 6.5f, 7,
       750, "last"},
      {"a number that does not parse", with_line(base, 7, "  seven       :   7"), 0, 6.5f, 0, 0,
       ""},
      {"a line longer than the buffer",
       with_line(base, 7, "       7.00000   :   7" + std::string(90, 'x')), 0, 6.5f, 0, 0, ""},
      {"a text line without a colon", with_line(base, 140, "no colon here"), 1, 6.5f, 7, 750,
       "no colon here"},
  };
  for (const auto& c : cases) {
    testkit::write_file(zone.zone("case.par"), c.file);
    // New for each case, so a value from the previous file cannot pass for one just read.
    ToolParameters p;
    readparname(zone.zone("case.par"), p);
    EXPECT_FLOAT_EQ(p.value(1), c.p1) << c.what;
    EXPECT_FLOAT_EQ(p.value(2), 7.0f) << c.what;
    EXPECT_FLOAT_EQ(p.value(6), c.p6) << c.what;
    EXPECT_FLOAT_EQ(p.value(7), c.p7) << c.what;
    EXPECT_FLOAT_EQ(p.value(28), c.p28) << c.what;
    EXPECT_EQ(p.text(140).trimmed(), c.p140) << c.what;
  }

  ToolParameters shorter;
  readparname(zone.zone("short.par"), shorter);
  // Ending early after a whole line is not treated as damage, so parameter 1 keeps the value from
  // the file.
  EXPECT_FLOAT_EQ(shorter.value(1), 1.0f);
  EXPECT_FLOAT_EQ(shorter.value(50), 5.0f);
  for (int i = 51; i <= 140; ++i) {
    EXPECT_FLOAT_EQ(shorter.value(i), 0.0f) << i;
    EXPECT_EQ(shorter.text(i).trimmed(), "") << i;
  }
}

TEST(ParameterFiles, BlankTextMarkOnlyForTwoDigitNumbers) {
  ToolZone zone;
  std::string text;
  for (int i = 1; i <= 140; ++i) {
    char line[40];
    // Four columns follow the colon: "  61" reads as the mark of a blank text, while " 131" is
    // kept as text.
    std::snprintf(line, sizeof line, "%14.5f   :%4d\n", 0.0, i);  // every line in the number form
    text += line;
  }
  testkit::write_file(zone.zone("numbers.par"), text);
  ToolParameters p;
  // Shows that the blank mark overwrites an earlier text.
  p.text(61) = "old";
  readparname(zone.zone("numbers.par"), p);
  EXPECT_EQ(p.text(61).trimmed(), "");
  EXPECT_EQ(p.text(90).trimmed(), "");
  EXPECT_EQ(p.text(131).trimmed(), " 131");
}

TEST(ParameterFiles, MissingFileClearsOnlyParameter1) {
  ToolZone zone;
  zone.zone_inf({"--gap", "2"});
  ToolParameters p;
  p.value(1) = 5;
  p.value(4) = 3;
  // No outil.par exists in this new zone, so parameter 10 goes from 0 to 0 + 2 without any file
  // value.
  readpar(p);
  EXPECT_FLOAT_EQ(p.value(1), 0.0f);
  EXPECT_FLOAT_EQ(p.value(4), 3.0f);
  EXPECT_FLOAT_EQ(p.value(10), 2.0f);  // the converting reader still adds the gap
}

TEST(ParameterTables, TypesAndLabelLines) {
  int lengths = 0, texts = 0;
  for (int i = 1; i <= parameter_count; ++i) {
    lengths += parameter_type(i) == ParameterType::length;
    texts += parameter_type(i) == ParameterType::text;
  }
  EXPECT_EQ(lengths, 44);
  EXPECT_EQ(texts, 29);
  // 61 and 140 hold texts and give -1, while 114, a number written without a label, gives 0.
  const struct {
    int parameter, line;
  } labels[] = {{1, 197},  {3, 70},    {16, 66},  {33, 207}, {38, 231}, {43, 255},
                {56, 344}, {59, 347},  {60, 358}, {70, 350}, {77, 357}, {80, 0},
                {91, 361}, {113, 383}, {114, 0},  {130, 0},  {61, -1},  {140, -1}};
  for (const auto& l : labels) EXPECT_EQ(parameter_label_line(l.parameter), l.line) << l.parameter;
  int count = 0, width = 0;
  getdims(count, width);
  EXPECT_EQ(count, 140);
  EXPECT_EQ(width, 80);
}

}  // namespace
}  // namespace zmt::data
