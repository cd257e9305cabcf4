/*
 * Replaces the texts of live windows, menus and strings with entries from a message file. The
 * shared walk over a window or menu finds its resource id by signature, selects the matching
 * section and then asks for one key per item. SelectSection and Translate are virtual, and the
 * selected section is state kept between calls, so a section must be selected before its keys are
 * looked up. A failed lookup leaves the existing text in place.
 */
#include "flatmaker/translation.h"

#include <fstream>

#include "flatmaker/flatmaker_resources.h"
#include "platform/fs.h"
#include "system/messages.h"

namespace zmt::flat {
namespace {

constexpr int plus_code = 43;
constexpr int equals_code = 61;

std::string ascii_text(int code) { return "ASCII(" + std::to_string(code) + ")"; }

// "RT_DIALOG_102", "RT_WINDOW_", "RT_MENU_128_File".
std::string section_name(std::string_view kind, std::string_view name) {
  return std::string(kind) + "_" + std::string(name);
}

// A file that exists and can be read: a missing or unreadable translation
// file leaves every text as it is.
bool is_readable_file(const std::string& name) {
  return platform::is_regular_file(name) && std::ifstream(name).is_open();
}

}  // namespace

// With -1 from these three, the walks below change nothing and GetString returns the resource
// text.
int MTranslation::Open(const std::string&) { return -1; }

int MTranslation::SelectSection(const std::string&) { return -1; }

int MTranslation::Translate(const std::string&, std::string&) { return -1; }

const dlg::ResourceModule& MTranslation::resources() const {
  return resource_module_ ? *resource_module_ : program_resources();
}

const dlg::ResourceModule& MTranslation::dialogs() const {
  return dialog_module_ ? *dialog_module_ : program_resources();
}

void MTranslation::TranslateWindow(dlg::Window& window, int id) {
  // A signature match takes precedence over the window's own id; if both give 0, the nameless
  // RT_WINDOW_ section is used and the caption stays as it is.
  if (id == 0) id = FindDialogId(window);
  if (id == 0) id = window.id();
  const std::string section =
      id != 0 ? section_name("RT_DIALOG", std::to_string(id)) : section_name("RT_WINDOW", "");
  if (SelectSection(section) == 1) {
    std::string text = window.caption();
    if (id != 0 && Translate("title", text) == 1) window.set_caption(text);
    for (const dlg::Control& child : window.controls()) {
      text = child.text;
      if (Translate(std::to_string(child.id), text) == 1) window.set_text(child.id, text);
    }
  }
  // The menu comes last because it selects sections of its own, which would replace the dialog
  // section the controls are looked up in. It is translated even when the dialog has no section.
  if (window.menu()) TranslateMenu(*window.menu());
}

void MTranslation::TranslateMenu(dlg::Menu& menu) {
  const int id = FindMenuId(menu);
  if (id != 0) TranslateMenuItems(menu, std::to_string(id));
}

void MTranslation::TranslateMenuItems(dlg::Menu& menu, const std::string& name) {
  // Submenus go first for two reasons: their section names are built from item texts not yet
  // translated, and the recursion changes the selected section. Menu 128 with the popup "Recent
  // Files" leads to "RT_MENU_128_Recent-Files", the blank being replaced below.
  for (int position = 0; position < menu.item_count(); ++position)
    if (dlg::Menu* submenu = menu.submenu(position))
      TranslateMenuItems(*submenu, name + "_" + menu.item_text(position));
  std::string section = section_name("RT_MENU", name);
  ReplaceAll(section, 1, ' ', "-");
  if (SelectSection(section) != 1) return;
  for (int position = 0; position < menu.item_count(); ++position) {
    std::string text = menu.item_text(position);
    std::string key;
    switch (menu.item_kind(position)) {
      // A popup is looked up by its text, a command by its id; separators and commands with id 0
      // are skipped.
      case dlg::MenuItemKind::popup: key = text; break;
      case dlg::MenuItemKind::command:
        if (menu.item_id(position) == 0) continue;
        key = std::to_string(menu.item_id(position));
        break;
      case dlg::MenuItemKind::separator: continue;
    }
    if (Translate(key, text) == 1) menu.set_item_text(position, text);
  }
}

std::string MTranslation::GetString(int id) {
  std::string text = LoadResString(resources(), id);
  if (SelectSection("RT_STRING") == 1) Translate(std::to_string(id), text);
  return text;
}

std::string MTranslation::TranslateString(const std::string& text) {
  // The copy is the fallback, since Translate writes to its second argument only on success.
  std::string translated = text;
  if (SelectSection("RT_STRING") == 1) Translate(text, translated);
  return translated;
}

// Appends to the shared tables, so a second run adds the strings again unless reset_string_tables
// is called in between. Each id visited adds two entries to both tables, which keeps their
// positions aligned.
void MTranslation::TranslateStringTable() {
  StringTables& tables = string_tables();
  auto append_split = [](std::vector<std::string>& table, const std::string& text) {
    std::string tooltip, status;
    SplitStatusText(text, tooltip, status);
    table.push_back(tooltip);
    table.push_back(status);
  };
  for (int id = 0; id <= dlg::last_resource_id; ++id) {
    if (!resources().string_block_exists(id)) continue;
    if (SelectSection("RT_STRING") != 1) return;
    const std::string text = LoadResString(resources(), id);
    append_split(tables.resource_texts, text);
    const std::string key = std::to_string(id);
    const std::string translated = TranslateString(key);
    // TranslateString returns its argument when there is no entry, so getting the key back, such
    // as "102", means untranslated and the resource text is stored.
    append_split(tables.translated_texts, translated == key ? text : translated);
  }
}

// The lowest matching id wins, and 0 means no match.
int MTranslation::FindMenuId(const dlg::Menu& menu) const {
  const std::string signature = MenuSignature(menu);
  for (int id = 0; id <= dlg::last_resource_id; ++id) {
    const dlg::MenuTemplate* resource = resources().menu(id);
    if (resource && MenuSignature(dlg::Menu(resource->items)) == signature) return id;
  }
  return 0;
}

// Each dialog template is made into an invisible window of its own, whose
// children are compared with the live window's.
int MTranslation::FindDialogId(const dlg::Window& window) const {
  const std::string signature = WindowSignature(window);
  for (int id = 0; id <= dlg::last_resource_id; ++id) {
    const dlg::DialogTemplate* resource = dialogs().dialog(id);
    if (resource && WindowSignature(dlg::Window(*resource, dialogs())) == signature) return id;
  }
  return 0;
}

MMessageTranslation::~MMessageTranslation() {
  if (table_) sys::free_messages(table_);
}

// The old table and section are dropped before loading, so a failed Open leaves the translator
// without texts rather than with the previous file's. The source name is kept either way.
int MMessageTranslation::Open(const std::string& name) {
  if (table_) sys::free_messages(table_);
  table_ = nullptr;
  section_ = -1;
  source_name_ = name;
  if (is_readable_file(name)) table_ = sys::load_messages(nullptr, name);
  return table_ ? 1 : -1;
}

int MMessageTranslation::SelectSection(const std::string& name) {
  if (table_ == nullptr) return -1;
  // A failed search is stored too, so later lookups fail instead of reading the section selected
  // before.
  section_ = sys::find_section(table_, name);
  return section_ < 0 ? -1 : 1;
}

int MMessageTranslation::Translate(const std::string& key, std::string& text) {
  if (table_ == nullptr || section_ < 0) return -1;
  std::int32_t entry = 0;
  std::optional<std::string> value = sys::find_parameter(table_, section_, key, &entry);
  if (!value) return -1;
  text = *value;
  // One escaped plus and one escaped equals sign are restored per value: "a ASCII(61) b" becomes
  // "a = b".
  UnescapeAscii(text, 0, plus_code);
  UnescapeAscii(text, 0, equals_code);
  return 1;
}

StringTables& string_tables() {
  static StringTables tables;
  return tables;
}

void reset_string_tables() { string_tables() = StringTables(); }

// Ids are joined depth first, a submenu's right after its own item. Texts take no part, so a menu
// that is already translated still matches its template.
std::string MenuSignature(const dlg::Menu& menu) {
  std::string signature;
  for (int position = 0; position < menu.item_count(); ++position) {
    signature += std::to_string(menu.item_id(position));
    if (const dlg::Menu* submenu = menu.submenu(position)) signature += MenuSignature(*submenu);
  }
  return signature;
}

std::string WindowSignature(const dlg::Window& window) {
  std::string signature;
  for (const dlg::Control& child : window.controls()) signature += std::to_string(child.id);
  return signature;
}

void SplitStatusText(const std::string& text, std::string& tooltip, std::string& status) {
  // The two characters backslash and n are looked for before a real line end. "Opens a file\nOpen"
  // gives the status "Opens a file" and the tooltip "Open".
  std::size_t separator = text.find("\\n");
  std::size_t length = 2;
  if (separator == std::string::npos) {
    separator = text.find('\n');
    length = 1;
  }
  if (separator == std::string::npos) {
    tooltip = status = text;
    return;
  }
  status = text.substr(0, separator);
  tooltip = text.substr(separator + length);
}

void UnescapeAscii(std::string& text, int direction, int code) {
  const std::string escaped = ascii_text(code);
  const std::string character(1, static_cast<char>(code));
  const std::string& from = direction == 0 ? escaped : character;
  const std::string& to = direction == 0 ? character : escaped;
  const std::size_t found = text.find(from);
  if (found != std::string::npos) text.replace(found, from.size(), to);
}

void ReplaceAll(std::string& text, int direction, char character, std::string_view other) {
  const std::string from = direction == 1 ? std::string(1, character) : std::string(other);
  const std::string to = direction == 1 ? std::string(other) : std::string(1, character);
  // An empty search text is found at every position, so the loop would not end.
  if (from.empty()) return;
  // The search resumes behind the inserted text, so a replacement containing the searched text is
  // not replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string LoadResString(const dlg::ResourceModule& module, int id) {
  return module.string(id).value_or(std::string());
}

}  // namespace zmt::flat
