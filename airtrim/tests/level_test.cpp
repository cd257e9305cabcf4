// Levels of the input toolpath: reading them from a file of the fixture
// writer, the runs and pieces of a level, and the resampling of a piece.
#include "airtrim/level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recio.h"
#include "tests/support/testkit.h"

namespace zmt::air {
namespace {

namespace rio = platform::rio;

Level level_of(const std::vector<Move>& moves) {
  Level level;
  for (const Move& m : moves) {
    level.points.push_back({m.x, m.y, m.z});
    level.codes.push_back(m.code);
  }
  return level;
}

TEST(LevelMoves, XYAndVerticalMovesByTheirXYLength) {
  struct Case {
    Point a, b;
    bool xy, vertical;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, true, false},
      {{0, 10, 0}, {10, 0, 0}, true, false},  // anti-diagonal: dx + dy = 0, still a move in XY
      {{0, 10, 0}, {10, 0, 5}, true, false},
      {{3, 3, 0}, {3, 3, 5}, false, true},
      {{3, 3, 0}, {3, 3, 0.05f}, false, false},
      {{0, 0, 0}, {5e-7f, 0, 1}, false, true},
      {{0, 0, 0}, {2e-6f, 0, 1}, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moves_in_xy(c.a, c.b), c.xy) << c.b.x << "," << c.b.y << "," << c.b.z;
    EXPECT_EQ(is_vertical(c.a, c.b), c.vertical) << c.b.x << "," << c.b.y << "," << c.b.z;
  }
}

TEST(LevelRuns, ARunStartsAtAMoveInXYAndEndsBeforeAVerticalMove) {
  struct Case {
    std::vector<Move> moves;
    int from;
    CutRun run;
  };
  const Case cases[] = {
      // A rapid between two rapid points never starts a run; the plunge is vertical.
      {{{0, 0, 10, -1001}, {5, 0, 10, -1001}, {5, 0, -1, -1002}, {10, 0, -1, -1003}}, 1, {3, 4}},
      {{{0, 0, 0, -1003}, {5, 0, 0, -1003}, {5, 0, 5, -1003}, {10, 0, 5, -1003}}, 1, {1, 2}},
      {{{0, 0, 0, -1003}, {5, 0, 0, -1003}, {5, 0, 5, -1003}, {10, 0, 5, -1003}}, 3, {3, 4}},
      // Anti-diagonal passes are runs like any other.
      {{{0, 10, -1, -1002}, {10, 0, -1, -1003}, {10, 0, 5, -1001}, {0, 10, 5, -1001}}, 1, {1, 2}},
      {{{0, 0, 5, -1001}, {5, 0, 5, -1001}, {9, 9, 5, -1001}}, 1, {4, 3}},  // none: start n + 1
  };
  for (const Case& c : cases) {
    const CutRun r = next_cut_run(level_of(c.moves), c.from);
    EXPECT_EQ(r.start, c.run.start);
    EXPECT_EQ(r.end, c.run.end);
  }
}

TEST(LevelRuns, APieceKeepsOneCode) {
  const Level level = level_of(
      {{0, 0, 0, -1002}, {1, 0, 0, -1003}, {2, 0, 0, -1003}, {3, 0, 0, -1002}, {4, 0, 0, -1002}});
  std::int32_t code = level.code(2);
  EXPECT_EQ(next_code_change(level, 1, 5, code), 3);
  EXPECT_EQ(code, -1002);
  EXPECT_EQ(next_code_change(level, 3, 5, code), 5);
  EXPECT_EQ(next_code_change(level, 3, 4, code), 4);
}

std::vector<float> xs(const PointArray& p) {
  std::vector<float> x;
  for (const Point& q : p) x.push_back(q.x);
  return x;
}

TEST(LevelResample, SamplesAtARunningStepBelowTheSamplingStep) {
  struct Case {
    std::vector<Move> moves;
    float sampling;
    std::vector<float> x;
  };
  const Case cases[] = {
      {{{0, 0, 0, -1003}, {10, 0, 0, -1003}}, 3, {0, 2.5f, 5, 7.5f, 10}},     // m = 4, step 2.5
      {{{0, 0, 0, -1003}, {9, 0, 0, -1003}}, 3, {0, 2.25f, 4.5f, 6.75f, 9}},  // m = 4 also
      {{{0, 0, 0, -1003}, {2, 0, 0, -1003}}, 3, {0, 2}},                      // shorter: its ends
      // Samples span the segments; a collinear point is no corner.
      {{{0, 0, 0, -1003}, {4, 0, 0, -1003}, {8, 0, 0, -1003}}, 2.5f, {0, 2, 4, 6, 8}},
      // A segment without XY length adds no step, but the path turns at its
      // ends: both are samples (the step's sample at 4 repeats the second,
      // which the point table merges).
      {{{0, 0, 0, -1003}, {4, 0, 0, -1003}, {4, 0, 0.05f, -1003}, {8, 0, 0, -1003}},
       2.5f,
       {0, 2, 4, 4, 4, 6, 8}},
  };
  for (const Case& c : cases) {
    PointArray samples;
    ASSERT_TRUE(
        resample_run(level_of(c.moves), 1, static_cast<int>(c.moves.size()), c.sampling, samples));
    const std::vector<float> got = xs(samples);
    ASSERT_EQ(got.size(), c.x.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.x[k], 1e-5f) << k;
  }
}

TEST(LevelResample, EveryCornerOfThePieceIsASampleInItsPlace) {
  struct Case {
    const char* what;
    std::vector<Move> moves;
    std::vector<Point> samples;
  };
  const Case cases[] = {
      {"a right angle between samples",
       {{0, 0, -1, -1003}, {5, 0, -1, -1003}, {5, 5, -1, -1003}},
       {{0, 0, -1}, {2.5f, 0, -1}, {5, 0, -1}, {5, 0, -1}, {5, 2.5f, -1}, {5, 5, -1}}},
      {"a corner in a piece shorter than the step",
       {{0, 0, -1, -1003}, {1, 0, -1, -1003}, {1, 1, -1, -1003}},
       {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}}},
      {"the foot of a ramp",
       {{0, 0, 0, -1003}, {3, 0, -1, -1003}, {6, 0, -1, -1003}},
       {{0, 0, 0}, {2, 0, -2.0f / 3}, {3, 0, -1}, {4, 0, -1}, {6, 0, -1}}},
      {"a turn back",
       {{0, 0, -1, -1003}, {3, 0, -1, -1003}, {1, 0, -1, -1003}},
       {{0, 0, -1}, {2.5f, 0, -1}, {3, 0, -1}, {1, 0, -1}}},
      {"a bend of 0.1 degree",
       {{0, 0, -1, -1003}, {2, 0, -1, -1003}, {4, 0.0035f, -1, -1003}},
       {{0, 0, -1}, {2, 0, -1}, {2, 0, -1}, {4, 0.0035f, -1}}},
      // Pieces shorter than the step: their ends alone when no point is a corner.
      {"a straight line",
       {{0, 0, -1, -1003}, {1, 0.5f, -1, -1003}, {2, 1, -1, -1003}},
       {{0, 0, -1}, {2, 1, -1}}},
      {"a line whose middle point is rounded to three decimals",
       {{0, 0, -1, -1003}, {1.2f, 0.267f, -1, -1003}, {2.4f, 0.533f, -1, -1003}},
       {{0, 0, -1}, {2.4f, 0.533f, -1}}},
  };
  for (const Case& c : cases) {
    PointArray samples;
    ASSERT_TRUE(resample_run(level_of(c.moves), 1, 3, 2.6f, samples)) << c.what;
    ASSERT_EQ(samples.size(), c.samples.size()) << c.what;
    for (std::size_t k = 0; k < samples.size(); ++k) {
      EXPECT_NEAR(samples[k].x, c.samples[k].x, 1e-5f) << c.what << " " << k;
      EXPECT_NEAR(samples[k].y, c.samples[k].y, 1e-5f) << c.what << " " << k;
      EXPECT_NEAR(samples[k].z, c.samples[k].z, 1e-5f) << c.what << " " << k;
    }
  }
}

