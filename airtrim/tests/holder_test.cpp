// Tool holders: the holder file reader on well-formed and damaged files, the
// outline and its offset, and the holder profile over the stock grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "airtrim/gethold.h"
#include "airtrim/holder.h"
#include "airtrim/toolprofile.h"
#include "stockgeom/zbuffer.h"
#include "system/memory.h"
#include "tests/support/testkit.h"

namespace zmt::air {
namespace {

// ZMTZONE points at a scratch directory so that the tool number forms look for their files there.
// The holder slots and the stock grid are shared by the whole process, so both are reset after
// each test; the tests below count on slots starting at 0 and on having no grid until they create
// one.
class HolderTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("ZMTZONE", dir_.path().c_str(), 1); }
  void TearDown() override {
    reset_holders();
    geom::zbuf_reset();
  }
  // The counter goes into the name (h1.hld, h2.hld, ...), so a test can write several files
  // without one replacing another.
  std::string file(const std::string& text) {
    const std::string path = dir_ / ("h" + std::to_string(++files_) + ".hld");
    testkit::write_file(path, text);
    return path;
  }
  testkit::ScratchDir dir_;
  int files_ = 0;
};

struct SectionCase {
  std::string line;
  int number;
  std::string data;
};

// The data is the text after the number with the blanks and line end around it cut, at most 79
// characters. Without a readable number the section counts as 0 and all the text is data; a number
// too large for an int stops at 2147483647.
TEST_F(HolderTest, SectionLinesGiveTheirNumberAndData) {
  const SectionCase cases[] = {
      {"#2 10 50\n", 2, "10 50"},
      {"  # 12\t  some data  \t\r\n", 12, "some data"},
      {"profile #-3\n", -3, ""},
      {"#1\n", 1, ""},
      {"#x y\n", 0, "x y"},
      {"#99999999999999 big\n", 2147483647, "big"},
      {"#7 " + std::string(120, 'a') + "\n", 7, std::string(79, 'a')},
  };
  for (const SectionCase& c : cases) {
    // The lead line has no "#", so the reader must pass over it to reach the section.
    const std::string path = file("lead line\n" + c.line);
    std::FILE* f = std::fopen(path.c_str(), "r");
    // Starts non-empty so that the cases expecting no data prove the old text is cleared.
    std::string data = "old";
    EXPECT_EQ(hld_next_section(f, &data), c.number) << c.line;
    EXPECT_EQ(data, c.data) << c.line;
    std::fclose(f);
  }
  // A null file gives -2, apart from the -1 that means no further section.
  EXPECT_EQ(hld_next_section(nullptr), -2);
}

TEST_F(HolderTest, ALongLineIsReadInPieces) {
  // 99 characters then the rest: the rest is a line of its own, and its "#"
  // opens a section.
  const std::string path = file(std::string(99, 'x') + "#5 tail\n#6\n");
  std::FILE* f = std::fopen(path.c_str(), "r");
  std::string data;
  EXPECT_EQ(hld_next_section(f, &data), 5);
  EXPECT_EQ(data, "tail");
  EXPECT_EQ(hld_next_section(f), 6);
  EXPECT_EQ(hld_next_section(f), -1);
  std::fclose(f);
}

TEST_F(HolderTest, AProfileIsFoundBeforeAnyNegativeSection) {
  struct Case {
    std::string text;
    int result, kind;
  };
  // Section 7 is passed over to reach section 2, but -4 ends the search although a section 1
  // follows it. With no section at all the kind is -1.
  const Case cases[] = {
      {"#7 x\n#2 10 50\n", 1, 2}, {"#1 3\n", 1, 1}, {"#-4\n#1 3\n", 0, -4},
      {"no section\n", 0, -1},    {"", 0, -1},
  };
  for (const Case& c : cases) {
    int kind = 99;
    EXPECT_EQ(hld_has_profile(file(c.text), kind), c.result) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
  }
  // A file that cannot be opened leaves the kind as it was, unlike an empty file, which sets it to
  // -1.
  int kind = 99;
  EXPECT_EQ(hld_has_profile("", kind), 0);
  EXPECT_EQ(hld_has_profile(dir_ / "missing.hld", kind), 0);
  EXPECT_EQ(kind, 99);
}

