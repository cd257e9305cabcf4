// The stock grid raised along the stock sections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "airtrim/section.h"
#include "stockgeom/zbuffer.h"
#include "tests/support/testkit.h"

namespace zmt::air {
namespace {

class StockFromSections : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZMTTMPDIR", dir_.path().c_str(), 1);
    ::setenv("ZMTZONE", dir_.path().c_str(), 1);
    ASSERT_EQ(geom::zbuf_create(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 0.0f), 0);
  }
  void TearDown() override { geom::zbuf_free(); }
  void sections(const std::string& name, const std::vector<std::string>& items) {
    std::vector<std::string> args{dir_ / name, "--header", "0,0"};
    args.insert(args.end(), items.begin(), items.end());
    testkit::fixture("sections.py", args);
  }
  testkit::ScratchDir dir_;
};

// The check of the toolpath writers: a finite value below 1e7 in size.
bool writable(const Point& p) {
  return std::fabs(p.x) < 1e7f && std::fabs(p.y) < 1e7f && std::fabs(p.z) < 1e7f;
}

TEST_F(StockFromSections, CellsRaisedAlongSegmentsAndTopAboveTheHighest) {
  sections("brx.res", {"2,5,3;8,5,3", "9,9,50;"});  // a single point deposits nothing
  sections("bry.res", {"5,1,7;5,2,7"});
  float top = 0.0f;
  std::string fault;
  ASSERT_EQ(stock_from_sections(top, writable, fault), 0);
  EXPECT_FLOAT_EQ(top, 9.0f);
  // Highest cell within one step of the point.
  EXPECT_FLOAT_EQ(geom::zbuf_max_in_disc(5.0f, 5.0f, 0.0f), 3.0f);
  EXPECT_FLOAT_EQ(geom::zbuf_max_in_disc(5.0f, 1.0f, 0.0f), 7.0f);
  EXPECT_FLOAT_EQ(geom::zbuf_max_in_disc(1.0f, 9.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(geom::zbuf_max_in_disc(9.0f, 9.0f, 0.0f), 0.0f);
}

TEST_F(StockFromSections, MissingOrDamagedSectionFileIsReported) {
  sections("brx.res", {"2,5,3;8,5,3"});
  float top = -1.0f;
  std::string fault;
  EXPECT_EQ(stock_from_sections(top, writable, fault), -21);
  sections("bry.res", {"5,1,7;5,2,7", "--truncate", "3"});
  EXPECT_EQ(stock_from_sections(top, writable, fault), -25);
  EXPECT_FLOAT_EQ(top, -1.0f);
}

// A stock point that no height written from it could hold (infinite, or too
// wide for a toolpath field) is refused, naming its file and section.
TEST_F(StockFromSections, ValueNoToolpathHoldsIsRefused) {
  for (const char* point : {"5,5,inf", "5,5,2147483648", "-1e30,5,0"}) {
    sections("brx.res", {"2,5,3;8,5,3", std::string("1,1,1;") + point});
    sections("bry.res", {"5,1,7;5,2,7"});
    float top = -1.0f;
    std::string fault;
    EXPECT_EQ(stock_from_sections(top, writable, fault), value_unfit) << point;
    EXPECT_EQ(fault,
              dir_.path() + "/brx.res, section 2, point 2: a value that no toolpath can hold")
        << point;
    EXPECT_FLOAT_EQ(top, -1.0f);
  }
}

}  // namespace
}  // namespace zmt::air
