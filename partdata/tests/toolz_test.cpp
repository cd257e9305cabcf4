// Tool heights over the path base: cases worked by hand on a square, a wall
// and a slope, the profile along a segment, and agreement with a slow,
// obvious computation on random path bases.
#include "partdata/toolz.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partdata/partbase.h"
#include "partdata/tests/partdb_kit.h"

namespace zmt::data {
namespace {

using testing_kit::ZoneKit;

// The path bases below give each box as the lowest and highest x, then y, then z. Closed outlines
// repeat their first point at the end.
const char* square = R"({"box": [0, 10, 0, 10, 0, 0], "polylines": [{"vector": [0, 0, 1],
    "points": [[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0], [0, 0, 0]]}]})";
// A vertical wall 4 high along x = 20, y from 0 to 10, its normal along -x.
const char* wall = R"({"box": [20, 20, 0, 10, 0, 4], "polylines": [{"vector": [-1, 0, 0],
    "points": [[20, 0, 0], [20, 10, 0], [20, 10, 4], [20, 0, 4], [20, 0, 0]]}]})";
// A slope rising along y from z = 0 at y = 30 to z = 10 at y = 40.
const char* slope =
    R"({"box": [30, 40, 30, 40, 0, 10], "polylines": [{"vector": [0, -0.7071068, 0.7071068],
    "points": [[30, 30, 0], [40, 30, 0], [40, 40, 10], [30, 40, 10], [30, 30, 0]]}]})";
// One point (a segment of no length) 1 above the floor.
const char* dot = R"({"box": [5, 5, 5, 5, 1, 1], "polylines": [{"vector": [0, 0, 1],
    "points": [[5, 5, 1], [5, 5, 1]]}]})";

// Writes a database with a single entity and the given path base into the zone, then loads them. A
// failed ASSERT here leaves only this helper, not the calling test. The status starts at -1 so
// that the 0 must come from loadbase.
void load_json(const ZoneKit& zone, const std::string& json) {
  zone.database(R"({"entities": [{"state": 1}]})");
  zone.path_base(json);
  int status = -1;
  loadbase(41, 42, status);
  ASSERT_EQ(status, 0);
}

// Wraps path objects, without their surrounding list, into a whole path base.
void load_base(const ZoneKit& zone, const std::string& paths) {
  load_json(zone, R"({"paths": [)" + paths + "]}");
}

// The pair a, b goes to outinit; x, y is the query point and z the expected height, -99999 where
// nothing is met.
struct PointCase {
  const char* name;
  const char* base;
  float a, b, x, y, z;
};

TEST(ToolHeight, AtAPointWorkedByHand) {
  // Samples act as spheres a little larger than the tool, with a radius of at least 0.2: that is
  // why the flat bottom reaching the edges stands at 0.2 and not 0, and the one right over the
  // point at 1 + 0.2. The last cases differ in direction: 2.19 away on the diagonal is about 1.55
  // on each axis and inside the window of 2, while 2.1 along y alone is outside it although it is
  // nearer.
  const PointCase cases[] = {
      {"flat bottom wider than the square reaches its edges", square, 0, 6, 5, 5, 0.2f},
      {"flat bottom inside the square: the crossing pair", square, 0, 4, 5, 5, 0.0f},
      {"ball over the square: the offset pair", square, 3, 0, 5, 5, 3.0f},
      // Samples 10/9 apart on the edge y = 0; the nearest ones 0.5556 from x = 5:
      // sqrt(3.06^2 - 0.5556^2 - 2^2).
      {"ball beside the square: the sphere chord", square, 3, 0, 5, -2, 2.24832f},
      {"nothing under the tool", square, 3, 0, 60, 60, -99999.0f},
      // The top edge of the wall, 2.5 across and 0.5556 along:
      // 4 + sqrt(3.06^2 - 2.5^2 - 0.5556^2).
      {"ball before the wall", wall, 3, 0, 17.5f, 5, 5.67480f},
      // The slope offset by 1 along its normal and crossed at x = 35: at
      // y = 35 the offset face is 5 + 1.4142 high.
      {"ball over the slope", slope, 1, 0, 35, 35, 6.41421f},
      {"flat bottom right over a point", dot, 0, 2, 5, 5, 1.2f},
      // 2.19 from the point: 1 + sqrt(0.2^2 - 0.19^2).
      {"flat bottom 2.19 from a point, diagonally", dot, 0, 2, 5 + 1.548564f, 5 + 1.548564f,
       1.06245f},
      {"flat bottom 2.1975 from a point, diagonally", dot, 0, 2, 5 + 1.553868f, 5 + 1.553868f,
       1.03152f},
      {"flat bottom 2.1985 from a point: beyond b + W - 0.002", dot, 0, 2, 5 + 1.554575f,
       5 + 1.554575f, -99999.0f},
      {"flat bottom 2.1 from a point along y: outside the window", dot, 0, 2, 5, 7.1f, -99999.0f},
  };
  // Several bases are loaded within one test, so each round clears the path base and the part
  // database before it loads its own.
  for (const PointCase& c : cases) {
    reset_path_base();
    reset_part_database();
    ZoneKit zone;
    load_base(zone, c.base);
    outinit(c.a, c.b, 1);
    float z = 0;
    int failure = -1;
    toolzpt(c.x, c.y, 0, z, failure);
    EXPECT_EQ(failure, 0) << c.name;
    EXPECT_NEAR(z, c.z, 2e-4) << c.name;
  }
}

