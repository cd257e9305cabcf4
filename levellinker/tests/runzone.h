// A whole levellinker zone laid by the fixture writer, and a run of the
// program in it with the environment it expands.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "levellinker/tests/movecheck.h"
#include "tests/support/testkit.h"

namespace zmt::ll::test {

namespace kit = testkit;

// A zone for levellinker, laid from a JSON description by llzone.py, from
// one of the designs of llreplay.py for a tool, or from one of llsolid.py's.
class Zone {
 public:
  explicit Zone(const std::string& json) {
    kit::write_file(dir_ / "zone.json", json);
    kit::fixture("llzone.py", {"zone", dir_.path(), dir_ / "zone.json"});
  }
  Zone(const std::string& design, const std::string& tool) {
    kit::fixture("llreplay.py", {"zone", design, tool, dir_.path()});
  }
  // A zone of one of the designs of llsolid.py (vertical-walled parts).
  struct Solid {
    std::string design;
  };
  explicit Zone(const Solid& solid) {
    kit::fixture("llsolid.py", {"zone", solid.design, dir_.path()});
  }
  // The findings of llreplay.py's replay of the toolpath on a design zone.
  std::map<std::string, std::string> replay() const { return findings("llreplay.py"); }
  // The findings of llsolid.py's replay on a zone of its designs.
  std::map<std::string, std::string> solid_replay() const { return findings("llsolid.py"); }
  // A run ended by a signal after kill_after_ms when that is not 0.
  kit::RunResult run(int kill_after_ms = 0) const {
    kit::RunOptions options;
    options.kill_after_ms = kill_after_ms;
    options.env = {{"ZMTZONE", zone()},
                   {"ZMTTMPDIR", tmp()},
                   {"ZMTUNITS", "mm"},
                   {"ZMTLANG", "ang"},
                   {"ZMTHOME", dir_ / "home"}};
    options.cwd = dir_ / "work";
    return kit::run(kit::program("levellinker"), options);
  }
  std::string zone() const { return dir_ / "zone"; }
  std::string tmp() const { return dir_ / "zone/tmp"; }
  std::string work() const { return dir_ / "work"; }
  std::string toolpath() const { return kit::read_file(dir_ / "zone/outil12.res"); }
  std::vector<Move> moves() const { return parse_moves(toolpath(), true); }

 private:
  // The key=value findings that a replay fixture's check writes.
  std::map<std::string, std::string> findings(const std::string& script) const {
    kit::fixture(script, {"check", dir_.path(), dir_ / "replay.txt"});
    std::map<std::string, std::string> found;
    std::istringstream lines(kit::read_file(dir_ / "replay.txt"));
    std::string line;
    while (std::getline(lines, line)) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      found[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return found;
  }

  kit::ScratchDir dir_;
};

}  // namespace zmt::ll::test