TEST_F(HolderTest, SectionTwoGivesACylinderTimesTheScale) {
  float radius = 0, height = 0;
  // Section 1 and its points are passed over; 10 and 50 times the scale 2 give 20 and 100.
  EXPECT_EQ(hld_read_section2(file("#1 2\n1 1\n2 2\n#2 10 50\n"), radius, height, 2.0f), 1);
  EXPECT_EQ(radius, 20.0f);
  EXPECT_EQ(height, 100.0f);
  // On failure both outputs are set to holder_no_value, even for "#2 10", where the radius alone
  // could be read.
  for (const char* text : {"#1 2\n", "#2 ten 50\n", "#2 10\n"}) {
    EXPECT_EQ(hld_read_section2(file(text), radius, height, 1.0f), 0) << text;
    EXPECT_EQ(radius, holder_no_value);
    EXPECT_EQ(height, holder_no_value);
  }
}

// The first point (5, 2) is subtracted from each: (8, 2) becomes (3, 0) and (8, 40) becomes (3,
// 38). Section 0 is skipped with its point, and text after the two numbers is ignored.
TEST_F(HolderTest, AProfileIsShiftedToStartAtTheOrigin) {
  std::vector<float> r, z, pairs;
  int count = 0;
  ASSERT_EQ(
      hld_read_profile(file("#0 skipped\n1 1\n# 1 3\n5 2\n8 2 extra\n8 40\n"), r, z, count, 1.0f),
      1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(r, (std::vector<float>{0, 3, 3}));
  EXPECT_EQ(z, (std::vector<float>{0, 0, 38}));
  // Within 0.001 of the origin (after the scale) the first point is put on it alone.
  ASSERT_EQ(hld_read_pairs(file("#1 2\n0.00005 0\n4 1\n"), pairs, count, 10.0f), 1);
  // 0.00005 times 10 is 0.0005, inside the tolerance, so the second point stays at 40 and is not
  // shifted to 39.9995. Radius and height alternate in the one array.
  EXPECT_EQ(pairs, (std::vector<float>{0, 0, 40, 10}));
}

TEST_F(HolderTest, DamagedProfilesAreUnusable) {
  // The last text is built with its length, 12, because it holds zero bytes at which a plain C
  // string would end.
  const std::string texts[] = {
      "#1 4\n5 2\n8 2\n8 40\n",  // announces 4, holds 3
      "#1 3\n5 2\nbad line\n8 40\n",
      "#1 0\n",
      "#1 -2\n1 1\n",
      "#1 many\n1 1\n",
      "#2 10 50\n",
      std::string("#1 2\n\0\0\0\n\xff\xfe\n", 12),
  };
  for (const std::string& text : texts) {
    std::vector<float> r, z;
    // An odd start value shows that a refused profile leaves the count untouched.
    int count = -7;
    EXPECT_EQ(hld_read_profile(file(text), r, z, count, 1.0f), 0) << text;
    EXPECT_EQ(count, -7);
  }
}

TEST_F(HolderTest, ToolNumberFormsReadTheToolsHolderFile) {
  testkit::write_file(dir_ / "outil5.hld", "#2 4 30\n");
  EXPECT_EQ(gethold_path(5, ".hld"), dir_ / "outil5.hld");
  int kind = 0;
  EXPECT_EQ(hld_has_profile_of_tool(5, kind), 1);
  EXPECT_EQ(kind, 2);
  float radius = 0, height = 0;
  EXPECT_EQ(hld_read_section2_of_tool(5, radius, height, 1.0f), 1);
  EXPECT_EQ(radius, 4.0f);
  std::vector<float> r, z;
  int count = 0;
  // Tool 5 has a file, but with section 2 only, so there is no profile to read; tool 6 has no file
  // at all.
  EXPECT_EQ(hld_read_profile_of_tool(5, r, z, count, 1.0f), 0);
  EXPECT_EQ(hld_read_pairs_of_tool(6, r, count, 1.0f), 0);
}

TEST_F(HolderTest, OutlinesFromSectionsTwoAndOne) {
  struct Case {
    std::string text;
    std::vector<float> r, z;
  };
  // A cylinder becomes three points: from the axis out to the radius, then up to the height. In
  // the second case the radius 5 is last reached at height 30, so the point (2, 40) is dropped.
  const Case cases[] = {
      {"#2 10 50\n", {0, 10, 10}, {0, 0, 50}},
      // The greatest radius at two points: cut after the second.
      {"#1 6\n0 0\n5 0\n5 10\n3 20\n5 30\n2 40\n", {0, 5, 5, 3, 5}, {0, 0, 10, 20, 30}},
      {"#1 4\n0 0\n6 1\n6 9\n2 12\n", {0, 6, 6}, {0, 1, 9}},
  };
  for (const Case& c : cases) {
    Outline o;
    ASSERT_TRUE(holder_outline(file(c.text), o)) << c.text;
    EXPECT_EQ(o.r, c.r) << c.text;
    EXPECT_EQ(o.z, c.z) << c.text;
  }
  Outline o;
  // The negative section ends the search before the cylinder behind it is seen.
  EXPECT_FALSE(holder_outline(file("#-1\n#2 10 50\n"), o));
  EXPECT_FALSE(holder_outline(file("#2 10\n"), o));
}

TEST(HolderOffset, EachPointMovesToTheCrossingOfTheMovedSegments) {
  struct Case {
    Outline in, out;
  };
  // Segments move to the right of their direction of travel. In the first case the bottom drops to
  // -1 and the side goes out to 11, so they cross at (11, -1); the end points only move square to
  // their own segment. A slanted segment at 45 degrees moves by 0.7071 along each axis.
  const Case cases[] = {
      {{{0, 10, 10}, {0, 0, 50}}, {{0, 11, 11}, {-1, -1, 50}}},  // turn to the left
      {{{0, 0, 3}, {0, 5, 5}}, {{1, 1, 3}, {0, 4, 4}}},          // turn to the right
      {{{0, 5, 10}, {0, 0, 0}}, {{0, 5, 10}, {-1, -1, -1}}},     // straight on
      {{{0, 4}, {0, 4}}, {{0.70710678f, 4.70710678f}, {-0.70710678f, 3.29289322f}}},
  };
  for (const Case& c : cases) {
    const Outline o = offset_outline(c.in, 1.0f);
    ASSERT_EQ(o.r.size(), c.out.r.size());
    for (std::size_t k = 0; k < o.r.size(); ++k) {
      EXPECT_NEAR(o.r[k], c.out.r[k], 1e-5f) << k;
      EXPECT_NEAR(o.z[k], c.out.z[k], 1e-5f) << k;
    }
  }
}

TEST_F(HolderTest, ACylinderHolderOverAFlatGrid) {
  const std::string cylinder = file("#2 10 50\n");
  EXPECT_EQ(zbuf_add_holder(cylinder, 0, 0.5f), -1);  // no grid yet
  ASSERT_EQ(geom::zbuf_create(0.5f, 0, 40, 0, 40, 12, 0), 0);
  // Widened by 0.5 + one step: the underside at radius 0 to 11, 2 below
  // the reference height (-1 moved, then shifted by 0 - 1).
  const int slot = zbuf_add_holder(cylinder, 0, 0.5f);
  ASSERT_EQ(slot, 0);
  EXPECT_FLOAT_EQ(holder_radius(slot), 11.0f);
  const std::vector<float>& table = holder_table(slot);
  EXPECT_EQ(static_cast<int>(table.size()), profile_table_size(11.0f, 0.5f));
  EXPECT_FLOAT_EQ(table[0], -2.0f);
  // The table is indexed by 1000 times the squared radius: 11 * 11 * 1000 = 121000 is the last
  // entry under the holder.
  EXPECT_FLOAT_EQ(table[121000], -2.0f);
  EXPECT_EQ(table[121001], no_holder);
  EXPECT_FLOAT_EQ(zbuf_stock_under_holder(20, 20, slot), 2.0f);
  EXPECT_FLOAT_EQ(zbuf_holder_interference(20, 20, 5, slot), 0.0f);  // above every entry's reach
  // The stock calls for a reference height of 2, so at 1.5 the holder is 0.5 too deep. The depth
  // does not go below 0.
  EXPECT_FLOAT_EQ(zbuf_holder_interference(20, 20, 1.5f, slot), 0.5f);
  // A square clipped at the corner of the box still sees the cells inside.
  EXPECT_FLOAT_EQ(zbuf_stock_under_holder(-5, -5, slot), 2.0f);
  // Entirely outside the box.
  EXPECT_EQ(zbuf_stock_under_holder(-20, 20, slot), no_stock);
  // With no cell under the holder the depth is 0, even at a height well below the stock.
  EXPECT_EQ(zbuf_holder_interference(20, 60, -10, slot), 0.0f);
  zbuf_free_holder(slot);
  // A freed slot can still be queried and answers as if no stock were there.
  EXPECT_EQ(zbuf_stock_under_holder(20, 20, slot), no_stock);
}

TEST_F(HolderTest, TheHolderRegistryHoldsTenAndRefusesBadFiles) {
  ASSERT_EQ(geom::zbuf_create(1, 0, 10, 0, 10, 5, 0), 0);
  const std::string cylinder = file("#2 3 20\n");
  // Refused files take no slot: the first good holder below still gets slot 0.
  EXPECT_EQ(zbuf_add_holder(file("#1 4\n1 1\n"), 0, 0), -1);
  EXPECT_EQ(zbuf_add_holder(dir_ / "missing.hld", 0, 0), -1);
  for (int k = 0; k < profile_slots; ++k) EXPECT_EQ(zbuf_add_holder(cylinder, 0, 0), k);
  EXPECT_EQ(zbuf_add_holder(cylinder, 0, 0), -1);
}

TEST_F(HolderTest, AHolderWhoseTableExceedsTheMemoryLimitIsRefused) {
  ASSERT_EQ(geom::zbuf_create(1, 0, 10, 0, 10, 5, 0), 0);
  // The table grows with the square of the radius. The small holder, widened to 4, needs indices
  // up to 16000 and fits; the refusal before it leaves slot 0 free.
  sys::set_memory_limit(16 << 20);
  EXPECT_EQ(zbuf_add_holder(file("#2 100 50\n"), 0, 0), -1);  // a table of about 80 MB
  EXPECT_EQ(zbuf_add_holder(file("#2 3 20\n"), 0, 0), 0);
}

TEST_F(HolderTest, ByReferenceFormsTakeAPaddedPath) {
  ASSERT_EQ(geom::zbuf_create(1, 0, 10, 0, 10, 5, 0), 0);
  const std::string padded = file("#2 3 20\n") + "    ";
  // The result comes back through the reference, so the odd start value shows that it was written.
  int slot = -5;
  wf_add_holder(padded.c_str(), static_cast<int>(padded.size()), 1.0f, 0.0f, slot);
  EXPECT_EQ(slot, 0);
  float height = 0, depth = -1;
  wf_stock_under_holder(5.0f, 5.0f, slot, height);
  EXPECT_FLOAT_EQ(height, 1.0f);  // widened by one step: underside at -1, shifted by 1 - 1
  wf_holder_interference(5.0f, 5.0f, 0.0f, slot, depth);
  EXPECT_FLOAT_EQ(depth, 1.0f);
  wf_free_holder(slot);
  EXPECT_TRUE(holder_table(slot).empty());
}

}  // namespace
}  // namespace zmt::air