// The allowance passed to toolzpt adds to the first value of outinit: 2 + 1 gives the same height
// over the square as the ball of 3 with no allowance.
TEST(ToolHeight, AllowanceWidensTheBall) {
  ZoneKit zone;
  load_base(zone, square);
  outinit(2, 0, 1);
  float z = 0;
  int failure = 0;
  toolzpt(5, 5, 1, z, failure);  // rp = 3
  EXPECT_NEAR(z, 3.0f, 1e-5);
}

// The segment is 250 long, so it splits into int(250 / 100) + 1 = 3 chunks of 83.33, each with
// int(83.33 / 1) + 2 = 85 positions. These lie 83.33 / 84 = 0.992 apart, and a border kept twice
// would show as a distance of 0 and fail the 0.9 check. At y = 50 the square is out of reach,
// hence the constant height.
TEST(ToolProfile, ChunksWithoutRepeatedBorders) {
  ZoneKit zone;
  load_base(zone, square);
  outinit(3, 0, 1);
  std::vector<Point3> profile;
  float q = 1;
  toolzseg(-100, 50, 150, 50, 0, q, profile);
  ASSERT_EQ(profile.size(), 253u);  // three chunks of 85 positions, two borders shared
  EXPECT_NEAR(profile.front()[0], -100, 1e-3);
  EXPECT_NEAR(profile.back()[0], 150, 1e-3);
  for (std::size_t i = 1; i < profile.size(); ++i) {
    EXPECT_GT(profile[i][0], profile[i - 1][0] + 0.9f) << i;
    EXPECT_NEAR(profile[i][1], 50, 1e-3);
    EXPECT_EQ(profile[i][2], -99999.0f);
  }
}

TEST(ToolProfile, AcrossTheSquare) {
  ZoneKit zone;
  load_base(zone, square);
  outinit(3, 0, 1);
  std::vector<Point3> profile;
  float q = 0;
  toolzseg(5, -20, 5, 30, 0, q, profile);
  EXPECT_EQ(q, 1.0f);              // a step of 0 becomes 1
  ASSERT_EQ(profile.size(), 52u);  // 50 / 1 + 2 positions
  // From 3.1 to 6.9 the edges are farther away than the sample radius of 3.06, so only the offset
  // face at exactly 3 counts. Nearer an edge its samples may stand slightly higher, therefore the
  // check is only a lower bound. More than 3.1 outside the square nothing is met; the strip in
  // between, where the height falls off, is left unchecked.
  for (const Point3& p : profile) {
    float y = p[1];
    EXPECT_NEAR(p[0], 5, 1e-5);
    if (y >= 3.1f && y <= 6.9f) {
      EXPECT_NEAR(p[2], 3.0f, 1e-4) << y;
    } else if (y >= 0 && y <= 10) {
      EXPECT_GE(p[2], 3.0f) << y;
    } else if (y < -3.1f || y > 13.1f) {
      EXPECT_EQ(p[2], -99999.0f) << y;
    }
  }
}

