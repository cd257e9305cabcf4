// The profile walk on section and candidate tables of the test's own: steps
// that grow to 0.5 on a plane, refinement at a bend and at a jump, a V apex
// found within 0.01, the same heights as a scan of every entry while the
// block and window lists leave entries behind, the first point always kept
// by the thinning, and the stops of its full tables.
#include "drillpath/projwalk.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drillpath/tests/kernel_zone.h"

namespace zmt::drill {
namespace {

// Replaces the section table of the shared kernel() and leaves its candidates alone. A segment
// lists va, za, vb, zb and a code, so {0, 10, 5, 4, 0} falls from height 10 at v = 0 to height 4
// at v = 5.
void sections_of(const std::vector<SectionSegment>& segments) {
  kernel().sections.clear(0);
  for (const SectionSegment& s : segments) kernel().sections.add(s);
}

// Runs the sampling without the thinning that profile_walk adds, so that tests can look at the
// steps themselves. The samples are returned as a copy, which a later walk cannot change; the
// result value is dropped.
std::vector<ProfileSample> walk(float vs, float ve, float f = 0.0f) {
  float result = -99999.0f;
  walk_samples(0, vs, ve, -99999.0f, f, vs, ve, result);
  return kernel().profile_table;
}

TEST(ProfileWalk, StepsGrowToHalfAUnitAfterABend) {
  // The tests share one kernel(), so each starts from a fresh state before it fills the tables.
  testing::fresh_process_state();
  // A slope down to v = 2.137, then a plane.
  const float bend = 2.137f, low = 10 - bend;
  sections_of({{0, 10, bend, low, 0}, {bend, low, 30, low, 0}});
  const std::vector<ProfileSample> p = walk(0.5f, 20);
  ASSERT_GT(p.size(), 10u);
  EXPECT_FLOAT_EQ(p.front().v, 0.5f);
  EXPECT_FLOAT_EQ(p.back().v, 20);
  float smallest_near_bend = 1;
  // Zero means not found yet, which works because the loop starts at 1. The index found is the
  // first whose preceding sample already lies past the bend, so its gap is wholly on the plane.
  std::size_t after_bend = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const float gap = p[i].v - p[i - 1].v;
    EXPECT_GT(gap, 0) << i;
    if (std::fabs(p[i].v - bend) < 0.1f) smallest_near_bend = std::min(smallest_near_bend, gap);
    if (after_bend == 0 && p[i - 1].v > bend) after_bend = i;
    // Far from the bend the samples lie 0.25 apart: steps of 0.5, each with
    // its middle sample.
    if (p[i - 1].v > 6 && p[i].v < 19.5f) {
      // The range leaves out the stretch up to 6, where steps are still growing again after the
      // bend, and the last half unit, where a step may be shortened to end at 20.
      EXPECT_NEAR(gap, 0.25f, 1e-4) << p[i].v;
    }
    EXPECT_NEAR(p[i].z, p[i].v < bend ? 10 - p[i].v : low, 1e-4) << p[i].v;
  }
  // The extra 0.001 leaves room for float rounding in the difference of two positions.
  EXPECT_LE(smallest_near_bend, 0.011f);
  // After the bend the gaps grow, doubling, up to 0.25.
  for (std::size_t i = after_bend; i + 1 < p.size() && p[i].v < 6; ++i)
    EXPECT_GE(p[i + 1].v - p[i].v, p[i].v - p[i - 1].v - 1e-4f) << p[i].v;
}

TEST(ProfileWalk, PlaneThinsToItsEnds) {
  testing::fresh_process_state();
  // The section reaches past both ends of the walk, so no section end falls inside it. At a
  // spacing of 0.25 the 30 units hold about 120 samples, and all but two have to go.
  sections_of({{-5, 3, 40, 3, 0}});
  float result = -99999.0f;
  profile_walk(0, 1, 31, 0.01f, -99999.0f, 1.0f, 0, 1, 31, result);
  const std::vector<ProfileSample>& p = kernel().profile_table;
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(p[0].v, 1);
  EXPECT_FLOAT_EQ(p[1].v, 31);
  EXPECT_FLOAT_EQ(p[0].z, 3);
  EXPECT_FLOAT_EQ(result, 3);
}

TEST(ProfileWalk, ApexOfAVFoundWithinAHundredth) {
  // None of these apexes falls on an even spacing: steps of 0.25 from 0.2 would pass 5.003 at 4.95
  // and 5.2, too far away. The distance is taken after the thinning, so the sample near the apex
  // also has to survive it.
  for (float apex : {5.003f, 7.77f, 2.3456f}) {
    testing::fresh_process_state();
    sections_of({{0, 10, apex, 5, 0}, {apex, 5, 12, 12, 0}});
    float result = -99999.0f;
    profile_walk(0, 0.2f, 11, 0.01f, -99999.0f, 1.0f, 0, 0.2f, 11, result);
    const std::vector<ProfileSample>& p = kernel().profile_table;
    float nearest = 1e9f;
    for (const ProfileSample& s : p) nearest = std::min(nearest, std::fabs(s.v - apex));
    EXPECT_LE(nearest, 0.01f) << apex;
  }
}

TEST(ProfileWalk, JumpRefinedDownToAHundredth) {
  testing::fresh_process_state();
  sections_of({{0, 10, 5, 10, 0}, {5, 4, 10, 4, 0}});
  const std::vector<ProfileSample> p = walk(0, 10);
  // Stays false unless two neighbouring samples go straight from 10 to 4. The heights are compared
  // exactly, since both sections are level.
  bool found = false;
  for (std::size_t i = 1; i < p.size(); ++i)
    if (p[i - 1].z == 10 && p[i].z == 4)
      found = p[i].v - p[i - 1].v <= 0.011f && p[i - 1].v <= 5.001f;
  EXPECT_TRUE(found);
}

TEST(ProfileWalk, EndsWhereTheStepIsLostInThePrecision) {
  testing::fresh_process_state();
  // Near 1e8 neighbouring floats are 8 apart, so 1e8 + 1.41 rounds back to 1e8 and adding a step
  // of 0.5 changes nothing. The walk has to notice this and return instead of repeating the same
  // position.
  sections_of({{0.9e8f, 5, 1.1e8f, 5, 0}});
  const std::vector<ProfileSample> p = walk(1e8f, 1e8f + 1.41f);
  ASSERT_GE(p.size(), 1u);
  EXPECT_EQ(p.front().z, 5.0f);
}

// The height at v over every entry, as a plain scan.
float plain_height(float v, const std::vector<SectionSegment>& sections,
                   const std::vector<Candidate>& candidates, float f) {
  // Builds tables of its own, so the kernel's entries stay as they are. It does read
  // kernel().profile, which the caller has to set first.
  SectionTable all(section_capacity);
  all.clear(0);
  for (SectionSegment s : sections) {
    if (s.va > s.vb) {
      std::swap(s.va, s.vb);
      std::swap(s.za, s.zb);
    }
    all.add(s);
  }
  SpillTable<Candidate> table(candidates_in_memory, candidate_unit);
  for (const Candidate& c : candidates) table.add(c);
  // Every entry is listed, so nothing is left out by position. Sections are numbered from 0 and
  // candidates from 1: 600 sections give 0 to 599, 400 candidates give 1 to 400.
  std::vector<int> si(sections.size()), ci(candidates.size());
  for (std::size_t i = 0; i < si.size(); ++i) si[i] = static_cast<int>(i);
  for (std::size_t i = 0; i < ci.size(); ++i) ci[i] = static_cast<int>(i + 1);
  sort_candidates(ci, table);
  // Both height calls work on this one sample in turn, so z starts as no_height and ends with the
  // outcome of sections and candidates together.
  ProfileSample sample{v, no_height, no_height, 0, false};
  section_height(sample, all, si);
  candidate_height(sample, table, ci, f, kernel().profile);
  return sample.z;
}

TEST(ProfileWalk, BlocksAndWindowsGiveTheHeightsOfAPlainScan) {
  for (float f : {0.0f, 3.0f}) {
    SCOPED_TRACE(f);
    testing::fresh_process_state();
    kernel().profile = profile_heights(2.015f, f, 0.0f);
    // Seeded inside the loop, so both values of f meet the same tables. Positions run from -5 to
    // 205 and thus lie across both ends of the walk from 0 to 200.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(-5, 205), height(0, 10), length(0.05f, 6);
    std::vector<SectionSegment> sections;
    for (int i = 0; i < 600; ++i) {
      const float va = along(random);
      // Both orientations; codes 0 and 4.
      SectionSegment s{va, height(random), va + length(random), height(random),
                       static_cast<std::int16_t>(4 * (i % 2))};
      // Codes alternate with i and every third segment is reversed, so within six segments both
      // codes occur in both orientations. These go to the kernel unturned, while plain_height
      // turns its own copies.
      if (i % 3 == 0) {
        std::swap(s.va, s.vb);
        std::swap(s.za, s.zb);
      }
      sections.push_back(s);
    }
    std::vector<Candidate> candidates;
    for (int i = 0; i < 400; ++i) {
      const float h = 0.5f + length(random) / 3;
      candidates.push_back({along(random), height(random), h, h * h * 0.3f,
                            static_cast<std::int16_t>(i % 2 ? 0 : 10)});
    }
    sections_of(sections);
    for (const Candidate& c : candidates) kernel().candidates.add(c);
    const std::vector<ProfileSample> p = walk(0, 200, f);
    ASSERT_GT(p.size(), 400u);
    for (const ProfileSample& s : p) {
      float plain = plain_height(s.v, sections, candidates, f);
      // Where no entry covers v, the plain scan stays below -90000 but the walk stores 99999, so
      // the two marks are brought together before the exact comparison.
      if (plain < -90000) plain = 99999;
      ASSERT_EQ(s.z, plain) << s.v;
    }
  }
}

TEST(ThinProfile, FirstAndLastPointsAlwaysKept) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> z(0, 1);
  std::vector<ProfileSample> base;
  for (int i = 0; i < 300; ++i) base.push_back({0.1f * i, z(random), 0, 0, false});
  // The heights lie between 0 and 1, so a tolerance of 1000 exceeds any deviation and puts the end
  // points to the hardest test.
  for (float tolerance : {0.0f, 0.001f, 0.5f, 1000.0f}) {
    for (float length : {1.0f, 2.0f, 50.0f}) {
      // thin_profile shortens the vector in place, so each combination needs its own copy.
      std::vector<ProfileSample> p = base;
      thin_profile(p, tolerance, length);
      ASSERT_GE(p.size(), 2u);
      EXPECT_EQ(p.front().v, base.front().v);
      EXPECT_EQ(p.front().z, base.front().z);
      EXPECT_EQ(p.back().v, base.back().v);
    }
  }
  std::vector<ProfileSample> one{base[0]};
  thin_profile(one, 0.001f, 1.0f);
  EXPECT_EQ(one.size(), 1u);
}

