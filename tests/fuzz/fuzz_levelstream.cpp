// The level stream $TMP/ugv.bin: every level the loader reads from the
// input is put into machining order, as levellinker's main does first.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "levellinker/chargfi.h"
#include "levellinker/niveau.h"
#include "levellinker/ranger.h"
#include "levellinker/ugvstream.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

constexpr int max_levels = 64;

void load(const std::string& path) {
  std::FILE* stream = ll::nurbsbin_open(path, "r+b");
  if (stream == nullptr) return;
  ll::Niveau level;
  ll::LoadEnd end;
  // The loader closes the stream when the input ends, not after a level.
  bool open = true;
  for (int k = 0; k < max_levels && open; ++k) {
    open = ll::load_level(stream, level, end) == 1;
    int n = 0;
    std::vector<int> tilot;
    if (open && ll::order_contours(level, n, tilot, 5.0f) == 0) ll::reorder_level(level, n, tilot);
    level.clear();
  }
  if (open) std::fclose(stream);
}

void reset() {
  ll::reset_stream_state();
  fuzz::reset_system();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::tmp_dir() + "/ugv.bin";
  fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::guarded([&] { load(path); }, reset);
  return 0;
}