// The segment is 0.005 long. Both points get the height computed at the start, the same 2.24832 as
// in the case of the ball beside the square.
TEST(ToolProfile, ShortSegmentIsTwoPointsAtTheStartHeight) {
  ZoneKit zone;
  load_base(zone, square);
  outinit(3, 0, 1);
  std::vector<Point3> profile;
  float q = 1;
  toolzseg(5, -2, 5.005f, -2, 0, q, profile);
  ASSERT_EQ(profile.size(), 2u);
  EXPECT_NEAR(profile[0][2], 2.24832f, 2e-4);
  EXPECT_EQ(profile[1], (Point3{5.005f, -2, profile[0][2]}));
  // The -5 passed to toolzmax is the lowest result it gives: the first call finds something
  // higher, the second meets nothing along its way and returns -5 itself instead of -99999.
  float highest = 0;
  toolzmax(5, -2, 5.005f, -2, highest, -5, 0, q, profile);
  EXPECT_NEAR(highest, 2.24832f, 2e-4);
  toolzmax(60, 60, 70, 60, highest, -5, 0, q, profile);
  EXPECT_EQ(highest, -5.0f);
}

// A segment of a length no part has, or none, gives no profile (as a failed
// collection does) instead of a million chunks: this ends at once.
TEST(ToolProfile, SegmentBeyondAMillionStepsIsRefused) {
  ZoneKit zone;
  load_base(zone, square);
  outinit(3, 0, 1);
  const float huge = 1e30f, not_finite = std::nanf("");
  // The rows cover a huge length in both directions, a coordinate that is not a number, a finite
  // length of two million steps and an infinite one.
  const float ends[][4] = {{0, 0, huge, 0},
                           {0, 0, 0, -huge},
                           {not_finite, 0, 5, 5},
                           {0, 0, 2e6f, 0},
                           {0, 0, 5, std::numeric_limits<float>::infinity()}};
  for (const auto& e : ends) {
    // The profile starts with one point, so an empty result proves that the refusal clears what
    // the caller had in it.
    std::vector<Point3> profile{{1, 2, 3}};
    float q = 1;
    toolzseg(e[0], e[1], e[2], e[3], 0, q, profile);
    EXPECT_TRUE(profile.empty()) << e[0] << " " << e[1] << " " << e[2] << " " << e[3];
  }
  std::vector<Point3> profile;
  float q = 2;  // a million steps of 2 are still taken
  toolzseg(0, 5, 2e6f, 5, 0, q, profile);
  EXPECT_GT(profile.size(), 1000000u);
}

// A segment 9e15 long whose points all lie off the query's window (here at
// y = 0, the window along from 1 to 9) is crossed without visiting its
// division points one by one: this ends at once, with nothing under the tool.
TEST(ToolHeight, LongSegmentBesideTheWindowEnds) {
  ZoneKit zone;
  load_base(zone, R"({"box": [0, 30, 0, 10, -9e15, 40], "polylines": [{"vector": [0, 0, 1],
      "points": [[0, 0, 40], [30, 0, -9e15]]}]})");
  // 1 + 3 on either side of 5 gives the window from 1 to 9. The segment does cross that range in
  // x, so it cannot be dropped for lying wholly to one side.
  outinit(1, 3, 1);
  float z = 0;
  int failure = -1;
  toolzpt(5, 5, 0, z, failure);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(z, nothing_under_tool);
}

