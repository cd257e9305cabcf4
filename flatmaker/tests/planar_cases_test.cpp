// Creations run on the case folders of tests/cases: the file written is
// compared byte for byte with the expected one; the names are emptied.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "flatmaker/planar_output.h"
#include "flatmaker/tests/case_settings.h"
#include "tests/support/testkit.h"

namespace {

namespace fs = std::filesystem;
namespace testkit = zmt::testkit;
using namespace zmt::flat;

// Runs create_planar_output on each folder under the cases directory and compares what it writes
// with the folder's expected file. The settings of case.txt fill the fields, and a setting left
// out takes its fallback, so the smallest case is a surface with its own height and no axis
// system. Afterwards the fields are checked too, because the creation changes the structure it is
// given: names and height are cleared, the two flags are kept.
std::string setting(const std::map<std::string, std::string>& settings, const std::string& key,
                    const std::string& fallback) {
  auto found = settings.find(key);
  return found == settings.end() ? fallback : found->second;
}

TEST(PlanarCases, EveryCaseWritesItsExpectedFile) {
  const fs::path cases = fs::path(testkit::source_dir()) / "flatmaker/tests/cases";
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(cases)) {
    if (!entry.is_directory()) continue;
    ++count;
    const std::string name = entry.path().filename();
    const std::string folder = entry.path();
    const auto settings = zmt::flat::test_support::case_settings(folder + "/case.txt");
    testkit::ScratchDir dir;
    // The creation works on copies in a scratch folder, so the case folders are only read.
    fs::copy(folder + "/curve.ccv", dir / "curve.ccv");
    PlanarFields fields;
    fields.curve_name = dir / "curve.ccv";
    fields.output_name = dir / "out";
    fields.surface = std::stoi(setting(settings, "surface", "1"));
    fields.define_z = std::stoi(setting(settings, "define_z", "0"));
    fields.z_value = std::stof(setting(settings, "z", "0"));
    const std::string axis = setting(settings, "axis", "");
    if (!axis.empty()) {
      fs::copy(folder + "/" + axis, dir / axis);
      fields.axis_name = dir / axis;
    }
    CreationResult result = create_planar_output(fields);
    EXPECT_EQ(result.status, CreationStatus::created) << name << ": " << result.file;
    EXPECT_EQ(result.no_plane, setting(settings, "no_plane", "0") == "1") << name;
    EXPECT_EQ(testkit::read_file(dir / "out"), testkit::read_file(folder + "/expected")) << name;
    EXPECT_TRUE(fields.curve_name.empty() && fields.output_name.empty() &&
                fields.axis_name.empty() && fields.z_value == 0)
        << name;
    EXPECT_EQ(fields.surface, std::stoi(setting(settings, "surface", "1"))) << name;
    EXPECT_EQ(fields.define_z, std::stoi(setting(settings, "define_z", "0"))) << name;
    // The folder must hold the copied curve and the output, plus the axis file when the case has
    // one: two entries or three. A temporary file left by the writing would add one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              axis.empty() ? 2 : 3)
        << name << ": a file left beside the output";
  }
  // Without a lower bound, an empty or incomplete cases folder would pass, since the loop would
  // simply check less.
  EXPECT_GE(count, 11);
}

}  // namespace
