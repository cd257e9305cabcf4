/*
 * The environment gives a language and a folder, the two make one file name, and the translator
 * reads that file before the dialog exists. The dialog then works through a pointer to the same
 * translator, which the application owns and keeps longer than the dialog.
 */
#include "flatmaker/flatmaker_app.h"

#include <cstdlib>

#include "flatmaker/flatmaker_dlg.h"
#include "flatmaker/translated_dialog.h"
#include "platform/fs.h"
#include "system/environ.h"

namespace zmt::flat {

std::string translation_language() {
  std::optional<std::string> language = sys::get_variable("ZMTLANG");
  return language && !language->empty() ? *language : default_language;
}

std::string translation_directory(const std::string& start_directory) {
  const char* home = std::getenv("ZMTHOME");
  // An empty ZMTHOME counts as unset; otherwise the folder would become "/texte" at the root.
  if (home == nullptr || *home == '\0') return start_directory;
  return std::string(home) + "/texte";
}

std::string translation_file_name(const std::string& directory, const std::string& language) {
  return directory + "/FLATMAKER." + language;
}

CFlatmakerApp::CFlatmakerApp(dlg::Platform& platform, std::string module_name)
    : Application(application_name_text, platform), module_name_(std::move(module_name)) {}

bool CFlatmakerApp::InitInstance() {
  start_directory_ = platform::current_directory();
  language_ = translation_language();
  directory_ = translation_directory(start_directory_);
  translator_.set_resource_module(nullptr);
  translator_.set_dialog_module(nullptr);
  translator_.Open(translation_file_name(directory_, language_));
  translator_.TranslateStringTable();
  Enable3dControls();
  MTranslatedDialog<CFlatmakerDlg> dialog(platform(), &translator_);
  set_main_window(&dialog);
  dialog.DoModal();
  // The dialog is a local of this method, so the main window is reset before the dialog is
  // destroyed.
  set_main_window(nullptr);
  return false;
}

}  // namespace zmt::flat