TEST(ToolHeight, TooManySamplesFailTheQuery) {
  ZoneKit zone;
  // Samples every 0.4 on a post 80000 high: 200,000 of them.
  load_base(zone, R"({"box": [5, 5, 5, 5, 0, 80000], "polylines": [{"vector": [1, 0, 0],
                      "points": [[5, 5, 0], [5, 5, 80000]]}]})");
  // With both values 0 the sample radius is its minimum of 0.2, and twice that is the spacing of
  // 0.4.
  outinit(0, 0, 1);
  testing::internal::CaptureStdout();
  float z = 0;
  int failure = 0;
  toolzpt(5, 5, 0, z, failure);
  // The segment passes over the post, so its collection overflows as well and prints the second
  // message. The point query reports through failure and the height, toolzseg by emptying the
  // profile.
  std::vector<Point3> profile{{1, 2, 3}};
  float q = 1;
  toolzseg(0, 5, 10, 5, 0, q, profile);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " ncermax \n ncermax \n");
  EXPECT_EQ(failure, 1);
  EXPECT_EQ(z, -99999.0f);
  EXPECT_TRUE(profile.empty());
}

// ---- The slow reference: every division point of every segment, no box
// test, no sample selection; windows and chunks as the queries use them.

struct Polyline {
  // One normal serves all points of the polyline. The points may contain separators, which cut it
  // into pieces.
  Point3 vector;
  std::vector<Point3> points;
};
// The offset adds to the tool radius wherever the reference uses that radius: in the sample size,
// in the windows and in the shift along the normal.
struct Path {
  float offset;
  std::vector<Polyline> lines;
};

// A sphere seen from the line under study: y and z are its place along the line and its height, v
// the squared distance sideways from the line. Its radius w is the full one when b is not 0;
// otherwise it is already cut down by v, to the circle in which the line's plane meets the sphere.
struct ReferenceSample {
  float y, z, w, v;
};

// Real points in these tests stay far below 90000, so x alone tells a separator such as 99999.
bool separator(const Point3& p) { return p[0] > 90000; }

// Gathers what can touch the tool along the line x = c of the frame, between lo and hi. Samples
// come from the segments as they stand, pairs from the same polylines shifted by radius and
// offset. Both lists are emptied first, so they describe one window only.
void reference_collect(const std::vector<Path>& base, const Frame& frame, float c, float lo,
                       float hi, float rp, float b, std::vector<ReferenceSample>& samples,
                       std::vector<CrossingPair>& pairs) {
  samples.clear();
  pairs.clear();
  for (const Path& path : base) {
    float o = path.offset;
    // The radius exceeds o + rp so that spheres one step apart still reach o + rp midway between
    // two centres: the step is twice the half chord. For o = 0 and rp = 3 this gives rr = 3.06 and
    // a step of 1.206.
    float rr = std::max(0.06f + o + rp, 0.2f);
    float step = 2 * std::sqrt(rr * rr - (o + rp) * (o + rp));
    // The sideways limits are widened here in full, whereas lo and hi arrive with rp and b already
    // added by the caller and only lack the path's offset.
    float alo = c - rp - b - o, ahi = c + rp + b + o;
    for (const Polyline& line : path.lines) {
      std::vector<Point3> pts;
      for (const Point3& p : line.points) {
        // Separators bypass the frame, since a transformed one could no longer be recognised by
        // its x.
        Point3 f = p;
        if (!separator(p)) frameapply(p, f, frame);
        pts.push_back(f);
      }
      Point3 v{};
      frameapply(line.vector, v, frame);
      bool within = false;
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Point3 &p = pts[i], &q = pts[i + 1];
        if (separator(p) || separator(q)) continue;
        if ((p[0] < alo && q[0] < alo) || (p[0] > ahi && q[0] > ahi)) continue;
        within = true;
        float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        // There is at least one part, so a segment of no length divides by 1 and still yields its
        // point. Points shared by two segments are sampled twice, which changes nothing because
        // only the highest result counts.
        int parts = static_cast<int>(std::sqrt(dx * dx + dy * dy + dz * dz) / step) + 1;
        for (int j = 0; j <= parts; ++j) {
          float f = static_cast<float>(j) / static_cast<float>(parts);
          float x = p[0] + f * dx, y = p[1] + f * dy, z = p[2] + f * dz;
          if (x < alo || x > ahi || y < lo - o || y > hi + o) continue;
          float v2 = (x - c) * (x - c);
          // The root cannot become negative: the window keeps x within o + rp of c when b is 0,
          // and rr is at least 0.06 larger.
          samples.push_back({y, z, b != 0 ? rr : std::sqrt(rr * rr - v2), v2});
        }
      }
      if (!within) continue;
      // The shift must go upwards, so a normal pointing down is reversed first.
      if (v[2] < 0) v = {-v[0], -v[1], -v[2]};
      float h = std::sqrt(v[0] * v[0] + v[1] * v[1]);
      // The flat part of the tool pushes the face out by b horizontally, along the normal seen
      // from above. For an almost vertical normal that direction is undefined and the push is 0.
      float ux = b > 0 && h > 0.001f ? v[0] / h : 0, uy = b > 0 && h > 0.001f ? v[1] / h : 0;
      for (Point3& p : pts) {
        if (separator(p)) continue;
        // On the slope with rp = 1 each point moves by -0.7071 in y and +0.7071 in z, so at y = 35
        // the height is 5.7071 + 0.7071 = 6.4142. This overwrites the points, so the samples have
        // to be taken before.
        p = {p[0] + v[0] * (o + rp) + b * ux, p[1] + v[1] * (o + rp) + b * uy,
             p[2] + v[2] * (o + rp)};
      }
      zcross(pts, c, pairs);
    }
  }
}