TEST(ThinProfile, StraightRunsGoTurnsStay) {
  std::vector<ProfileSample> p;
  // Gives 81 points from v = 0 to 20, level up to i = 40 and then rising 0.5 per 0.25.
  for (int i = 0; i <= 80; ++i)
    p.push_back({0.25f * i, i <= 40 ? 0.0f : 0.5f * (i - 40), 0, 0, false});
  thin_profile(p, 0.001f, 2.0f);
  ASSERT_EQ(p.size(), 3u);  // the ends and the turn at v = 10
  EXPECT_FLOAT_EQ(p[1].v, 10);
  // A level run goes whole; a run whose small deviations add up is cut
  // once more than 100 points lie beyond the points folded into the sums.
  std::vector<ProfileSample> level, rough;
  for (int i = 0; i < 250; ++i) {
    level.push_back({0.1f * i, 1, 0, 0, false});
    rough.push_back({0.1f * i, i % 2 ? 1.0008f : 1.0f, 0, 0, false});
  }
  thin_profile(level, 0.001f, 50.0f);
  EXPECT_EQ(level.size(), 2u);
  // Each deviation of 0.0008 is below the tolerance, so no single point ends the run; only their
  // sum can. At least one inner point therefore remains, but far fewer than the 250 given.
  thin_profile(rough, 0.001f, 50.0f);
  EXPECT_GE(rough.size(), 3u);
  EXPECT_LE(rough.size(), 10u);
}

