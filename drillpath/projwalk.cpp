/*
 * Samples the height of the tool's reference point along one query segment and thins the samples
 * to a profile. At each position v the highest section or candidate height is taken, then the
 * depth limit and the range are applied. Steps are halved where the profile bends and lengthened
 * again where it is straight. Two nested lists, a block of 40 and a window of 3 along v, limit the
 * entries looked at. They are built for increasing v and overwrite entries left behind, so another
 * walk needs freshly filled tables. The result stays in the kernel's profile table.
 */
#include "drillpath/projwalk.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

#include "partdata/sorting.h"
#include "platform/fixed_text.h"
#include "platform/recio.h"
#include "system/runmark.h"
#include "system/separator.h"

namespace zmt::drill {

namespace {

constexpr float section_slack = 0.001f;

// A height above the sample's takes over, with its code.
void raise(ProfileSample& sample, float height, std::int16_t code) {
  if (height <= sample.z) return;
  // This code only sets a mark and leaves z alone, so lower heights of other codes can still raise
  // the sample; combine_height applies the mark at the end.
  if (code == code_no_height) {
    sample.code40 = true;
    return;
  }
  sample.z = height;
  sample.code = code;
}

}  // namespace

// Needs va <= vb in each section, which orient_sections provides. The slack of 0.001 closes gaps
// between neighbouring sections, but beyond an end only the higher end counts, so a slope is not
// extended past its low end.
void section_height(ProfileSample& sample, const SectionTable& sections,
                    std::span<const int> window) {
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
      // Too short to interpolate: the division by vb - va could be by zero, so the higher end
      // stands for the whole section.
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
    // The window is sorted by decreasing z + h, the highest a candidate's arc can reach, so no
    // later candidate can raise the sample either.
    if (c.z + c.h < sample.z) break;
    const float dv = c.v - sample.v;
    float height = no_height;
    if (f <= 0.0f) {
      if (std::fabs(dv) > c.h) continue;
      // The small term keeps the root above 0 at |dv| = h, where it gives 0.002. The distance
      // across, d2, enters only through the profile table here.
      height = c.code == 0 ? c.z + profile.at(dv * dv + c.d2)
                           : c.z + std::sqrt(c.h * c.h - dv * dv + 0.000004f);
    } else if (c.code == 0) {
      height = c.z + profile.at(dv * dv + c.d2);
    } else {
      // The reach ends 0.002 early, which keeps r - f below h and the root real. With f = 2, h = 3
      // and z = 0, r = 2 gives 2.985 on the flat, r = 4 gives sqrt(9 - 4) - 0.015 = 2.221, and r =
      // 5 is skipped.
      const float reach = f + c.h - 0.002f;
      const float r = std::sqrt(dv * dv + c.d2);
      if (std::fabs(dv) > reach || r >= reach) continue;
      height =
          r <= f ? c.z + c.h - 0.015f : c.z + std::sqrt(c.h * c.h - (r - f) * (r - f)) - 0.015f;
    }
    raise(sample, height, c.code);
  }
}