// The highest of all faces and samples at one position, or -99999 when none reaches it. A pair
// holds the position and height of its two ends and is interpolated between them; one shorter than
// 0.001 takes its higher end, which avoids dividing by nearly 0.
float reference_height(float at, float b, const std::vector<ReferenceSample>& samples,
                       const std::vector<CrossingPair>& pairs) {
  float z = -99999;
  for (const CrossingPair& pair : pairs) {
    if (at < pair[0] || at > pair[2]) continue;
    z = std::max(z, pair[2] - pair[0] >= 0.001f
                        ? pair[1] + (at - pair[0]) / (pair[2] - pair[0]) * (pair[3] - pair[1])
                        : std::max(pair[1], pair[3]));
  }
  // With b > 0, a sample within b of the axis lifts the flat by its whole radius, and beyond b the
  // height falls along a circle. With b = 0 only the circle is left. For the ball beside the
  // square, w squared is 9.3636 - 0.3086 = 9.0550, and at a distance of 2 the height is the root
  // of 5.0550, or 2.2483.
  for (const ReferenceSample& s : samples) {
    float dy = std::fabs(s.y - at);
    if (b > 0) {
      float limit = s.w + b - 0.002f;
      float d = std::sqrt(dy * dy + s.v);
      if (dy > limit || d >= limit) continue;
      z = std::max(z, d <= b ? s.z + s.w : s.z + std::sqrt(s.w * s.w - (d - b) * (d - b)));
    } else if (s.w > dy) {
      z = std::max(z, s.z + std::sqrt(s.w * s.w - dy * dy + 0.000004f));
    }
  }
  return z;
}

// Works in a frame where the segment runs along the second axis, so the first coordinate is
// constant and serves as the line to cross. Each chunk collects its own samples and pairs.
std::vector<Point3> reference_profile(const std::vector<Path>& base, float x1, float y1, float x2,
                                      float y2, float rp, float b, float q) {
  Frame frame{};
  segframe(x1, y1, x2, y2, frame);
  Point3 s{}, e{};
  frameapply({x1, y1, 0}, s, frame);
  frameapply({x2, y2, 0}, e, frame);
  float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  int chunks = static_cast<int>(length / 100) + 1;
  float chunk = (e[1] - s[1]) / static_cast<float>(chunks);
  std::vector<Point3> profile;
  std::vector<ReferenceSample> samples;
  std::vector<CrossingPair> pairs;
  for (int k = 0; k < chunks; ++k) {
    float l = s[1] + static_cast<float>(k) * chunk;
    // The last chunk ends on the transformed end point itself, so rounding in the chunk length
    // cannot move the end of the profile.
    float h = k + 1 == chunks ? e[1] : l + chunk;
    reference_collect(base, frame, s[0], l - rp - b, h + rp + b, rp, b, samples, pairs);
    // The border belongs to both chunks; the value of the earlier one is dropped and the later one
    // stands.
    if (!profile.empty()) profile.pop_back();
    // Two extra positions keep the spacing at or below q with both ends included. A chunk of 80
    // with q = 0.7 has 114 + 2 = 116 positions, 80 / 115 = 0.696 apart.
    int n = static_cast<int>((h - l) / q) + 2;
    for (int j = 0; j < n; ++j) {
      float at = j + 1 == n ? h : l + static_cast<float>(j) * ((h - l) / static_cast<float>(n - 1));
      Point3 out{};
      frameinverse({s[0], at, reference_height(at, b, samples, pairs)}, out, frame);
      profile.push_back(out);
    }
  }
  return profile;
}