TEST(LevelResample, HeightsAreInterpolatedIn3D) {
  PointArray samples;
  ASSERT_TRUE(resample_run(level_of({{0, 0, 0, -1003}, {0, 8, -4, -1003}}), 1, 2, 2.5f, samples));
  ASSERT_EQ(samples.size(), 5u);
  EXPECT_FLOAT_EQ(samples[1].y, 2);
  EXPECT_FLOAT_EQ(samples[1].z, -1);
  EXPECT_FLOAT_EQ(samples[3].z, -3);
}

TEST(LevelResample, APieceOfTooManySamplesIsRefused) {
  PointArray samples;
  EXPECT_FALSE(
      resample_run(level_of({{0, 0, 0, -1003}, {5e6f, 0, 0, -1003}}), 1, 2, 1.0f, samples));
  EXPECT_TRUE(resample_run(level_of({{0, 0, 0, -1003}, {5e5f, 0, 0, -1003}}), 1, 2, 1.0f, samples));
  EXPECT_GT(samples.size(), 400000u);
  EXPECT_EQ(samples.back().x, 5e5f);
  // A level's worth of points 0.001 apart, 1000 long: in a line they give
  // 1001 samples; as a zig-zag every point is a corner too, over a million.
  Level line, zigzag;
  for (int k = 0; k < static_cast<int>(level_capacity); ++k) {
    const float x = static_cast<float>(k) * 0.001f;
    line.points.push_back({x, 0, 0});
    zigzag.points.push_back({x, k % 2 == 0 ? 0.0f : 0.0001f, 0});
  }
  line.codes.assign(level_capacity, -1003);
  zigzag.codes = line.codes;
  const int n = static_cast<int>(level_capacity);
  EXPECT_TRUE(resample_run(line, 1, n, 1.0f, samples));
  EXPECT_EQ(samples.size(), 1001u);
  EXPECT_FALSE(resample_run(zigzag, 1, n, 1.0f, samples));
}

