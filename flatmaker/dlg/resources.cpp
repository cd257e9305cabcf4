/*
 * Keeps each kind of resource in its own map ordered by id, so a dialog and a menu may share a
 * number. Adding under an id already present replaces what was there. Lookups of dialogs, menus
 * and icons hand out pointers into the maps, which the module goes on owning; strings are given as
 * copies.
 */
#include "flatmaker/dlg/resources.h"

namespace zmt::dlg {
namespace {

// Serves every map above with one lookup; null tells an absent id from an entry that is present
// but empty.
template <typename Map>
const typename Map::mapped_type* find_in(const Map& map, int id) {
  auto found = map.find(id);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

void ResourceModule::add_dialog(DialogTemplate dialog) {
  const int id = dialog.id;
  dialogs_.insert_or_assign(id, std::move(dialog));
}

void ResourceModule::add_menu(MenuTemplate menu) {
  const int id = menu.id;
  menus_.insert_or_assign(id, std::move(menu));
}

void ResourceModule::add_string(int id, std::string text) {
  strings_.insert_or_assign(id, std::move(text));
}

void ResourceModule::add_icon(int id, IconImage icon) {
  icons_.insert_or_assign(id, std::move(icon));
}

const DialogTemplate* ResourceModule::dialog(int id) const { return find_in(dialogs_, id); }

const MenuTemplate* ResourceModule::menu(int id) const { return find_in(menus_, id); }

std::optional<std::string> ResourceModule::string(int id) const {
  const std::string* text = find_in(strings_, id);
  if (text == nullptr) return std::nullopt;
  return *text;
}

bool ResourceModule::string_block_exists(int id) const {
  // Without this test -1 would count as block 0, since -1 % 16 is -1 and first would come out as
  // 0.
  if (id < 0) return false;
  const int first = id - id % string_block_size;
  // The ordered map gives the lowest id not below the block's start: for id 37 first is 32, and an
  // entry found at 40 counts while one at 48 belongs to the next block.
  auto found = strings_.lower_bound(first);
  return found != strings_.end() && found->first < first + string_block_size;
}

const IconImage* ResourceModule::icon(int id) const { return find_in(icons_, id); }

}  // namespace zmt::dlg