// Writes a base as the JSON that the zone loads. Nine significant digits bring each float back
// unchanged, so the queries and the reference work on equal numbers.
std::string json_of(const std::vector<Path>& base) {
  std::ostringstream out;
  out.precision(9);
  out << R"({"paths": [)";
  for (std::size_t k = 0; k < base.size(); ++k) {
    Point3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const Polyline& line : base[k].lines) {
      for (const Point3& p : line.points) {
        // A separator inside the box would stretch it to 99999 in every direction.
        if (separator(p)) continue;
        for (std::size_t i = 0; i < 3; ++i)
          lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
      }
    }
    out << (k ? "," : "") << R"({"box": [)" << lo[0] << "," << hi[0] << "," << lo[1] << "," << hi[1]
        << "," << lo[2] << "," << hi[2] << R"(], "offset": )" << base[k].offset
        << R"(, "polylines": [)";
    for (std::size_t i = 0; i < base[k].lines.size(); ++i) {
      const Polyline& line = base[k].lines[i];
      out << (i ? "," : "") << R"({"vector": [)" << line.vector[0] << "," << line.vector[1] << ","
          << line.vector[2] << R"(], "points": [)";
      for (std::size_t j = 0; j < line.points.size(); ++j) {
        const Point3& p = line.points[j];
        out << (j ? "," : "") << "[" << p[0] << "," << p[1] << "," << p[2] << "]";
      }
      out << "]}";
    }
    out << "]}";
  }
  out << "]}";
  return out.str();
}

float unit_sign(std::mt19937& random) { return random() % 2 != 0 ? 1.0f : -1.0f; }

std::vector<Path> random_base(std::mt19937& random) {
  std::uniform_real_distribution<float> coordinate(0, 40), height(0, 6), unit(-1, 1),
      offset(0, 0.6f);
  std::vector<Path> base(10);
  for (Path& path : base) {
    // The first draw only decides: about one path in three gets no offset. Otherwise a second draw
    // gives the value.
    path.offset = offset(random) < 0.2f ? 0.0f : offset(random);
    path.lines.resize(1 + random() % 3);
    for (Polyline& line : path.lines) {
      // The third component is at least 0.4 before scaling, so the normal is never horizontal.
      // About one in four is then turned downwards to exercise the reversal.
      Point3 v{unit(random), unit(random), 0.4f + std::fabs(unit(random))};
      float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      line.vector = {v[0] / n, v[1] / n, (random() % 4 == 0 ? -1 : 1) * v[2] / n};
      std::size_t count = 3 + random() % 6;
      for (std::size_t i = 0; i < count; ++i) {
        // A separator goes in only ahead of a real point and never first, so no line starts or
        // ends with one and two never follow each other.
        if (i > 0 && random() % 9 == 0) line.points.push_back({99999, 99999, 99999});
        line.points.push_back({coordinate(random), coordinate(random), height(random)});
      }
    }
  }
  return base;
}

