// The application object of flatmaker: at start it stores the module name
// and the current directory, chooses the language and the translation file,
// loads the translator, and runs the main dialog; the program ends with it.
#pragma once

#include <string>

#include "flatmaker/dlg/application.h"
#include "flatmaker/translation.h"

namespace zmt::flat {

inline constexpr const char* application_name_text = "flatmaker";
inline constexpr const char* default_language = "ang";

// "<dir>/FLATMAKER.<lang>": the folder is $ZMTHOME/texte (from the process
// environment alone) or the start directory; the language is ZMTLANG (from
// the environment and its configuration), "ang" when missing or empty.
std::string translation_language();
std::string translation_directory(const std::string& start_directory);
std::string translation_file_name(const std::string& directory, const std::string& language);

class CFlatmakerApp : public dlg::Application {
 public:
  CFlatmakerApp(dlg::Platform& platform, std::string module_name);

  bool InitInstance() override;

  const std::string& module_name() const { return module_name_; }
  const std::string& start_directory() const { return start_directory_; }
  const std::string& language() const { return language_; }
  const std::string& directory() const { return directory_; }
  MMessageTranslation& translator() { return translator_; }

 private:
  std::string module_name_;  // kept, not used
  std::string start_directory_;
  std::string language_;
  std::string directory_;
  MMessageTranslation translator_;
};

}  // namespace zmt::flat
