// airtrim's inputs: after a selector byte (bit 0: $ZMTZONE/brutx.bin
// exists; bit 1: $TMP/step.dat exists), the input holds step.dat, the
// toolpath outil3.res, the stock sections brx.res and bry.res, and the
// holder file outil3.hld (cut by fuzzkit's split). The whole run is made on
// them, as the program makes it: the grid step, the toolpath box, the stock
// from the sections, the toolpath read level by level and trimmed. The tool
// (outil.par) and the part (its box) come from the set-up. The holder file,
// which no program reads, is then read by the holder readers and registered
// over a grid of its own, and the holder's heights asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "airtrim/airtrim.h"
#include "airtrim/gethold.h"
#include "airtrim/holder.h"
#include "airtrim/htable.h"
#include "airtrim/toolprofile.h"
#include "partdata/partbase.h"
#include "partdata/unitview.h"
#include "stockgeom/zbuffer.h"
#include "system/memory.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

// The memory limit of the system library during a run: a stock grid of at
// most a million cells (and a profile table of as many entries). A finer
// grid is refused by the run; one the library would make on this machine
// runs by design for a time that grows with the inverse square of the grid
// step (every stock query visits the cells under the tool), and would count
// as a hang.
constexpr std::uint64_t memory_limit = 4ull << 20;

void read_holder(const std::string& path) {
  int kind = 0;
  air::hld_has_profile(path, kind);
  float radius = 0, height = 0;
  air::hld_read_section2(path, radius, height, 1.0f);
  std::vector<float> pairs;
  int count = 0;
  air::hld_read_pairs(path, pairs, count, 2.0f);
  geom::zbuf_create(0.5f, 0.0f, 100.0f, 0.0f, 100.0f, 10.0f, 0.0f);
  const int slot = air::zbuf_add_holder(path, 2.0f, 1.0f);
  for (const auto& [x, y] : {std::pair{50.0f, 50.0f}, {-3.0f, 104.0f}, {-400.0f, 20.0f}}) {
    air::zbuf_stock_under_holder(x, y, slot);
    air::zbuf_holder_interference(x, y, 5.0f, slot);
  }
  air::zbuf_free_holder(slot);
}

void reset() {
  air::reset_holders();
  air::reset_profiles();
  air::htable_destroy();
  geom::zbuf_reset();
  data::reset_part_database();
  data::reset_units();
  fuzz::reset_system();
  sys::set_memory_limit(memory_limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int selector = data[0];
  fuzz::clear_zone();
  fuzz::lay_setup("fuzz_airtrim");
  const auto parts = fuzz::split(data + 1, size - 1, 5);
  if (selector & 2) fuzz::write_file(fuzz::tmp_dir() + "/step.dat", parts[0]);
  fuzz::write_file(fuzz::zone_dir() + "/outil3.res", parts[1]);
  if (selector & 1) fuzz::write_file(fuzz::zone_dir() + "/brutx.bin", "");
  fuzz::write_file(fuzz::tmp_dir() + "/brx.res", parts[2]);
  fuzz::write_file(fuzz::tmp_dir() + "/bry.res", parts[3]);
  const std::string holder = fuzz::zone_dir() + "/outil3.hld";
  fuzz::write_file(holder, parts[4]);
  sys::set_memory_limit(memory_limit);
  fuzz::guarded([] { air::run_airtrim(); }, reset);
  fuzz::guarded([&] { read_holder(holder); }, reset);
  return 0;
}
