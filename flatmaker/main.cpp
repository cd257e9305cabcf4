// flatmaker: turns the closed curves of a curve file into a flat surface file
// or a curve file, through its dialogs, in a window of Qt 6 Widgets.
#include <string_view>

#include "flatmaker/flatmaker_app.h"
#include "flatmaker/qt/qt_platform.h"
#include "system/profile.h"
#include "system/usage.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: flatmaker\n"
    "Turns the closed curves of a curve file (.ccv) into a flat surface file or a\n"
    "curve file, at the curve's plane or at a given height, optionally in an axis\n"
    "system (.ref), through its dialog window.\n"
    "No arguments. Needs a display (DISPLAY or WAYLAND_DISPLAY, or\n"
    "QT_QPA_PLATFORM=offscreen) and ZMTLANG, or a configuration in ZMTHOME that\n"
    "defines it; the translation file is $ZMTHOME/texte/FLATMAKER.<ZMTLANG>.\n";

}  // namespace

int main(int argc, char** argv) {
  const zmt::sys::CommandLine line = zmt::sys::check_command_line(argc, argv, argc == 1);
  if (line != zmt::sys::CommandLine::run) return zmt::sys::show_usage(line, kUsage);
  zmt::sys::select_profile(zmt::sys::ProgramId::flatmaker);
  return zmt::flat::qt::run_application(zmt::flat::application_name_text, argv[0],
                                        [argv](zmt::dlg::Platform& platform) {
                                          zmt::flat::CFlatmakerApp application(platform, argv[0]);
                                          return application.Run();
                                        });
}