// The two resamplings that no program calls: every sampling step of 3-D
// length from the first point (the length left over at a segment's end
// carried into the next) and the last point; the same by XY length, the last
// point only when it lies more than half a step beyond the last sample.
TEST(LevelResample, TheOtherResamplingsKeepTheSamplingStepAcrossSegments) {
  struct Case {
    std::vector<Move> moves;
    float sampling;
    bool by_plan;
    std::vector<float> x;
  };
  const Case cases[] = {
      {{{0, 0, 0, -1003}, {10, 0, 0, -1003}}, 3, false, {0, 3, 6, 9, 10}},
      {{{0, 0, 0, -1003}, {4, 0, 0, -1003}, {10, 0, 0, -1003}}, 3, false, {0, 3, 6, 9, 10}},
      {{{0, 0, 0, -1003}, {9, 0, 0, -1003}}, 3, false, {0, 3, 6, 9}},
      {{{0, 0, 0, -1003}, {3, 0, 4, -1003}}, 2, false, {0, 1.2f, 2.4f, 3}},  // 3-D length 5
      {{{0, 0, 0, -1003}, {10, 0, 0, -1003}}, 3, true, {0, 3, 6, 9}},        // 10 lies 1 beyond 9
      {{{0, 0, 0, -1003}, {10.6f, 0, 0, -1003}}, 3, true, {0, 3, 6, 9, 10.6f}},
      {{{0, 0, 0, -1003}, {4, 0, 0, -1003}, {4, 0, 3, -1003}, {10, 0, 0, -1003}},
       3,
       true,
       {0, 3, 6, 9}},
      {{{0, 0, 0, -1003}, {3, 0, 4, -1003}}, 1.8f, true, {0, 1.8f, 3}},  // XY length 3
  };
  for (const Case& c : cases) {
    PointArray samples;
    const Level level = level_of(c.moves);
    const int n = static_cast<int>(c.moves.size());
    ASSERT_TRUE(c.by_plan ? resample_by_plan_length(level, 1, n, c.sampling, samples)
                          : resample_by_length(level, 1, n, c.sampling, samples));
    const std::vector<float> got = xs(samples);
    ASSERT_EQ(got.size(), c.x.size()) << c.sampling << " " << c.by_plan;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.x[k], 1e-5f) << k;
  }
  PointArray samples;
  ASSERT_TRUE(resample_by_length(level_of({{0, 0, 0, -1003}, {3, 0, 4, -1003}}), 1, 2, 2, samples));
  EXPECT_FLOAT_EQ(samples[1].z, 1.6f);
  EXPECT_FALSE(
      resample_by_length(level_of({{0, 0, 0, -1003}, {3, 0, 4, -1003}}), 1, 2, 0, samples));
  EXPECT_FALSE(
      resample_by_plan_length(level_of({{0, 0, 0, -1003}, {5e6f, 0, 0, -1003}}), 1, 2, 1, samples));
}