// The run has to end its process with code 1, so it is carried out in a child process. Its console
// goes to a file because that outlives the child and can be read here afterwards. The empty
// pattern accepts any error output.
std::string stop_console(const testing::KernelZone& zone, const std::function<void()>& run) {
  const std::string console = zone.tmp("console.txt");
  EXPECT_EXIT(
      {
        testing::console_to_file(console);
        run();
      },
      ::testing::ExitedWithCode(1), "");
  return testkit::read_file(console);
}

TEST(ProfileWalk, FullTablesStopWithTheirMessages) {
  const struct {
    const char* what;
    WalkLimits limits;
    std::vector<std::string> expected;
  } cases[] = {
      {"section window",
       {2, 300000, 300000, 20000, 19900},
       {" chr\n", " nu         3                  to many points call your support\n",
        "try to reduce the radius\n", " Error number  100 : lpoint\n"}},
      {"candidate window",
       {60000, 2, 300000, 20000, 19900},
       {" chr\n", " nk         3                  to many points call your support\n",
        " Error number  100 : cer\n"}},
      {"candidate block",
       {60000, 300000, 2, 20000, 19900},
       {" chr\n", " ncerm         3                  to many points call your support\n",
        " Error number  100 : ncerm\n"}},
      {"profile",
       {60000, 300000, 300000, 10, 8},
       {" ngtto many points call your support\n", "ngt to many points call your support\n",
        "try to reduce the window\n", " Error number  100 : sortie\n"}},
  };
  // Each case lowers the limits of one table and keeps the others far above what the data needs,
  // so the expected stop comes first. With a limit of 2 the third entry is one too many, hence the
  // 3 in the messages.
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    testing::KernelZone zone;
    kernel().walk_limits = t.limits;
    kernel().profile = profile_heights(5.015f, 0, 0);
    // Three sections and candidates over v = 0 .. 1, and a saw of sections
    // beyond that no thinning can shorten.
    std::vector<SectionSegment> sections{{0, 1, 1, 1, 0}, {0, 2, 1, 2, 0}, {0, 3, 1, 3, 0}};
    // Forty teeth, each half a unit wide and 2 high, fill v = 5 to 25. Every tip and foot is a
    // sharp turn that thinning has to keep, about 80 in all against a profile limit of 10.
    for (int i = 0; i < 40; ++i) sections.push_back({5 + 0.5f * i, 0, 5.25f + 0.5f * i, 2, 0});
    for (int i = 0; i < 40; ++i) sections.push_back({5.25f + 0.5f * i, 2, 5.5f + 0.5f * i, 0, 0});
    sections_of(sections);
    for (int i = 0; i < 3; ++i) kernel().candidates.add({0.5f, 1, 1, 0, 0});
    const std::string text = stop_console(zone, [] {
      float result = 0;
      profile_walk(0, 0, 25, 0.01f, -99999.0f, 1.0f, 0, 0, 25, result);
    });
    // Each expected piece is searched for on its own, so the order of the messages is not checked.
    for (const std::string& line : t.expected)
      EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

}  // namespace
}  // namespace zmt::drill