void combine_height(ProfileSample& sample, const WalkRange& range, float& profile_result) {
  float& z = sample.z;
  // A height below the negative threshold means that nothing was found; with the depth flag set,
  // the depth limit then counts as a contact and goes through the branch below.
  if (z < -sys::separator_threshold && range.depth_flag == 1)
    z = sample.reference = range.depth_reference;
  if (z >= -sys::separator_threshold) {
    if (z < range.depth_reference) z = range.depth_reference;
    // The maximum and the reference are taken before the range check, so a sample outside the
    // range still raises profile_result and keeps its height in reference while z becomes
    // no_contact.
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
  // The sort carries the indices along with their keys; the reversal then puts the highest z + h
  // first, the order that candidate_height needs to stop early.
  data::sortreal(keys, indices, 1, n);
  std::reverse(indices.begin(), indices.end());
}

float point_distance(const ProfileSample& a, const ProfileSample& b) {
  return std::sqrt((b.v - a.v) * (b.v - a.v) + (b.z - a.z) * (b.z - a.z));
}

// Squared distance of m from the line a-b: a = (0, 0), b = (3, 4), m = (1, 0) give 16 / 25 = 0.64.
// A nearly level chord uses the height difference alone, which also avoids a division by zero when
// a and b coincide.
float chord_distance2(const ProfileSample& a, const ProfileSample& b, const ProfileSample& m) {
  if (std::fabs(b.z - a.z) < 0.001f) return (m.z - a.z) * (m.z - a.z);
  const float dv = b.v - a.v, dz = b.z - a.z;
  const float cross = dv * (m.z - a.z) - dz * (m.v - a.v);
  return cross * cross / (dv * dv + dz * dz);
}

float bend_cosine(const ProfileSample& p, const ProfileSample& q, const ProfileSample& r) {
  const float a = point_distance(p, q), b = point_distance(q, r);
  // Points almost on top of each other have no usable direction and count as straight.
  if (a * b < 0.0001f) return 1.0f;
  return ((q.v - p.v) * (r.v - q.v) + (q.z - p.z) * (r.z - q.z)) / (a * b);
}

namespace {

namespace rio = platform::rio;

constexpr float max_step = 0.5f;
constexpr float bend_limit = 2.5e-05f;
constexpr float block_length = 40.0f;
constexpr float window_length = 3.0f;
constexpr float block_margin = 2.0f;
constexpr float window_back = 1.1f;
constexpr float window_ahead = 0.1f;
constexpr float limit_slack = 0.02f;
constexpr float least_interval = 0.01f;
constexpr float walk_thinning_tolerance = 0.001f;
constexpr float walk_thinning_length = 2.0f;

// A table of the walk is full: the message, then numbered fatal error 100.
[[noreturn]] void capacity_stop(std::string_view table, std::string_view format, int count,
                                std::string_view error_text) {
  platform::FixedText line(format == "(a6,i10,a50)" ? 66 : 63);
  rio::write_fmt(line, format, {table, std::int32_t{count}, too_many_points_text});
  rio::write_free(rio::console, {std::string_view("chr")});
  sys::errmsg(line.view());
  sys::errmsg("try to reduce the radius ");
  sys::errfatal(100, error_text);
}

// The lists of one walk: what is still in use of the two tables, the block
// (the entries within reach of the next 40 along v) and the window (those
// within reach of the next 3).
struct Walk {
  ProjectionKernel& k;
  float f;
  int sections_in_use;
  int candidates_in_use;
  int section_block = 0;
  std::vector<int> candidate_order{};  // the block's candidates by decreasing z + h
  std::vector<int> section_list{};     // the window
  std::vector<int> candidate_list{};
  // Last v for which the lists hold; the low start value forces both to be built at the first
  // sample.
  float block_limit = -999999.0f;
  float window_limit = -999999.0f;
};

// Drops sections that end more than 2 behind v by overwriting them with the last one in use, then
// swaps those starting by v + 42 to the front. The margin behind is needed because halving a step
// goes back by less than max_step.
void section_block(Walk& w, float v) {
  std::vector<SectionSegment>& s = w.k.sections.entries();
  int n = w.sections_in_use;
  for (int i = 0; i < n;) {
    // The index stays put after a drop, since the entry moved in has not been checked yet.
    if (s[static_cast<std::size_t>(i)].vb < v - block_margin) {
      s[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(n - 1)];
      --n;
    } else {
      ++i;
    }
  }
  w.sections_in_use = n;
  int block = 0;
  for (int i = 0; i < n; ++i) {
    if (s[static_cast<std::size_t>(i)].va <= v + block_length + block_margin)
      std::swap(s[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(block++)]);
  }
  w.section_block = block;
}

void candidate_block(Walk& w, float v) {
  SpillTable<Candidate>& c = w.k.candidates;
  int n = w.candidates_in_use;
  for (int i = 1; i <= n;) {
    const Candidate entry = c.get(i);
    // A candidate acts over f + h on both sides of its position, so the margins grow by that much.
    if (entry.v < v - block_margin - w.f - entry.h) {
      c.put(i, c.get(n));
      --n;
    } else {
      ++i;
    }
  }
  w.candidates_in_use = n;
  int block = 0;
  for (int i = 1; i <= n; ++i) {
    const Candidate entry = c.get(i);
    // The block count grows for each match; the swap is skipped when the entry is already in its
    // place.
    if (entry.v <= v + block_length + block_margin + w.f + entry.h && ++block != i) {
      c.put(i, c.get(block));
      c.put(block, entry);
    }
  }
  if (block > w.k.walk_limits.candidate_block)
    capacity_stop("ncerm", "(a6,i10,a50)", block, "ncerm");
  w.candidate_order.resize(static_cast<std::size_t>(block));
  std::iota(w.candidate_order.begin(), w.candidate_order.end(), 1);
  sort_candidates(w.candidate_order, c);
}

void section_window(Walk& w, float v) {
  std::vector<SectionSegment>& s = w.k.sections.entries();
  for (int i = 0; i < w.section_block;) {
    if (s[static_cast<std::size_t>(i)].vb < v - window_back) {
      // Swapped and not overwritten: the entry leaves the block but stays among those in use until
      // the next block is built.
      std::swap(s[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(w.section_block - 1)]);
      --w.section_block;
    } else {
      ++i;
    }
  }
  w.section_list.clear();
  for (int i = 0; i < w.section_block; ++i)
    if (s[static_cast<std::size_t>(i)].va <= v + window_length + window_ahead)
      w.section_list.push_back(i);
  if (static_cast<int>(w.section_list.size()) > w.k.walk_limits.section_window)
    capacity_stop("nu", "(a3,i10,a50)", static_cast<int>(w.section_list.size()), "lpoint");
}

void candidate_window(Walk& w, float v) {
  const SpillTable<Candidate>& c = w.k.candidates;
  // Erasing keeps the order by decreasing z + h, and the window list inherits it.
  std::erase_if(w.candidate_order, [&](int i) {
    const Candidate entry = c.get(i);
    return entry.v < v - window_back - w.f - entry.h;
  });
  w.candidate_list.clear();
  for (int i : w.candidate_order) {
    const Candidate entry = c.get(i);
    if (entry.v <= v + window_length + window_ahead + w.f + entry.h) w.candidate_list.push_back(i);
  }
  if (static_cast<int>(w.candidate_list.size()) > w.k.walk_limits.candidate_window)
    capacity_stop("nk", "(a3,i10,a50)", static_cast<int>(w.candidate_list.size()), "cer");
}

void windows(Walk& w, float v) {
  section_window(w, v);
  candidate_window(w, v);
  // The window holds for 3.02 ahead while its entries reach 3.1, so a sample at the limit still
  // finds all it needs.
  w.window_limit = v + window_length + limit_slack;
}

ProfileSample sample_at(Walk& w, float v, const WalkRange& range, float& profile_result) {
  if (w.block_limit < v) {
    section_block(w, v);
    candidate_block(w, v);
    w.block_limit = v + block_length + limit_slack;
    // The lists index the reordered tables, so a new block makes the old window useless even if
    // its limit is not reached.
    windows(w, v);
  }
  if (w.window_limit < v) windows(w, v);
  ProfileSample sample{v, no_height, no_height, 0, false};
  // Sections go first: the height they give lets the candidate loop stop sooner.
  section_height(sample, w.k.sections, w.section_list);
  candidate_height(sample, w.k.candidates, w.candidate_list, w.f, w.k.profile);
  combine_height(sample, range, profile_result);
  return sample;
}

// The angle of the slope of p -> q.
float slope_angle(const ProfileSample& p, const ProfileSample& q) {
  const float dv = q.v - p.v, dz = q.z - p.z;
  if (dv == 0.0f) return dz > 0.0f ? 1.5707964f : dz < 0.0f ? -1.5707964f : 0.0f;
  return std::atan(dz / dv);
}

constexpr int run_limit = 100;
constexpr int fold_after = 20;
constexpr float fold_limit_code4 = 0.000001f;
constexpr float fold_limit_other = 0.000016f;
constexpr float turn_limit = 0.15f;

}  // namespace

// Greedy thinning: from the last kept point, the anchor, the chord is stretched to later points
// until a point between is too far from it, the slope turns by more than 0.15 radians or the run
// gets too long; then the point before becomes the new anchor. The first and last points are
// always kept, so the walk can go on from the end of a thinned profile.
void thin_profile(std::vector<ProfileSample>& profile, float tolerance, float length) {
  const int count = static_cast<int>(profile.size());
  if (count <= 1) return;
  const float near_limit = tolerance * tolerance;
  // Once the path exceeds the length, the tolerance drops to 0.001, or to 0 for lengths below 2.1,
  // where any deviation ends the run.
  const float far_limit = length < 2.1f ? 0.0f : 0.000001f;
  std::vector<ProfileSample> kept{profile.front()};
  const auto at = [&](int i) -> const ProfileSample& {
    return profile[static_cast<std::size_t>(i)];
  };
  const auto step = [&](int i) {
    return std::fabs(at(i + 1).v - at(i).v) + std::fabs(at(i + 1).z - at(i).z);
  };
  int anchor = 0;
  int first_unchecked = 1;  // the points before it are folded into the sums
  float path = step(0), folded4 = 0.0f, folded = 0.0f;
  for (int j = anchor + 2; j < count; ++j) {
    path += step(j - 1);
    const float limit = path > length ? far_limit : near_limit;
    bool keep =
        at(j).v > sys::separator_threshold || at(anchor).v > sys::separator_threshold ||
        j - first_unchecked > run_limit ||
        std::fabs(slope_angle(at(j - 1), at(j)) - slope_angle(at(j - 2), at(j - 1))) > turn_limit;
    float deviation4 = 0.0f, deviation = 0.0f;
    for (int m = first_unchecked; m < j && !keep; ++m) {
      const float d = chord_distance2(at(anchor), at(j), at(m));
      keep = d > limit;
      (at(m).code == bundle_code ? deviation4 : deviation) += d;
    }
    if (keep) {
      kept.push_back(at(j - 1));
      anchor = j - 1;
      first_unchecked = anchor + 1;
      path = step(anchor);
      folded4 = folded = 0.0f;
      continue;
    }
    // A long straight run: the points checked so far join the sums and later
    // checks start two points back, while the sums stay small.
    if (j - first_unchecked > fold_after && folded4 + deviation4 < fold_limit_code4 &&
        folded + deviation < fold_limit_other) {
      // With first_unchecked at 1 this first happens at j = 22 and moves it to 20. It saves
      // measuring all points of a long run again and lets the run pass run_limit.
      folded4 += deviation4;
      folded += deviation;
      first_unchecked = j - 2;
    }
  }
  kept.push_back(profile.back());
  profile = std::move(kept);
}

// State 0 takes the first sample, state 1 the right end b of a new step from a, state 2 the
// midpoint m that decides whether a-b is split. profile_result is only ever raised, so the caller
// must give it a start value.
void walk_samples(float u, float vstart, float vend, float depth_reference, float f, float vs,
                  float ve, float& profile_result) {
  ProjectionKernel& k = kernel();
  std::vector<ProfileSample>& profile = k.profile_table;
  profile.clear();
  // The start is moved back by 0.01 so that rounding does not put a first sample at vstart out of
  // range.
  const WalkRange range{vstart - 0.01f, vend, depth_reference, k.depth_flag};
  orient_sections(k.sections);
  if (k.debug)
    debug_line({std::string_view(" ki nkk"), std::int32_t{k.sections.size()},
                std::int32_t{k.candidates.size()}, u});
  Walk w{k, f, k.sections.size(), k.candidates.size()};
  ProfileSample a, b, saved;
  bool has_saved = false;
  int state = 0;
  float step = max_step;
  float v = vs;
  const auto advance = [&]() {
    // After a step forward: past the end the walk stops, or takes the end.
    // So far from 0 that the step is lost in the precision, it stops too.
    v = a.v + step;
    if (!(v > a.v)) return false;
    if (v > vend) {
      if (vend - least_interval <= a.v) return false;
      v = vend;
    }
    return true;
  };
  while (v <= ve + 1.0f) {
    const ProfileSample sample = sample_at(w, v, range, profile_result);
    if (state == 0) {
      profile.push_back(sample);
      a = sample;
      state = 1;
      if (!advance()) break;
    } else if (state == 1) {
      b = sample;
      v = (a.v + b.v) / 2.0f;
      state = 2;
    } else {
      const ProfileSample& m = sample;
      if (static_cast<int>(profile.size()) > k.walk_limits.profile_thinning)
        thin_profile(profile, walk_thinning_tolerance, walk_thinning_length);
      const float d1 = std::fabs(a.z - m.z), d2 = std::fabs(b.z - m.z);
      const float span = std::fabs(m.v - a.v) + std::fabs(b.v - m.v) + d1 + d2;
      const float bend = chord_distance2(a, b, m);
      // Compares with the stored point before a, which is the last one stored. Without enough
      // points or span, 0.991 passes the 0.99 test below.
      const float c0 = profile.size() > 2 && span > 0.1f
                           ? bend_cosine(profile[profile.size() - 2], a, m)
                           : 0.991f;
      const float c1 = bend_cosine(a, m, b);
      float ratio = std::max(d1, d2) < 0.02f ? 1.0f : std::min(d1, d2) / std::max(d1, d2);
      // A span above 1 forces a split: a large jump in height is narrowed down even if it is
      // straight.
      if (span > 1.0f) ratio = 0.0f;
      const bool bends = bend > bend_limit || c1 < 0.99f || ratio < 0.8f || c0 < 0.99f;
      // Halving stops at an interval of 0.01 or less: a full step of 0.5 ends at 0.0078.
      if (bends && std::fabs(a.v - b.v) > least_interval) {
        // Only one right end is saved, and a further split replaces it. From a = 0 and b = 0.5,
        // two splits leave b = 0.125 and saved = 0.25; once both parts are accepted, the next
        // sample is at 0.25 + 0.26 = 0.51 and the one at 0.5 is not stored.
        saved = b;
        has_saved = true;
        b = m;
        v = (a.v + m.v) / 2.0f;
      } else {
        profile.push_back(m);
        profile.push_back(b);
        if (has_saved) {
          a = b;
          b = saved;
          has_saved = false;
          v = (a.v + b.v) / 2.0f;
        } else {
          // The step grows again after a fine stretch: an interval of 0.1 is followed by a step of
          // 0.21, up to 0.5.
          step = std::min(2.0f * std::fabs(a.v - b.v) + least_interval, max_step);
          a = b;
          state = 1;
          if (!advance()) break;
        }
      }
    }
  }
  if (k.debug) debug_line({std::string_view(" sortie : "), std::int32_t(profile.size())});
}

void finish_profile(float u, float width, float thinning_length) {
  ProjectionKernel& k = kernel();
  std::vector<ProfileSample>& profile = k.profile_table;
  if (static_cast<int>(profile.size()) > k.walk_limits.profile) {
    rio::write_free(rio::console, {std::string_view("ngt"), too_many_points_text});
    sys::errmsg("ngt " + std::string(too_many_points_text));
    sys::errmsg("try to reduce the window ");
    sys::errfatal(100, "sortie");
  }
  thin_profile(profile, walk_thinning_tolerance, walk_thinning_length);
  // The second pass follows the search width: below 0.004 it is the tolerance itself, above it
  // half the width plus 0.002, so 0.01 gives 0.007. Both rules meet at 0.004.
  thin_profile(profile, width < 0.004f ? width : 0.5f * width + 0.002f, thinning_length);
  k.profile_u = u;
}

void profile_walk(float u, float vstart, float vend, float width, float depth_reference,
                  float thinning_length, float f, float vs, float ve, float& profile_result) {
  walk_samples(u, vstart, vend, depth_reference, f, vs, ve, profile_result);
  finish_profile(u, width, thinning_length);
}

}  // namespace zmt::drill