TEST(ToolHeight, AgreesWithTheSlowReferenceOnRandomBases) {
  // The fixed seed makes a failure repeatable with the same library.
  std::mt19937 random(20261222);
  std::uniform_real_distribution<float> coordinate(-5, 45);
  struct Tool {
    float a, b, p;
  };
  // The tools cover b = 0 and b > 0, each with and without an allowance.
  const Tool tools[] = {{3, 0, 0}, {0, 4, 0.5f}, {1, 3, 0}, {0.5f, 0, 0.25f}};
  int compared = 0, touched = 0;
  for (int round = 0; round < 4; ++round) {
    reset_path_base();
    reset_part_database();
    ZoneKit zone;
    std::vector<Path> base = random_base(random);
    load_json(zone, json_of(base));
    for (const Tool& tool : tools) {
      outinit(tool.a, tool.b, 1);
      float rp = tool.a + tool.p;
      for (int i = 0; i < 15; ++i) {
        float x = coordinate(random), y = coordinate(random);
        float z = 0;
        int failure = 0;
        toolzpt(x, y, tool.p, z, failure);
        std::vector<ReferenceSample> samples;
        std::vector<CrossingPair> pairs;
        Frame none{};
        // A point query uses coordinates as they are, so the reference gets a frame marked as
        // none.
        none[0] = no_frame;
        reference_collect(base, none, x, y - rp - tool.b, y + rp + tool.b, rp, tool.b, samples,
                          pairs);
        EXPECT_NEAR(z, reference_height(y, tool.b, samples, pairs), 1e-4) << x << " " << y;
        ++compared;
        touched += z > -99999 ? 1 : 0;
      }
      for (int i = 0; i < 3; ++i) {
        float x1 = coordinate(random), y1 = coordinate(random);
        // At least 160 long and, with y between -5 and 45, at most about 168: each segment takes
        // two chunks and so tests a border, in either direction along x.
        float x2 = x1 + 160 * unit_sign(random), y2 = coordinate(random);
        std::vector<Point3> profile;
        float q = 0.7f;
        toolzseg(x1, y1, x2, y2, tool.p, q, profile);
        // The reference gets q as toolzseg left it, since that call can change the step.
        std::vector<Point3> expected = reference_profile(base, x1, y1, x2, y2, rp, tool.b, q);
        ASSERT_EQ(profile.size(), expected.size());
        for (std::size_t j = 0; j < profile.size(); ++j) {
          for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(profile[j][k], expected[j][k], 1e-3) << j;
          touched += profile[j][2] > -99999 ? 1 : 0;
        }
        compared += static_cast<int>(profile.size());
      }
    }
  }
  EXPECT_GT(touched, compared / 10);  // the queries do meet the paths
}

}  // namespace
}  // namespace zmt::data

namespace zmt::data {
namespace {

// The point (15, 15) lies outside the square as written but inside the one scaled by 2, so a
// height of 3 there shows the scaling. The point (25, 25) is 5 beyond both scaled edges, out of
// reach of the ball.
TEST(ToolHeight, CalculOfTheToolScalesTheBase) {
  ZoneKit zone;
  zone.zone_entries({"EC=2"});
  const std::string identity =
      "  1.000000  0.000000  0.000000  0.000000\n"
      "  0.000000  1.000000  0.000000  0.000000\n"
      "  0.000000  0.000000  1.000000  0.000000\n"
      "  0.000000  0.000000  0.000000  1.000000\n";
  testkit::write_file(zone.file("outil1.mul"), "  0\n" + identity + identity);
  load_base(zone, square);  // a square of 20 x 20 in working units
  outinit(3, 0, 1);
  float z = 0;
  int failure = 0;
  toolzpt(15, 15, 0, z, failure);  // over the inside: the square offset by 3
  EXPECT_NEAR(z, 3.0f, 1e-4);
  toolzpt(25, 25, 0, z, failure);
  EXPECT_EQ(z, -99999.0f);
}

TEST(ToolHeight, ManyPairsPauseAndGrowTheList) {
  ZoneKit zone;
  // A zigzag across x = 5 crossed 42002 times (21001 pairs), then a square
  // whose crossings come after the pause.
  std::string zigzag;
  // Points 0.01 apart in y alternate between the two sides of x = 5, so each of the 42002 segments
  // crosses the line at its middle. Pair k, counted from 0, runs from 0.02k + 0.005 to 0.02k +
  // 0.015; the query at 100.01 falls in the middle of pair 5000.
  for (int i = 0; i <= 42002; ++i) {
    zigzag += std::string(i ? "," : "") + "[" + (i % 2 ? "5.1" : "4.9") + ", " +
              std::to_string(0.01 * i) + ", 0]";
  }
  load_base(zone,
            R"({"box": [0, 10, 0, 421, 0, 0], "polylines": [{"vector": [0, 0, 1], "points": [)" +
                zigzag + R"(]}, {"vector": [0, 0, 1], "points": [[0, 0, 0], [10, 0, 0],
                      [10, 10, 0], [0, 10, 0], [0, 0, 0]]}]})");
  outinit(0, 0, 1);
  // This must come before the query, or the pause would wait for a key. Standard input stays
  // redirected for the rest of the process.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);  // the pause reads end of input
  testing::internal::CaptureStdout();
  float z = 0;
  int failure = 0;
  toolzpt(5, 100.01f, 0, z, failure);
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(failure, 0);
  EXPECT_NEAR(z, 0.0f, 1e-3);  // inside a pair of the zigzag
  EXPECT_NE(said.find("Pause - "), std::string::npos) << said;
}

