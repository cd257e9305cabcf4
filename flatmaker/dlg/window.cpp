/*
 * Holds the state of a window and reports changes to an observer once they are made, so the
 * observer can read the new values from the window. Changes to a control's text, visibility or
 * check state go through update(), which finds the control by id. Building a window, adding a
 * control and editing menu texts report nothing; redraw_menu_bar() announces the menu texts when
 * they are ready. Hiding the focused control also moves the focus on.
 */
#include "flatmaker/dlg/window.h"

#include <utility>

namespace zmt::dlg {
namespace {

bool takes_focus(const Control& c) { return c.is_tab_stop() && c.visible; }

}  // namespace

Menu::Menu(const std::vector<MenuItemTemplate>& items) {
  for (const MenuItemTemplate& t : items) {
    Item item;
    item.kind = t.kind;
    item.text = t.text;
    item.id = t.id;
    // Builds nested menus by recursion. Other kinds keep a null submenu, which submenu() then
    // returns.
    if (t.kind == MenuItemKind::popup) item.submenu = std::make_unique<Menu>(t.items);
    items_.push_back(std::move(item));
  }
}

MenuItemKind Menu::item_kind(int position) const {
  // Answering "separator" for a bad position lets item_id() give 0 for it without indexing the
  // items.
  if (position < 0 || position >= item_count()) return MenuItemKind::separator;
  return items_[position].kind;
}

int Menu::item_id(int position) const {
  switch (item_kind(position)) {
    case MenuItemKind::command: return items_[position].id;
    case MenuItemKind::popup: return -1;
    default: return 0;
  }
}

std::string Menu::item_text(int position) const {
  if (position < 0 || position >= item_count()) return std::string();
  return items_[position].text;
}

void Menu::set_item_text(int position, std::string text) {
  if (position >= 0 && position < item_count()) items_[position].text = std::move(text);
}

Menu* Menu::submenu(int position) {
  if (position < 0 || position >= item_count()) return nullptr;
  return items_[position].submenu.get();
}

const Menu* Menu::submenu(int position) const {
  if (position < 0 || position >= item_count()) return nullptr;
  return items_[position].submenu.get();
}

Window::Window(const DialogTemplate& dialog, const ResourceModule& resources)
    : caption_(dialog.caption),
      width_(dialog.width),
      height_(dialog.height),
      font_name_(dialog.font_name),
      font_size_(dialog.font_size) {
  for (const ControlTemplate& t : dialog.controls) controls_.emplace_back(t);
  if (dialog.menu_id != 0) {
    // A menu id that the resources do not hold leaves the window without a menu.
    if (const MenuTemplate* menu = resources.menu(dialog.menu_id))
      menu_ = std::make_unique<Menu>(menu->items);
  }
}

void Window::set_caption(std::string caption) {
  caption_ = std::move(caption);
  if (observer_) observer_->caption_changed(*this);
}

// With duplicate ids the first in child order is found. The pointer goes stale when add_control()
// makes the vector reallocate.
const Control* Window::control(int id) const {
  for (const Control& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

void Window::add_control(const Control& control) { controls_.push_back(control); }

template <typename Change>
bool Window::update(int id, Change change) {
  // Casting const away is allowed because this function is itself not const, so the control
  // belongs to a window that may be changed.
  Control* c = const_cast<Control*>(std::as_const(*this).control(id));
  if (c == nullptr) return false;
  change(*c);
  if (observer_) observer_->control_changed(*this, *c);
  return true;
}

bool Window::set_text(int id, std::string text) {
  return update(id, [&](Control& c) { c.text = std::move(text); });
}

bool Window::show(int id, bool visible) {
  if (!update(id, [&](Control& c) { c.visible = visible; })) return false;
  // Runs after the control is hidden, so the search cannot pick it again. With no other tab stop
  // left the focus becomes 0.
  if (!visible && focus_ == id) set_focus(next_tab_stop(id));
  return true;
}

bool Window::set_check(int id, int state) {
  return update(id, [&](Control& c) { c.checked = state; });
}

void Window::set_focus(int id) {
  focus_ = id;
  if (observer_) observer_->focus_changed(*this);
}

int Window::next_tab_stop(int from, bool forward) const {
  const int n = static_cast<int>(controls_.size());
  if (n == 0) return 0;
  // An id not found starts just outside the list, so the first step lands on the first control
  // going forward, or on the last going back.
  int start = forward ? -1 : n;
  for (int k = 0; k < n; ++k)
    if (controls_[k].id == from) start = k;
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second remainder keeps the index from being negative: of 7 controls, one
    // step back from 0 gives -1, then 6. The last step can come back to the starting control, so a
    // lone tab stop finds itself.
    const int k = ((forward ? start + step : start - step) % n + n) % n;
    if (takes_focus(controls_[k])) return controls_[k].id;
  }
  return 0;
}

int Window::child_at(int x, int y) const {
  for (const Control& c : controls_) {
    const DialogRect& r = c.rect;
    // The right and bottom edges are outside: x 10 with width 100 covers 10 to 109. Where controls
    // overlap, the earlier child wins.
    if (c.visible && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return c.id;
  }
  return 0;
}

void Window::set_icon(int id) {
  icon_ = id;
  if (observer_) observer_->icon_changed(*this);
}

void Window::redraw_menu_bar() {
  if (observer_) observer_->menu_bar_redrawn(*this);
}

}  // namespace zmt::dlg
