// Translation of the dialogs, menus and strings of the program at run time
// from a translation file: a message file whose sections name a dialog
// ("RT_DIALOG_102"), a window without resource id ("RT_WINDOW_"), a menu
// ("RT_MENU_128_File") or the string table ("RT_STRING"), and whose entries
// KEY = value give the texts. A live dialog or menu finds its resource id by
// comparing the ids of its items with those of every resource.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "flatmaker/dlg/resources.h"
#include "flatmaker/dlg/window.h"

namespace zmt::sys {
class MessageTable;
}

namespace zmt::flat {

// The timer and status id of the tooltip texts, and the timer's period.
inline constexpr int tooltip_timer_id = 0xE001;
inline constexpr int tooltip_timer_milliseconds = 200;

// A source of texts; this base has none (every operation answers -1).
class MTranslation {
 public:
  MTranslation() = default;
  virtual ~MTranslation() = default;
  MTranslation(const MTranslation&) = delete;
  MTranslation& operator=(const MTranslation&) = delete;

  virtual int Open(const std::string& name);
  virtual int SelectSection(const std::string& name);
  // The text becomes the translation of the key: 1; -1 when there is none.
  virtual int Translate(const std::string& key, std::string& text);

  // Modules searched for resources and templates; null: the program itself.
  void set_resource_module(const dlg::ResourceModule* module) { resource_module_ = module; }
  void set_dialog_module(const dlg::ResourceModule* module) { dialog_module_ = module; }
  const std::string& source_name() const { return source_name_; }

  // id 0: the id found by FindDialogId, else the window's own control id.
  void TranslateWindow(dlg::Window& window, int id);
  void TranslateMenu(dlg::Menu& menu);
  void TranslateMenuItems(dlg::Menu& menu, const std::string& name);
  std::string GetString(int id);
  std::string TranslateString(const std::string& text);
  // Fills the two string tables (see string_tables()).
  void TranslateStringTable();
  int FindMenuId(const dlg::Menu& menu) const;
  int FindDialogId(const dlg::Window& window) const;

 protected:
  std::string source_name_;

 private:
  const dlg::ResourceModule& resources() const;
  const dlg::ResourceModule& dialogs() const;

  const dlg::ResourceModule* resource_module_ = nullptr;
  const dlg::ResourceModule* dialog_module_ = nullptr;
};

// Texts from a message file.
class MMessageTranslation : public MTranslation {
 public:
  MMessageTranslation() = default;
  ~MMessageTranslation() override;

  // 1 when the file was loaded; -1 when it is missing or cannot be read.
  int Open(const std::string& name) override;
  int SelectSection(const std::string& name) override;
  int Translate(const std::string& key, std::string& text) override;

 private:
  sys::MessageTable* table_ = nullptr;
  int section_ = -1;
};

// The strings of the string table as the translator walked them, split into
// tooltip and status text (tooltip first): as in the resources and
// translated. Nothing in the program reads them.
struct StringTables {
  std::vector<std::string> resource_texts;
  std::vector<std::string> translated_texts;
};
StringTables& string_tables();
void reset_string_tables();

std::string MenuSignature(const dlg::Menu& menu);
std::string WindowSignature(const dlg::Window& window);
// The status text is what stands before the first backslash-n pair (else the
// first line end), the tooltip what follows it; without one both are the
// whole text.
void SplitStatusText(const std::string& text, std::string& tooltip, std::string& status);
// Direction 0: the first "ASCII(code)" becomes the character of the code;
// direction 1: the first such character becomes "ASCII(code)".
void UnescapeAscii(std::string& text, int direction, int code);
// Direction 1: every character becomes the other text; direction 0: every
// other text becomes the character.
void ReplaceAll(std::string& text, int direction, char character, std::string_view other);
// The string resource of the program (empty when there is none).
std::string LoadResString(const dlg::ResourceModule& module, int id);

}  // namespace zmt::flat
