// The profile of the tool's reference point along a query segment: at every
// sample v the highest reference height over the section segments and the
// curve candidates of the search, with the depth reference applied.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "drillpath/projstate.h"

namespace zmt::drill {

// Height of a sample where the tool touches nothing (or that lies outside
// the checked range), and of a sample on a section of code 40.
inline constexpr float no_contact = 99999.0f;
inline constexpr float code40_height = 99998.0f;
inline constexpr std::int16_t code_no_depth = 3;
inline constexpr std::int16_t code_no_height = 40;

// Raises the sample's z with the sections (given by index, each with
// va <= vb) that hold v within 0.001.
void section_height(ProfileSample& sample, const SectionTable& sections,
                    std::span<const int> window);

// Raises the sample's z with the candidates (given by index in order of
// decreasing z + h); the scan stops at the first whose z + h lies below z.
void candidate_height(ProfileSample& sample, const SpillTable<Candidate>& candidates,
                      std::span<const int> window, float f, const ProfileHeights& profile);

// The range and depth checks of a sample whose z the two height scans gave
// (-99999 when none): the depth reference below it, 99999 where nothing is
// touched or v lies outside [vstart, vend], 99998 on a section of code 40;
// the profile result keeps the highest height.
struct WalkRange {
  float vstart = 0.0f;  // already lowered by 0.01
  float vend = 0.0f;
  float depth_reference = 0.0f;
  int depth_flag = 0;
};
void combine_height(ProfileSample& sample, const WalkRange& range, float& profile_result);

// Swaps the ends of every section whose va lies beyond its vb.
void orient_sections(SectionTable& sections);
// The indices sorted by decreasing z + h of their candidates.
void sort_candidates(std::vector<int>& indices, const SpillTable<Candidate>& candidates);

// Distance of two samples and the squared distance of M from the line
// through A and B, in the (v, z) plane (the height difference alone when A
// and B stand level within 0.001).
float point_distance(const ProfileSample& a, const ProfileSample& b);
float chord_distance2(const ProfileSample& a, const ProfileSample& b, const ProfileSample& m);
// The cosine of the turn at Q between P -> Q and Q -> R; 1 for a turn too
// short to tell.
float bend_cosine(const ProfileSample& p, const ProfileSample& q, const ProfileSample& r);

// Keeps the first and the last sample and the samples where the profile
// turns, leaves a separator, runs long, or leaves the chord from the last
// kept sample by more than the tolerance (by 0.001 once the path from it is
// longer than the length, or not at all for a length below 2.1).
void thin_profile(std::vector<ProfileSample>& profile, float tolerance, float length);

// The samples of the walk from vs to ve over the sections and candidates of
// the search, refined where the profile bends, in the kernel's profile table
// (not yet thinned).
void walk_samples(float u, float vstart, float vend, float depth_reference, float f, float vs,
                  float ve, float& profile_result);
// The two thinnings of the profile (the second with the search width and the
// thinning length); a profile too long stops the program.
void finish_profile(float u, float width, float thinning_length);

// The profile from vs to ve, left in the kernel's profile table.
void profile_walk(float u, float vstart, float vend, float width, float depth_reference,
                  float thinning_length, float f, float vs, float ve, float& profile_result);

}  // namespace zmt::drill
