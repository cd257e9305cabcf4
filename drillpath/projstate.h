// The state of the projection kernel, one per process: the tool and its
// tables, the work window, and the tables of the part geometry that the
// set-up loads (entities: surface patches then curve pieces; bundles of
// section polylines) and of one query (candidates, sections). The entity,
// bundle and candidate tables keep their first entries in memory and the
// rest in direct-access scratch files in $TMP, one record per entry,
// numbered like the entries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drillpath/cpoint.h"
#include "drillpath/projpatch.h"
#include "drillpath/projplan.h"
#include "drillpath/projtool.h"
#include "partdata/toolpar.h"
#include "platform/recio.h"

namespace zmt::drill {

// A surface patch or a curve piece: its XY box, the corner radius of a
// curve piece (0 for patches), its points as a chain of the point pool
// (line_count lines of line_length points; a curve piece has line count 0
// and line_length nodes) and its mode (the code of its sections or
// candidates).
struct KernelEntity {
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  float radius = 0.0f;
  std::int32_t line_length = 0;
  std::int32_t line_count = 0;
  CPointRef head = cpoint_none;
  std::int32_t mode = 0;
};

// A bundle of section polylines: its XY box and its chain (per polyline a
// node holding the point count k, then k point nodes; a node holding 0 ends
// the bundle).
struct KernelBundle {
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  CPointRef head = cpoint_none;
};

// A curve point near the plane of a query: its position v along the
// segment, its height z, its reach h, the square d2 of its distance across
// the segment, and the mode of its curve piece.
struct Candidate {
  float v = 0.0f, z = 0.0f, h = 0.0f, d2 = 0.0f;
  std::int16_t code = 0;
};

// One sample of the profile: its position along the segment, its height, the
// height before the checks of the range (its reference) and the code of the
// section or candidate that gave it.
struct ProfileSample {
  float v = 0.0f;
  float z = 0.0f;
  float reference = 0.0f;
  std::int16_t code = 0;
  bool code40 = false;
};

// Scratch records of the three tables.
void write_scratch(int unit, int record, const KernelEntity& entry);
void write_scratch(int unit, int record, const KernelBundle& entry);
void write_scratch(int unit, int record, const Candidate& entry);
void read_scratch(int unit, int record, KernelEntity& entry);
void read_scratch(int unit, int record, KernelBundle& entry);
void read_scratch(int unit, int record, Candidate& entry);

// A table numbered from 1 whose entries up to `memory` live in memory and
// the later ones in the direct-access file open on `unit`.
template <typename Entry>
class SpillTable {
 public:
  SpillTable(int memory, int unit) : memory_(memory), unit_(unit) {}
  int size() const { return count_; }
  void clear() {
    entries_.clear();
    count_ = 0;
  }
  // Appends an entry; returns its number.
  int add(const Entry& entry) {
    put(count_ + 1, entry);
    return count_;
  }
  // Entry i (1 .. size() + 1; size() + 1 appends).
  void put(int i, const Entry& entry) {
    if (i > count_) count_ = i;
    if (i <= memory_) {
      if (static_cast<int>(entries_.size()) < i) entries_.resize(static_cast<std::size_t>(i));
      entries_[static_cast<std::size_t>(i - 1)] = entry;
    } else {
      write_scratch(unit_, i, entry);
    }
  }
  Entry get(int i) const {
    if (i <= memory_) return entries_[static_cast<std::size_t>(i - 1)];
    Entry entry;
    read_scratch(unit_, i, entry);
    return entry;
  }
  // Entries kept in memory from now on (tests of the scratch files).
  void set_memory(int memory) { memory_ = memory; }

 private:
  std::vector<Entry> entries_;
  int memory_;
  int unit_;
  int count_ = 0;
};

// Units, record lengths and memory parts of the scratch files.
inline constexpr int bundle_unit = 43;
inline constexpr int entity_unit = 18;
inline constexpr int candidate_unit = 28;
inline constexpr int bundle_record_length = 20;
inline constexpr int entity_record_length = 48;
inline constexpr int candidate_record_length = 20;
inline constexpr int entities_in_memory = 79999;
inline constexpr int bundles_in_memory = 100000;
inline constexpr int candidates_in_memory = 299999;

// Room of the tables of the profile walk (lowered by tests of its stops).
struct WalkLimits {
  int section_window = 60000;
  int candidate_window = 300000;
  int candidate_block = 300000;
  int profile = 20000;
  int profile_thinning = 19900;  // the walk thins a profile longer than this
};

struct ProjectionKernel {
  int mode = 0;
  bool usibrut = false;  // $TMP/usibrut.tmp exists: curves of class 3 only
  bool debug = false;    // dbug.tmp exists in the current directory
  float config_value = 0.0f;
  int depth_flag = 0;  // parameter 17 not below -9000: no contact means the depth limit
  data::ToolParameters parameters;
  int tool_number = 0;
  float c = 0.0f;  // corner radius plus allowance, never below 0
  float f = 0.0f;  // flat radius
  float effective_radius = 0.0f;
  float depth_reference = 0.0f;
  float unit = 1.0f;
  float pi = 0.0f;
  std::array<float, 4> window{};  // xmin, xmax, ymin, ymax of the work window
  float zmin_offset = 0.0f, zmax_offset = 0.0f;
  ToolSizes sizes;  // at the zmin offset
  float contact_tolerance = 0.0f;
  float chord_tolerance = 0.0f;
  float angle_step = 0.0f, half_angle_step = 0.0f;
  std::vector<Direction> directions;
  ProfileHeights profile;

  SpillTable<KernelEntity> entities{entities_in_memory, entity_unit};
  int first_curve_piece = 1;  // entities before it are surface patches
  int curve_pieces = 0;
  SpillTable<KernelBundle> bundles{bundles_in_memory, bundle_unit};
  PartPlan plan;  // the surfaces and section polylines in plan, before any offset

  // Tables of one query.
  SpillTable<Candidate> candidates{candidates_in_memory, candidate_unit};
  SectionTable sections;
  PatchPoints patch;
  // The profile of the last query and the u of its segment.
  std::vector<ProfileSample> profile_table;
  float profile_u = 0.0f;
  WalkLimits walk_limits;
};

// The chord tolerance of a tool of effective radius R: 0.005, or 0.002 below R = 3.
float chord_tolerance_of(float effective_radius);

// A free-format line of the kernel's debug output on the console.
void debug_line(std::initializer_list<platform::rio::Out> items);

ProjectionKernel& kernel();
// A fresh kernel state (tests).
void reset_kernel();

}  // namespace zmt::drill
