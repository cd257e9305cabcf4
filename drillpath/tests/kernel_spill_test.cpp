// The kernel's tables of section bundles and of curve candidates keep their
// first entries in memory and the rest in the scratch files $TMP/ftp3.tmp
// and $TMP/cer.tmp. With their memory parts cut down to a few entries, so
// that a set-up and its queries fill them, the queries give the profiles of
// the kernel whose entries all stay in memory, and the scratch files hold
// the records of the entries beyond.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "drillpath/projinit.h"
#include "drillpath/projsearch.h"
#include "drillpath/projstate.h"
#include "drillpath/tests/kernel_zone.h"
#include "drillpath/tests/part_shapes.h"

namespace zmt::drill {
namespace {

using testing::KernelZone;
using testing::SurfacePoint;

// Four square rings of section points about the origin, one entity each
// (so one bundle each), at heights 1 to 4 with half widths 2 to 8, and a
// straight curve of 201 points across them at height 6.
std::string part_json() {
  std::string entities;
  for (int k = 1; k <= 4; ++k) {
    const double h = 2.0 * k, z = k;
    const std::vector<SurfacePoint> ring = {{-h, -h, z, 0, 0, 1},
                                            {h, -h, z, 0, 0, 1},
                                            {h, h, z, 0, 0, 1},
                                            {-h, h, z, 0, 0, 1},
                                            {-h, -h, z, 0, 0, 1}};
    entities += R"({"type": 1, "usis": [)" + testing::section_json({ring}) + R"(], "box": )" +
                testing::box_json(-h, h, -h, h, z, z) + "},";
  }
  std::vector<std::array<double, 3>> line;
  for (int i = 0; i <= 200; ++i) line.push_back({-10 + i * 0.1, 1, 6});
  entities +=
      R"({"type": 1, "usib": )" + testing::points_json(line) + R"(, "box": [-10, 10, 1, 1, 6, 6]})";
  return R"({"entities": [)" + entities + "]}";
}

struct Answers {
  std::vector<std::vector<PlanePoint>> profiles;
  int bundles = 0;
  int most_candidates = 0;
  std::size_t bundle_file = 0, candidate_file = 0;  // bytes
};

// Point queries and one long segment, on a kernel whose bundle and
// candidate tables keep at most the given numbers of entries in memory.
Answers query(int bundles_in_memory_part, int candidates_in_memory_part) {
  KernelZone zone;
  zone.parameters({{1, 1}, {2, 5}, {3, 2}, {4, 5}, {17, -99999}});  // a bull nose, c 2, f 3
  zone.database(part_json());
  kernel().bundles.set_memory(bundles_in_memory_part);
  kernel().candidates.set_memory(candidates_in_memory_part);
  ::testing::internal::CaptureStdout();
  proj_init(1);
  Answers answers;
  answers.bundles = kernel().bundles.size();
  const std::vector<std::array<float, 4>> segments = {
      {0, 0, 0, 0}, {1, 1, 1, 1}, {-3, 2, -3, 2}, {5, -5, 5, -5}, {-9, -9, 9, 9}};
  for (const auto& s : segments) {
    std::vector<PlanePoint> output;
    int flag = 0;
    proj_segment(s[0], s[1], s[2], s[3], 1, output, flag);
    answers.profiles.push_back(output);
    answers.most_candidates = std::max(answers.most_candidates, kernel().candidates.size());
  }
  ::testing::internal::GetCapturedStdout();
  for (const int unit : {bundle_unit, candidate_unit}) platform::rio::close(unit);
  answers.bundle_file = testkit::read_file(zone.tmp("ftp3.tmp")).size();
  answers.candidate_file = testkit::read_file(zone.tmp("cer.tmp")).size();
  return answers;
}

TEST(KernelSpill, BundlesAndCandidatesBeyondMemoryGiveTheSameProfiles) {
  const Answers memory = query(bundles_in_memory, candidates_in_memory);
  const Answers spilled = query(1, 5);
  ASSERT_EQ(memory.bundles, 4);
  ASSERT_EQ(spilled.bundles, 4);
  ASSERT_GT(memory.most_candidates, 20);  // the curve reaches the queries
  EXPECT_EQ(spilled.most_candidates, memory.most_candidates);
  // Nothing spilled with the whole memory parts; records of 20 bytes
  // numbered like the entries beyond them.
  EXPECT_EQ(memory.bundle_file, 0u);
  EXPECT_EQ(memory.candidate_file, 0u);
  EXPECT_EQ(spilled.bundle_file, 4u * bundle_record_length);
  EXPECT_GE(spilled.candidate_file,
            static_cast<std::size_t>(memory.most_candidates) * candidate_record_length);
  ASSERT_EQ(spilled.profiles.size(), memory.profiles.size());
  for (std::size_t q = 0; q < memory.profiles.size(); ++q) {
    SCOPED_TRACE(q);
    const std::vector<PlanePoint>& a = memory.profiles[q];
    const std::vector<PlanePoint>& b = spilled.profiles[q];
    ASSERT_FALSE(a.empty());
    // The part lies under every query.
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const PlanePoint& p) { return p.z < 99999; }));
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(b[i].x, a[i].x) << i;
      EXPECT_EQ(b[i].y, a[i].y) << i;
      EXPECT_EQ(b[i].z, a[i].z) << i;
    }
  }
}

}  // namespace
}  // namespace zmt::drill
