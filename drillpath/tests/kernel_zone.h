// Test support of the projection kernel: a fresh zone, its $TMP and a
// configuration directory, the process environment of a run in them (so that
// no environment configuration is read), and the independent writers of their
// files: tool parameters (zonefix.py), the part database, the path base,
// config.zmt and the tool view (partdb.py).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "drillpath/cpoint.h"
#include "drillpath/inibase.h"
#include "drillpath/projstate.h"
#include "partdata/partbase.h"
#include "partdata/unitview.h"
#include "platform/recio.h"
#include "system/environ.h"
#include "system/recfile.h"
#include "system/reperes.h"
#include "tests/support/testkit.h"

namespace zmt::drill::testing {

// The process state that a kernel set-up leaves behind, back to its start,
// so that one test can set up the kernel on several zones.
inline void fresh_process_state() {
  reset_kernel();
  reset_cpoint_pool();
  reset_progress();
  reset_windowed_base();
  data::reset_part_database();
  data::reset_units();
  sys::reset_axis_systems();
  sys::reset_record_files();
  sys::reset_environment();
  platform::rio::reset();
}

class KernelZone {
 public:
  KernelZone() {
    fresh_process_state();
    for (const char* name : {"ZMTNULL", "ZMTTMP", "ZMTCONF", "ENVPATH", "ZMTHOME"})
      ::unsetenv(name);
    for (const std::string& dir : {zone(""), tmp(""), cfg("")}) testkit::make_dirs(dir);
    ::setenv("ZMTZONE", zone("").c_str(), 1);
    ::setenv("ZMTTMPDIR", tmp("").c_str(), 1);
    ::setenv("ZMTUNITS", "mm", 1);
    ::setenv("CFGPATH", cfg("").c_str(), 1);
  }
  // A file of the zone, of $TMP, of the configuration directory; "" the directory.
  std::string zone(const std::string& name) const { return in("z", name); }
  std::string tmp(const std::string& name) const { return in("t", name); }
  std::string cfg(const std::string& name) const { return in("c", name); }

  // $TMP/outil.par with the given parameters (every other one 0).
  void parameters(const std::map<int, double>& values) const {
    std::vector<std::string> args{"par", tmp("outil.par")};
    for (const auto& [i, v] : values) args.push_back(std::to_string(i) + "=" + number(v));
    testkit::fixture("zonefix.py", args);
  }
  // The part database and the path base described by the JSON texts.
  void database(const std::string& json) const { partdb("db", json); }
  void path_base(const std::string& json) const { partdb("base", json); }
  // config.zmt in the configuration directory, one value a line.
  void config(const std::vector<std::string>& values) const {
    std::vector<std::string> args{"config", cfg("config.zmt")};
    args.insert(args.end(), values.begin(), values.end());
    testkit::fixture("partdb.py", args);
  }
  // outil<tool>.mul: the window (xmin, xmax, ymin, ymax) and the shift that
  // carries CAD points into CALCUL.
  void tool_view(int tool, const std::vector<double>& window,
                 const std::vector<double>& shift = {0, 0, 0}) const {
    testkit::fixture("drzone.py", {"mul", zone("outil" + std::to_string(tool) + ".mul"), "--window",
                                   numbers(window), "--shift", numbers(shift)});
  }

 private:
  std::string in(const std::string& dir, const std::string& name) const {
    return name.empty() ? dir_ / dir : dir_ / (dir + "/" + name);
  }
  static std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
  }
  static std::string numbers(const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : ",") + number(v);
    return text;
  }
  void partdb(const std::string& what, const std::string& json) const {
    const std::string description = dir_ / (what + ".json");
    testkit::write_file(description, json);
    testkit::fixture("partdb.py", {what, zone(""), description});
  }

  testkit::ScratchDir dir_;
};

// Sends what a death-test child prints on the console to a file, which the
// test reads once the child has ended.
inline void console_to_file(const std::string& path) {
  std::fflush(stdout);
  if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::abort();
}

}  // namespace zmt::drill::testing
