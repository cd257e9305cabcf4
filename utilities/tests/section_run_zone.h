// The zone of a section utility's run in a test: a fresh scratch zone with
// its $TMP, the run of the program there with every variable it expands set,
// section files from the independent fixture writer, and the check of a run
// that a bad input ended.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/testkit.h"

namespace zmt::util::test_support {

using Items = std::vector<std::string>;

class SectionRunZone {
 public:
  explicit SectionRunZone(std::string program) : program_(std::move(program)) {
    testkit::make_dirs(tmp_);
  }

  // Writes a section file at the path from the fixture writer's items, with
  // the header record "h1,h2" unless the header is empty; returns its bytes.
  std::string write_sections(const std::string& path, const std::string& header,
                             const Items& items) const {
    Items all{path};
    if (!header.empty()) all.insert(all.end(), {"--header", header});
    all.insert(all.end(), items.begin(), items.end());
    testkit::fixture("sections.py", all);
    return testkit::read_file(path);
  }
  // A run, as nobody when asked; an input that blocked it would end it.
  testkit::RunResult run(bool as_nobody = false) const {
    testkit::RunOptions options;
    options.env = {{"ZMTZONE", zone_.path()}, {"ZMTTMPDIR", tmp_}, {"ZMTUNITS", "mm"}};
    options.as_nobody = as_nobody;
    options.timeout_seconds = 20;
    return testkit::run(testkit::program(program_), options);
  }
  const std::string& root() const { return zone_.path(); }
  std::string zone_file(const std::string& name) const { return zone_ / name; }
  std::string tmp(const std::string& name) const { return tmp_ + "/" + name; }
  bool exists(const std::string& name) const { return testkit::file_exists(tmp(name)); }
  const std::string& tmp_dir() const { return tmp_; }

 private:
  std::string program_;
  testkit::ScratchDir zone_;
  std::string tmp_ = zone_ / "tmp";
};

// The run ended with numbered error 100 and the message ($TMP standing for
// the zone's temporary directory) on the console and in the error journal,
// its run marker stays and its status is 1.
inline void expect_numbered_error(const SectionRunZone& zone, const testkit::RunResult& r,
                                  std::string message) {
  EXPECT_EQ(r.status, 1);
  if (std::size_t at = message.find("$TMP"); at != std::string::npos) {
    message.replace(at, 4, zone.tmp_dir());
  }
  std::string line = " Error number  100 : " + message + "\n";
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_NE(testkit::read_file(zone.tmp("zmterror.prg")).find(line), std::string::npos);
  EXPECT_TRUE(zone.exists("erreur.tmp"));
}

}  // namespace zmt::util::test_support
