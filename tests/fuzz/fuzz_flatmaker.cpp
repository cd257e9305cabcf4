// flatmaker's inputs. After a selector byte, the input is either (bit 0
// clear) a curve file and an axis-system file (cut by fuzzkit's split), from
// which a creation makes a flat surface file (bit 1) or a curve file, at the
// curve's plane or at a given height (bit 2), measured in the axis system
// when one is named (bit 3); or (bit 0 set) a translation file FLATMAKER.ang,
// which translates the program's dialogs and gives the tooltip texts of
// their controls, as at the start of the program, and also a frame menu and
// a string table (the program has neither; the translator reads their
// sections all the same).
#include <cstdint>
#include <string>
#include <vector>

#include "flatmaker/dlg/resources.h"
#include "flatmaker/dlg/window.h"
#include "flatmaker/flatmaker_resources.h"
#include "flatmaker/planar_output.h"
#include "flatmaker/translation.h"
#include "system/profile.h"
#include "tests/fuzz/fuzzkit.h"

namespace {

using namespace zmt;

void create(int selector, const std::string& curve, const std::string& axis) {
  flat::PlanarFields fields;
  fields.surface = selector >> 1 & 1;
  fields.define_z = selector >> 2 & 1;
  fields.z_value = 12.5f;
  fields.curve_name = curve;
  fields.output_name = fuzz::zone_dir() + "/flat.zmt";
  if (selector >> 3 & 1) fields.axis_name = axis;
  flat::create_planar_output(fields);
}

std::vector<dlg::MenuItemTemplate> frame_menu() {
  using Kind = dlg::MenuItemKind;
  return {{Kind::popup,
           "File",
           0,
           {{Kind::command, "Open", 100, {}},
            {Kind::separator, "", 0, {}},
            {Kind::popup, "Recent files", 0, {{Kind::command, "One", 200, {}}}}}},
          {Kind::command, "Help", 300, {}}};
}

// A module of the menu and of two strings, one with a status text.
const dlg::ResourceModule& menu_and_strings() {
  static const dlg::ResourceModule module = [] {
    dlg::ResourceModule m;
    m.add_menu({128, frame_menu()});
    m.add_string(flat::IDC_CREATE, "Create the file\\nCreate");
    m.add_string(flat::IDC_CURVE_BROWSE, "Choose a curve");
    return m;
  }();
  return module;
}

void translate(const std::string& path) {
  flat::MMessageTranslation translator;
  translator.Open(path);
  const dlg::ResourceModule& dialogs = flat::program_resources();
  for (int id : {flat::IDD_MAIN_DIALOG, flat::IDD_TYPE_DIALOG}) {
    dlg::Window window(*dialogs.dialog(id), dialogs);
    translator.TranslateWindow(window, 0);
  }
  translator.set_resource_module(&menu_and_strings());
  translator.TranslateStringTable();
  dlg::Menu menu(frame_menu());
  translator.TranslateMenu(menu);
  for (int id : {flat::IDC_CREATE, flat::IDC_CURVE_BROWSE, flat::IDC_AXIS_FILE}) {
    std::string tooltip, status;
    flat::SplitStatusText(translator.GetString(id), tooltip, status);
  }
  translator.TranslateString("Creation succeded");
}

void reset() {
  flat::reset_string_tables();
  fuzz::reset_system();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int selector = data[0];
  fuzz::clear_zone();
  sys::select_profile(sys::ProgramId::flatmaker);
  if (selector & 1) {
    const std::string path = fuzz::zone_dir() + "/FLATMAKER.ang";
    fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    fuzz::guarded([&] { translate(path); }, reset);
    return 0;
  }
  const auto parts = fuzz::split(data + 1, size - 1, 2);
  const std::string curve = fuzz::zone_dir() + "/curve.ccv";
  const std::string axis = fuzz::zone_dir() + "/axis.ref";
  fuzz::write_file(curve, parts[0]);
  fuzz::write_file(axis, parts[1]);
  fuzz::guarded([&] { create(selector, curve, axis); }, reset);
  return 0;
}
