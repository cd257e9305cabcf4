// The lines of the other toolpath writers, made without the C library's
// formatting, against snprintf with the same formats: on a large table of
// values (exact ties of the third decimal, values next to every kind of
// rounding boundary, negatives, zeros of both signs, the widest floats, the
// non-finite ones) and on whole files of moves.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "partdata/toolpath.h"

#include "system/separator.h"
namespace zmt::data {
namespace {

std::string c_library_move(float x, float y, float z, int code) {
  char text[256];
  std::snprintf(text, sizeof text, "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
  return text;
}

std::string c_library_header(float radius, int integer) {
  char text[256];
  std::snprintf(text, sizeof text, "%10.3f%10d%10d%6d\n", radius, integer, 0, 0);
  return text;
}

// Values whose text is decided at an edge: exact ties of the third decimal
// (the odd sixteenths), the floats next to them and next to the halfway
// points of every thousandth, both signs.
std::vector<float> boundary_values() {
  std::vector<float> v;
  const auto around = [&](float f) {
    for (float g : {f, std::nextafter(f, -INFINITY), std::nextafter(f, INFINITY)}) {
      v.push_back(g);
      v.push_back(-g);
    }
  };
  for (int j = 1; j < 4096; j += 2) around(static_cast<float>(j) / 16.0f);
  for (int k = 0; k < 20000; ++k) around((static_cast<float>(k) + 0.5f) / 1000.0f);
  for (int e = -20; e <= 24; ++e) around(std::ldexp(1.0f, e));
  return v;
}

std::vector<float> special_values() {
  return {0.0f,      -0.0f,       0.0004f,   -0.0004f,     0.0005f,       -0.0005f, 1e-30f,
          -1e-30f,   FLT_MIN,     -FLT_MIN,  FLT_TRUE_MIN, -FLT_TRUE_MIN, 99999.0f, 99999.99f,
          89999.99f, 90000.0f,    -10000.0f, -9999.999f,   123456.789f,   1e6f,     -1e6f,
          1e7f,      16777216.0f, 1.5e9f,    -2.5e12f,     1e20f,         3.4e38f,  FLT_MAX,
          -FLT_MAX,  INFINITY,    -INFINITY, NAN,          -NAN};
}

std::vector<float> random_values(std::size_t count) {
  std::mt19937 engine(24);
  std::uniform_real_distribution<float> part(-500.0f, 500.0f);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::vector<float> v;
  for (std::size_t k = 0; k < count; ++k) {
    v.push_back(part(engine));
    float f;
    const std::uint32_t b = bits(engine);
    std::memcpy(&f, &b, sizeof f);
    v.push_back(f);  // any float, the non-finite ones included
  }
  return v;
}

TEST(ToolpathLineBuffer, EveryCoordinateReadsAsTheCLibraryWritesIt) {
  std::vector<float> values = boundary_values();
  for (float f : special_values()) values.push_back(f);
  for (float f : random_values(100000)) values.push_back(f);
  CLineBuffer line;
  int failures = 0;
  for (std::size_t k = 0; k < values.size() && failures < 10; ++k) {
    const float x = values[k];
    const float y = values[(k * 7 + 3) % values.size()];
    const float z = values[(k * 13 + 5) % values.size()];
    const int code = static_cast<int>(k % 7) - 1004;
    const std::string expected = c_library_move(x, y, z, code);
    if (line.move(x, y, z, code) != expected) {
      ADD_FAILURE() << "move " << expected;
      ++failures;
    }
    if (line.header(x, code) != c_library_header(x, code)) {
      ADD_FAILURE() << "header " << c_library_header(x, code);
      ++failures;
    }
  }
  EXPECT_GT(values.size(), 300000u);
}

TEST(ToolpathLineBuffer, CodesAndIntegersOfEveryWidth) {
  CLineBuffer line;
  for (int code : {0, 9999, -1001, -1010, 99999, 999999, -99999, 1234567, INT_MIN, INT_MAX}) {
    EXPECT_EQ(line.move(1.0f, -2.0f, 3.0f, code), c_library_move(1.0f, -2.0f, 3.0f, code)) << code;
    EXPECT_EQ(line.header(5.0f, code), c_library_header(5.0f, code)) << code;
  }
  // The string forms are the same lines.
  EXPECT_EQ(c_move_line(99999.0f, 99999.0f, 99999.0f, move_path_break),
            c_library_move(99999.0f, 99999.0f, 99999.0f, move_path_break));
  EXPECT_EQ(c_header_line(2.5f, 0), c_library_header(2.5f, 0));
}

// A file of a toolpath of many moves made line by line both ways, as
// levellinker writes its files, is the same byte for byte.
TEST(ToolpathLineBuffer, WholeFilesAreTheSame) {
  std::mt19937 engine(2024);
  std::uniform_real_distribution<float> xy(-50.0f, 250.0f);
  std::uniform_real_distribution<float> z(-60.0f, 12.0f);
  const int codes[] = {move_rapid, move_plunge, move_cut, move_cut, move_cut};
  std::string expected = c_library_header(5.0f, 0);
  std::string made;
  CLineBuffer line;
  made += line.header(5.0f, 0);
  for (int k = 0; k < 200000; ++k) {
    float x = xy(engine), y = xy(engine), h = z(engine);
    int code = codes[k % 5];
    if (k % 997 == 0) {
      x = y = h = sys::separator_value;
      code = move_path_break;
    }
    expected += c_library_move(x, y, h, code);
    made += line.move(x, y, h, code);
  }
  EXPECT_TRUE(made == expected);
  EXPECT_EQ(made.size(), expected.size());
}

}  // namespace
}  // namespace zmt::data
