// Test support of the part-side units: a fresh zone with the library's
// variables set, the part database and path base written by the independent
// Python writer, zone.inf by its own writer, and raw reads of direct record
// files that do not go through the library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/testkit.h"

namespace zmt::data::testing_kit {

class ZoneKit {
 public:
  ZoneKit() {
    testkit::make_dirs(zone());
    testkit::make_dirs(tmp());
    ::setenv("ZMTZONE", zone().c_str(), 1);
    ::setenv("ZMTTMPDIR", tmp().c_str(), 1);
    ::setenv("ZMTUNITS", "mm", 1);
  }
  std::string zone() const { return dir_ / "zone"; }
  std::string tmp() const { return dir_ / "tmp"; }
  std::string file(const std::string& name) const { return zone() + "/" + name; }

  // Writes the part database described by the JSON text.
  void database(const std::string& json) const { write_with("db", json); }
  // Writes base.dim and base.res described by the JSON text.
  void path_base(const std::string& json) const { write_with("base", json); }
  // zone.inf with the given entries (zoneinf.py KEY=VALUE forms).
  void zone_entries(const std::vector<std::string>& entries) const {
    std::vector<std::string> args{"write", file("zone.inf")};
    args.insert(args.end(), entries.begin(), entries.end());
    testkit::fixture("zoneinf.py", args);
  }
  // The records of zone.inf as the independent reader shows them.
  std::string zone_dump() const { return python({"zoneinf.py", "dump", file("zone.inf")}); }

 private:
  void write_with(const std::string& what, const std::string& json) const {
    std::string description = dir_ / (what + ".json");
    testkit::write_file(description, json);
    testkit::fixture("partdb.py", {what, zone(), description});
  }
  std::string python(const std::vector<std::string>& args) const {
    testkit::RunOptions options;
    options.args = args;
    options.args[0] = testkit::source_dir() + "/tests/fixtures/" + args[0];
    testkit::RunResult result = testkit::run(ZMT_PYTHON, options);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  testkit::ScratchDir dir_;
};

// Reals of record n of a direct record file, read from its bytes: the
// header length at offset 12, the 128-byte header record, then records.
inline std::vector<float> direct_record(const std::string& path, int record, int reals) {
  std::string bytes = testkit::read_file(path);
  std::vector<float> values(static_cast<std::size_t>(reals), -1.0f);
  if (bytes.size() < 16) return values;
  std::int32_t header_length = 0;
  std::memcpy(&header_length, bytes.data() + 12, 4);
  std::size_t at = static_cast<std::size_t>(header_length) + 128 +
                   static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(reals) * 4;
  if (at + static_cast<std::size_t>(reals) * 4 > bytes.size()) return values;
  std::memcpy(values.data(), bytes.data() + at, static_cast<std::size_t>(reals) * 4);
  return values;
}

// The record count at offset 16 of a record file's header.
inline int record_count(const std::string& path) {
  std::string bytes = testkit::read_file(path);
  std::int32_t count = -1;
  if (bytes.size() >= 20) std::memcpy(&count, bytes.data() + 16, 4);
  return count;
}

}  // namespace zmt::data::testing_kit
