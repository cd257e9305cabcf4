/*
 * Checks how a file kind number leads to a name, a pattern, an extension and finally a path. The
 * path is made by putting a file name in place of the star in the pattern and expanding the
 * variables in the result. A number outside the table has the bare star as its pattern, so the
 * given name stands for itself. The list table of system/environ.h can override a pattern, which
 * then also changes the extension and the path.
 */
#include "system/filekind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "system/environ.h"
#include "tests/support/testkit.h"

namespace zmt::sys {
namespace {

TEST(FileKinds, NamesAndDefaultPatternsByNumber) {
  struct Case {
    int kind;
    const char* name;
    const char* pattern;
    const char* extension;
  } cases[] = {
      {101, "VIEW", "$ZMTZONE/$ZMTDATA/*.trn", "trn"},
      {105, "AXIS_SYSTEM", "$ZMTDATA/*.ref", "ref"},
      {106, "LEVELS", "$ZMTZONE/$ZMTDATA/*.lev", "lev"},
      {1010, "TOOLPATH", "$ZMTZONE/*.res", "res"},
      {1013, "TOOL_LIMITS_NAME", "$ZMTZONE/*.nom", "nom"},
      {1016, "TOOL_VIEW", "$ZMTZONE/*.mul", "mul"},
      {1019, "TOOL_MACHINED_CURVE", "$ZMTZONE/*.cur", "cur"},
      {1020, "PART", "$ZMTZONE/basepart.bas", "bas"},
      {1022, "ZEMTRA_AXIS_SYSTEM", "$ZMTZONE/transfo.dat", "dat"},
      {1024, "RESTMAT_GRID", "$ZMTZONE/restmat.res", "res"},
      {1026, "HOLDER", "$ZMTZONE/*.hld", "hld"},
      // Outside the table: no name, the pattern "*" without a dot.
      {0, "", "*", "*"},
      {100, "", "*", "*"},
      {107, "", "*", "*"},
      {1009, "", "*", "*"},
      {1027, "", "*", "*"},
  };
  // The extension follows from the pattern: it is the text after the dot, or the whole pattern
  // when there is no dot.
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, file_kind_name(c.kind)) << c.kind;
    EXPECT_EQ(c.pattern, file_kind_pattern(c.kind)) << c.kind;
    EXPECT_EQ(c.extension, file_kind_extension(c.kind)) << c.kind;
  }
}

// ZMTZONE points to a scratch directory and ZMTDATA is a relative name, so patterns using both
// give a path below the scratch directory. No result file is needed, since the path tests compare
// names.
class FileKindPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZMTZONE", zone_.path().c_str(), 1);
    setenv("ZMTDATA", "data", 1);
  }
  testkit::ScratchDir zone_;
};

TEST_F(FileKindPaths, TheNameTakesThePlaceOfTheStar) {
  const std::string zone = zone_.path();
  struct Case {
    int kind;
    std::string name, expected;
  } cases[] = {
      {1016, "outil12", zone + "/outil12.mul"},
      {101, "top", zone + "/data/top.trn"},
      {1022, "ignored", zone + "/transfo.dat"},         // no star: the pattern alone
      {1010, "", zone + "/*.res"},                      // no name: the pattern alone
      {999, "$ZMTZONE//a/./b.txt", zone + "/a/b.txt"},  // outside the table: the name itself
  };
  for (const Case& c : cases) {
    std::string path;
    // For kind 101 and the name top, the pattern becomes $ZMTZONE/$ZMTDATA/top.trn and, once
    // expanded, data/top.trn below the zone.
    EXPECT_EQ(0, file_kind_path(path, c.kind, c.name, 128)) << c.kind;
    EXPECT_EQ(c.expected, path) << c.kind;
  }
}

TEST_F(FileKindPaths, TooLongForTheSizeGivesBackTheName) {
  // The lengths noted in the rows are those of the text before its variables are replaced. A size
  // equal to that length is already too small.
  struct Case {
    int kind;
    std::string name;
    std::size_t size;
  } cases[] = {
      {1016, "outil12", 20},  // "$ZMTZONE/outil12.mul" is 20 characters, without its NUL
      {1016, "", 14},         // "$ZMTZONE/*.mul" alone is 14
      {1022, "x", 20},        // "$ZMTZONE/transfo.dat" is 20
      {1016, std::string(200, 'n'), 128},
  };
  for (const Case& c : cases) {
    // The starting text shows that a refusal writes to the output: it must hold the given name
    // afterwards, not its old contents and not a part of the pattern.
    std::string path = "before";
    EXPECT_EQ(-42, file_kind_path(path, c.kind, c.name, c.size)) << c.size;
    EXPECT_EQ(c.name, path) << c.size;
  }
}

TEST_F(FileKindPaths, AListTableEntryReplacesTheDefaultPattern) {
  // No program loads the list table; when one is loaded, a non-empty entry
  // of its section replaces the pattern of that kind name.
  testkit::write_file(zone_ / "names.cfg",
                      "[Zemtra files names]\nTOOL_VIEW = $ZMTZONE/views/*.vue\nPART =\n");
  // Has to come before the lookups, which consult the loaded table ahead of the built-in patterns.
  ASSERT_EQ(0, load_list_messages("names.cfg", zone_.path()));
  EXPECT_EQ("$ZMTZONE/views/*.vue", file_kind_pattern(1016));
  EXPECT_EQ("vue", file_kind_extension(1016));
  // The entry for PART is empty and so counts as absent; kind 1010 has no entry. Both keep their
  // defaults.
  EXPECT_EQ("$ZMTZONE/basepart.bas", file_kind_pattern(1020));
  EXPECT_EQ("$ZMTZONE/*.res", file_kind_pattern(1010));
  std::string path;
  EXPECT_EQ(0, file_kind_path(path, 1016, "outil3", 128));
  EXPECT_EQ(zone_ / "views/outil3.vue", path);
}

}  // namespace
}  // namespace zmt::sys
