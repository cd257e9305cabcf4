// The projection kernel's debug switch in a real drillpath run: with a file
// dbug.tmp in the working directory the console shows the kernel's debug
// lines (its identification, the open scratch files, the counts of the part
// window, one block per point query) and nothing else changes: without
// those lines the console is that of the run without the file, and the
// toolpath and the heights file are the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drillpath/tests/drill_run.h"
#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;

struct DrillRun {
  std::string console, toolpath, heights;
  std::string tmp;  // the zone's $TMP
};

// The default zone of the fixture writer: a plane at z 0 drilled at the
// four points of a grid.
DrillRun drill(bool debug_marker) {
  testkit::ScratchDir root;
  testkit::write_file(root / "zone.json", "{}");
  testkit::fixture("drzone.py", {"zone", root.path(), root / "zone.json"});
  if (debug_marker) testkit::write_file(root / "work/dbug.tmp", "");
  const testkit::RunOptions options =
      zmt::drill::testing::drill_options(root.path(), root / "zone/tmp");
  const testkit::RunResult result = testkit::run(testkit::program("drillpath"), options);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  return {result.out, testkit::read_file(root / "zone/outil5.res"),
          testkit::read_file(root / "zone/outil5.zma"), root / "zone/tmp"};
}

// A file name in a field of 40 characters: cut or padded with blanks.
std::string field40(std::string name) {
  name.resize(40, ' ');
  return name;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

bool starts(const std::string& line, const std::string& text) { return line.rfind(text, 0) == 0; }

TEST(KernelDebugRun, DebugLinesAndNothingElseChanges) {
  const DrillRun plain = drill(false);
  const DrillRun debug = drill(true);
  EXPECT_EQ(debug.toolpath, plain.toolpath);
  EXPECT_EQ(debug.heights, plain.heights);
  ASSERT_FALSE(plain.toolpath.empty());

  const std::vector<std::string> identification = {"  @(#)proj61b\t2.2 4/15/99"};
  std::vector<std::string> rest, kernel;
  for (const std::string& line : lines_of(debug.console)) {
    const bool from_kernel = line == identification[0] || starts(line, " unit ouvert ") ||
                             starts(line, " nunit  num ") ||
                             starts(line, " fin lecture des c p ") || starts(line, " nb de ") ||
                             line == "        " || starts(line, " debut ") || line == "  " ||
                             starts(line, "  ki nkk ") || starts(line, "  sortie : ");
    (from_kernel ? kernel : rest).push_back(line);
  }
  EXPECT_EQ(rest, lines_of(plain.console));

  // The set-up: its identification, the three scratch files on their units
  // (names in 40 characters), the part window (one surface patch, no
  // bundle, no curve piece).
  const std::vector<std::string> setup = {
      "  @(#)proj61b\t2.2 4/15/99",
      " unit ouvert 18 " + field40(debug.tmp + "/tec.tmp"),
      " unit ouvert 28 " + field40(debug.tmp + "/cer.tmp"),
      " unit ouvert 43 " + field40(debug.tmp + "/ftp3.tmp"),
      " nunit  num  3 1",
      "  @(#)proj61b\t2.2 4/15/99",
      " fin lecture des c p  0",
      " nb de el     1 80000",
      " nb de cy     0",
      "        ",
  };
  ASSERT_GE(kernel.size(), setup.size());
  EXPECT_EQ(std::vector<std::string>(kernel.begin(), kernel.begin() + setup.size()), setup);
  // Then one block of six lines for each of the four points, and the
  // search's four opening lines for each of the three traverses between
  // them (their highest contact, which prints no answer).
  const std::vector<std::string> queries(kernel.begin() + setup.size(), kernel.end());
  ASSERT_EQ(queries.size(), 4u * 6u + 3u * 4u);
  const auto expect_search_start = [&](std::size_t q) {
    EXPECT_EQ(queries[q], " debut inter surface 1 80000");
    EXPECT_EQ(queries[q + 1], " debut inter c  0");
    EXPECT_EQ(queries[q + 2], " debut des ce 0");
    EXPECT_EQ(queries[q + 3], "  ");
  };
  for (std::size_t q = 0; q < 4u * 6u; q += 6) {
    SCOPED_TRACE(q / 6);
    expect_search_start(q);
    EXPECT_TRUE(starts(queries[q + 4], "  ki nkk ")) << queries[q + 4];
    EXPECT_EQ(queries[q + 5], "  sortie :  7");
  }
  for (std::size_t q = 4u * 6u; q < queries.size(); q += 4) expect_search_start(q);
}

}  // namespace
