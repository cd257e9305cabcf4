// flatmaker: turns the closed curves of a curve file into a flat surface file
// or a curve file, through its dialogs, in a window of Qt 6 Widgets.
#include "flatmaker/flatmaker_app.h"
#include "flatmaker/qt/qt_platform.h"
#include "system/profile.h"

int main(int, char** argv) {
  zmt::sys::select_profile(zmt::sys::ProgramId::flatmaker);
  return zmt::flat::qt::run_application(zmt::flat::application_name_text, argv[0],
                                        [argv](zmt::dlg::Platform& platform) {
                                          zmt::flat::CFlatmakerApp application(platform, argv[0]);
                                          return application.Run();
                                        });
}
