// Resources of a program as data: dialog templates (controls with their ids,
// kinds, texts, geometry in dialog units, flags, in child and tab order),
// menus, string tables and icons, kept in a module and found by id.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zmt::dlg {

// Command ids that end a dialog.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// Resource ids run from 0 to this one included.
inline constexpr int last_resource_id = 65534;
// Strings are kept in blocks of this many ids.
inline constexpr int string_block_size = 16;

// Position and size in dialog units: a quarter of the font's average
// character width horizontally, an eighth of its height vertically.
struct DialogRect {
  int x = 0, y = 0, width = 0, height = 0;
};

enum class ControlKind { edit, button, static_text, check_box };

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::static_text;
  std::string text;
  DialogRect rect;
  bool visible = true;          // false: hidden
  bool default_button = false;  // a button pressed by Enter
  bool auto_hscroll = false;    // an edit box that scrolls its text sideways
  bool auto_check = false;      // a check box that toggles itself when clicked
};

// Every dialog has a modal frame with its caption and system menu.
struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0, height = 0;  // dialog units
  std::string font_name;
  int font_size = 0;  // points
  int menu_id = 0;    // 0: no menu
  std::vector<ControlTemplate> controls;
};

enum class MenuItemKind { command, popup, separator };

struct MenuItemTemplate {
  MenuItemKind kind = MenuItemKind::command;
  std::string text;
  int id = 0;                           // commands only
  std::vector<MenuItemTemplate> items;  // popups only
};

struct MenuTemplate {
  int id = 0;
  std::vector<MenuItemTemplate> items;
};

// An icon image, row by row, 0xAARRGGBB.
struct IconImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

class ResourceModule {
 public:
  void add_dialog(DialogTemplate dialog);
  void add_menu(MenuTemplate menu);
  void add_string(int id, std::string text);
  void add_icon(int id, IconImage icon);

  const DialogTemplate* dialog(int id) const;
  const MenuTemplate* menu(int id) const;
  std::optional<std::string> string(int id) const;
  // True when the block of 16 strings that holds this id has any string.
  bool string_block_exists(int id) const;
  const IconImage* icon(int id) const;

 private:
  std::map<int, DialogTemplate> dialogs_;
  std::map<int, MenuTemplate> menus_;
  std::map<int, std::string> strings_;
  std::map<int, IconImage> icons_;
};

}  // namespace zmt::dlg
