// The live window model: a window made from a dialog template, its child
// controls in child and tab order (texts, visibility, check states, focus),
// its menu and its observer. Handlers, data exchange and translation work on
// this model; a toolkit backend mirrors it on the screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flatmaker/dlg/resources.h"

namespace zmt::dlg {

// A live control: its template's values (the text and the visibility as
// they are now) and its state.
struct Control : ControlTemplate {
  Control() = default;
  explicit Control(const ControlTemplate& t) : ControlTemplate(t) {}
  int checked = 0;  // check boxes: 0 clear, 1 ticked

  // Controls that take the focus in the tab order (static texts do not).
  bool is_tab_stop() const { return kind != ControlKind::static_text; }
  bool is_clickable() const {
    return kind == ControlKind::button || kind == ControlKind::check_box;
  }
};

// A live menu: items by position; a popup item has a submenu and the id -1.
class Menu {
 public:
  Menu() = default;
  explicit Menu(const std::vector<MenuItemTemplate>& items);

  int item_count() const { return static_cast<int>(items_.size()); }
  MenuItemKind item_kind(int position) const;
  // The command id, -1 for a popup, 0 for a separator or a bad position.
  int item_id(int position) const;
  std::string item_text(int position) const;
  // Sets the text, keeping the item's id or submenu.
  void set_item_text(int position, std::string text);
  Menu* submenu(int position);
  const Menu* submenu(int position) const;

 private:
  struct Item {
    MenuItemKind kind = MenuItemKind::command;
    std::string text;
    int id = 0;
    std::unique_ptr<Menu> submenu;
  };
  std::vector<Item> items_;
};

class Window;

// Told of every change of a window's model, to mirror it.
class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  virtual void caption_changed(const Window& window) = 0;
  virtual void control_changed(const Window& window, const Control& control) = 0;
  virtual void focus_changed(const Window& window) = 0;
  virtual void menu_bar_redrawn(const Window& window) = 0;
  virtual void icon_changed(const Window& window) = 0;
};

class Window {
 public:
  // A window without controls, caption or menu.
  Window() = default;
  // A window with the template's caption, size, font, controls and menu.
  Window(const DialogTemplate& dialog, const ResourceModule& resources);

  // The window's own control id: 0 for a top-level window.
  int id() const { return id_; }
  void set_id(int id) { id_ = id; }
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& font_name() const { return font_name_; }
  int font_size() const { return font_size_; }

  // Children in child order, which is also the tab order.
  const std::vector<Control>& controls() const { return controls_; }
  const Control* control(int id) const;
  void add_control(const Control& control);

  // Each false when there is no such control.
  bool set_text(int id, std::string text);
  bool show(int id, bool visible);
  bool set_check(int id, int state);

  // The focused control's id, 0 for none.
  int focus() const { return focus_; }
  void set_focus(int id);
  // The next (or previous) visible tab stop after the control,
  // wrapping round; the first one when from is 0; 0 when there is none.
  int next_tab_stop(int from, bool forward = true) const;
  // The visible child whose rectangle holds the point (dialog units), or 0.
  int child_at(int x, int y) const;

  // The icon resource shown for the window, 0 for none.
  int icon() const { return icon_; }
  void set_icon(int id);

  Menu* menu() { return menu_.get(); }
  const Menu* menu() const { return menu_.get(); }
  void set_menu(std::unique_ptr<Menu> menu) { menu_ = std::move(menu); }
  // Shows the menu's new texts.
  void redraw_menu_bar();
  // The frame window that holds this one, if any.
  Window* parent_frame() const { return parent_frame_; }
  void set_parent_frame(Window* frame) { parent_frame_ = frame; }

  void set_observer(WindowObserver* observer) { observer_ = observer; }

 private:
  // Applies the change to the control and tells the observer; false when
  // there is no such control.
  template <typename Change>
  bool update(int id, Change change);

  int id_ = 0;
  std::string caption_;
  int width_ = 0, height_ = 0;
  std::string font_name_;
  int font_size_ = 0;
  std::vector<Control> controls_;
  int focus_ = 0;
  int icon_ = 0;
  std::unique_ptr<Menu> menu_;
  Window* parent_frame_ = nullptr;
  WindowObserver* observer_ = nullptr;
};

}  // namespace zmt::dlg