TEST(ToolProfile, UtilitiesLiftASmoothProfileUnderTheDefault) {
  std::vector<Point3> profile{{0, 1, 2}, {1, 2, -99999}, {2, 3, 1}, {3, 4, 2.5f}};
  EXPECT_TRUE(profile_lift(profile, 10, true, ProfileLift::ends_and_inside));
  // -99999 became 10 (a jump of more than 2): only the raise to the first height.
  EXPECT_EQ(profile[1][2], 10.0f);
  EXPECT_EQ(profile[2][2], 2.0f);
  EXPECT_EQ(profile[0][0], 0.0f);  // not smooth: nothing lifted or swapped

  // No jump exceeds 2 here. The middle height is first raised from 1 to the starting 2, then the
  // ends gain 0.1 and the inside 0.2, and the true argument exchanges x and y.
  std::vector<Point3> smooth{{0, 1, 2}, {1, 2, 1}, {2, 3, 2.5f}};
  EXPECT_TRUE(profile_lift(smooth, 10, true, ProfileLift::ends_and_inside));
  EXPECT_EQ(smooth[0], (Point3{1, 0, 2.1f}));
  EXPECT_EQ(smooth[1], (Point3{2, 1, 2.2f}));
  EXPECT_EQ(smooth[2], (Point3{3, 2, 2.6f}));

  // In this mode the first point keeps its height and the next gains 0.1; with false the
  // coordinates are not exchanged.
  std::vector<Point3> after{{0, 0, 2}, {1, 0, 2}};
  EXPECT_TRUE(profile_lift(after, 10, false, ProfileLift::after_first));
  EXPECT_EQ(after[0][2], 2.0f);
  EXPECT_EQ(after[1][2], 2.1f);

  // Both heights lie above the default of 10, and the result is false.
  std::vector<Point3> high{{0, 0, 20}, {1, 0, 21}};
  EXPECT_FALSE(profile_lift(high, 10, true, ProfileLift::after_first));
}

TEST(ToolHeight, DumpOfTheOffsetBase) {
  ZoneKit zone;
  load_base(zone, R"({"box": [0, 1, 0, 0, 0, 0], "polylines": [{"vector": [0, 0, 1],
                      "points": [[0, 0, 0], [99999, 99999, 99999], [1, 0, 0]]}]})");
  // The dump goes to the current directory, so the test moves into the temporary one first.
  std::filesystem::current_path(zone.tmp());
  testing::internal::CaptureStdout();
  dumpbase(20, 0.5f, 0);
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, " 0.0 1.0 0.0 0.0 1 14 10 2\n");
  // Both points stand 0.5 higher, shifted along the upward normal. The separator becomes a line of
  // its own, and another one closes the polyline.
  EXPECT_EQ(testkit::read_file(zone.tmp() + "/outil900.res"),
            "     2.000         0         0     0\n"
            "     0.000     0.000     0.500    -2\n"
            " 99999.000 99999.000 99999.000  9999\n"
            "     1.000     0.000     0.500    -2\n"
            " 99999.000 99999.000 99999.000  9999\n");
}

}  // namespace
}  // namespace zmt::data
