#include "drillpath/projwalk.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "partdata/sorting.h"

namespace zmt::drill {

namespace {

constexpr float section_slack = 0.001f;

// A height above the sample's takes over, with its code.
void raise(ProfileSample& sample, float height, std::int16_t code) {
  if (height <= sample.z) return;
  if (code == code_no_height) {
    sample.code40 = true;
    return;
  }
  sample.z = height;
  sample.code = code;
}

}  // namespace

void section_height(ProfileSample& sample, const SectionTable& sections, std::span<const int> window) {
  const float v = sample.v;
  for (int i : window) {
    const SectionSegment& s = sections[i];
    if (s.va > v + section_slack || s.vb < v - section_slack) continue;
    float height;
    if (v < s.va) {
      if (s.za < s.zb) continue;  // just before it: only its higher end counts
      height = s.za;
    } else if (v > s.vb) {
      if (s.zb < s.za) continue;
      height = s.zb;
    } else if (s.vb - s.va < section_slack) {
      height = std::max(s.za, s.zb);
    } else {
      height = s.za + (v - s.va) * (s.zb - s.za) / (s.vb - s.va);
    }
    raise(sample, height, s.code);
  }
}

void candidate_height(ProfileSample& sample, const SpillTable<Candidate>& candidates,
                      std::span<const int> window, float f, const ProfileHeights& profile) {
  for (int i : window) {
    const Candidate c = candidates.get(i);
    if (c.z + c.h < sample.z) break;
    const float dv = c.v - sample.v;
    float height = no_height;
    if (f <= 0.0f) {
      if (std::fabs(dv) > c.h) continue;
      height = c.code == 0 ? c.z + profile.at(dv * dv + c.d2)
                           : c.z + std::sqrt(c.h * c.h - dv * dv + 0.000004f);
    } else if (c.code == 0) {
      height = c.z + profile.at(dv * dv + c.d2);
    } else {
      const float reach = f + c.h - 0.002f;
      const float r = std::sqrt(dv * dv + c.d2);
      if (std::fabs(dv) > reach || r >= reach) continue;
      height = r <= f ? c.z + c.h - 0.015f : c.z + std::sqrt(c.h * c.h - (r - f) * (r - f)) - 0.015f;
    }
    raise(sample, height, c.code);
  }
}

void combine_height(ProfileSample& sample, const WalkRange& range, float& profile_result) {
  float& z = sample.z;
  if (z < no_height_found && range.depth_flag == 1) z = sample.reference = range.depth_reference;
  if (z >= no_height_found) {
    if (z < range.depth_reference) z = range.depth_reference;
    if (z > profile_result) profile_result = z;
    sample.reference = z;
    if ((sample.code == code_no_depth && range.depth_flag == 0) || sample.v > range.vend ||
        sample.v < range.vstart)
      z = no_contact;
  } else {
    z = sample.reference = no_contact;
  }
  if (sample.code40) z = code40_height;
}

void orient_sections(SectionTable& sections) {
  for (SectionSegment& s : sections.entries()) {
    if (s.va > s.vb) {
      std::swap(s.va, s.vb);
      std::swap(s.za, s.zb);
    }
  }
}

void sort_candidates(std::vector<int>& indices, const SpillTable<Candidate>& candidates) {
  const int n = static_cast<int>(indices.size());
  if (n == 0) return;
  std::vector<float> keys(indices.size());
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const Candidate c = candidates.get(indices[k]);
    keys[k] = c.z + c.h;
  }
  data::sortreal(keys, indices, 1, n);
  std::reverse(indices.begin(), indices.end());
}

void profile_walk(float u, float vstart, float vend, float /*width*/, float depth_reference,
                  float /*thinning_length*/, float f, float vs, float /*ve*/, float& profile_result) {
  ProjectionKernel& k = kernel();
  k.profile_table.clear();
  const WalkRange range{vstart - 0.01f, vend, depth_reference, k.depth_flag};
  orient_sections(k.sections);
  std::vector<int> sections(static_cast<std::size_t>(k.sections.size()));
  std::iota(sections.begin(), sections.end(), 0);
  std::vector<int> candidates(static_cast<std::size_t>(k.candidates.size()));
  std::iota(candidates.begin(), candidates.end(), 1);
  sort_candidates(candidates, k.candidates);
  ProfileSample sample{vs, no_height, no_height, 0, false};
  section_height(sample, k.sections, sections);
  candidate_height(sample, k.candidates, candidates, f, k.profile);
  combine_height(sample, range, profile_result);
  k.profile_table.push_back(sample);
  k.profile_u = u;
}

}  // namespace zmt::drill