class LevelRead : public testing::Test {
 protected:
  void TearDown() override { rio::reset(); }
  void open(const std::vector<std::string>& moves) {
    std::vector<std::string> args{"res", path_, "5", "0"};
    args.insert(args.end(), moves.begin(), moves.end());
    testkit::fixture("zonefix.py", args);
    ASSERT_TRUE(rio::open_text(10, path_, rio::Status::old));
  }
  testkit::ScratchDir dir_;
  std::string path_ = dir_ / "outil3.res";
};

TEST_F(LevelRead, LevelsLieBetweenPathBreaksAndSentinelsAreNoPoints) {
  open({"99999,99999,99999,-1004", "0,0,5,-1001", "RAW:  99999.99  99999.99  99999.99 -1007",
        "1,0,-1,-1003", "RAW:", "99999,99999,99999,-1004", "2,0,-2,-1003",
        "RAW:  99999.00  99999.00  99999.00  9999", "3,0,-2,-1003"});
  ToolpathLines in(10);
  float radius = 0;
  std::int32_t integer = -1;
  ASSERT_EQ(in.header(radius, integer), LineRead::move);
  EXPECT_EQ(radius, 5.0f);
  EXPECT_EQ(integer, 0);
  Level level;
  EXPECT_EQ(lecture_niveau(in, level), LevelEnd::path_break);
  ASSERT_EQ(level.count(), 2);
  EXPECT_EQ(level.point(2).z, -1.0f);
  EXPECT_EQ(level.code(1), -1001);
  EXPECT_EQ(lecture_niveau(in, level), LevelEnd::end_of_file);
  ASSERT_EQ(level.count(), 2);
  EXPECT_EQ(level.point(1).x, 2.0f);
  EXPECT_EQ(level.point(2).x, 3.0f);
  EXPECT_EQ(lecture_niveau(in, level), LevelEnd::end_of_file);
  EXPECT_EQ(level.count(), 0);
}

TEST_F(LevelRead, ALineThatIsNoMoveIsToldFromTheEnd) {
  open({"0,0,5,-1001", "RAW:   1.000   2.000   3.000", "1,0,-1,-1003"});
  ToolpathLines in(10);
  float radius = 0;
  std::int32_t integer = 0;
  in.header(radius, integer);
  Level level;
  EXPECT_EQ(lecture_niveau(in, level), LevelEnd::bad_line);
  EXPECT_EQ(in.line_number(), 3);
  EXPECT_EQ(level.count(), 1);
}

}  // namespace
}  // namespace zmt::air
