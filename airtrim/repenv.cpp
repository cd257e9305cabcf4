#include "airtrim/repenv.h"

#include <array>
#include <string>

#include "system/expand.h"
#include "system/files.h"
#include "system/fixtext.h"
#include "system/reperes.h"

namespace zmt::air {
namespace {

// The file search writes its result into a field of this many characters; a
// path that does not fit is the search's error, never a cut name.
constexpr std::size_t found_field_length = 128;

// Resolves the name as axis_system_by_name says and hands the system name or
// path to `define`.
template <typename Define>
int define_by_name(std::string_view name, Define define) {
  if (name == "CAD" || name == "CAO") return define("CAD");
  if (name == "MACHINE") return define("MACHINE");
  std::array<char, found_field_length> field;
  field.fill(' ');
  int error = 0;
  sys::wfind_file(name, field, error);
  if (error != 0) return error;
  return define(std::string(sys::significant_text(std::string_view(field.data(), field.size()))));
}

template <typename ByName>
void select(int& slot, std::string_view name, int& status, ByName by_name) {
  if (slot == sys::cad_system) return;
  if (slot == 0) {
    const int free = sys::free_axis_system();
    if (free < 0) {
      slot = no_free_axis_slot;
      status = -1;
      return;
    }
    slot = free;
  }
  const std::string_view text = sys::significant_text(name);
  if (text.size() > axis_name_limit) {
    status = sys::expand_no_room;
    return;
  }
  status = by_name(slot, text);
}

}  // namespace

int axis_system_by_name(int slot, std::string_view name) {
  return define_by_name(
      name, [slot](const std::string& system) { return sys::define_axis_system(slot, system); });
}

int axis_system_by_name_scaled(int slot, double scale, std::string_view name) {
  return define_by_name(name, [slot, scale](const std::string& system) {
    return sys::define_axis_system_scaled(slot, scale, system);
  });
}

void repenv_select(int& slot, std::string_view name, int& status) {
  select(slot, name, status, axis_system_by_name);
}

void repenv_select_scaled(int& slot, const float& scale, std::string_view name, int& status) {
  select(slot, name, status, [scale](int chosen, std::string_view text) {
    return axis_system_by_name_scaled(chosen, static_cast<double>(scale), text);
  });
}

}  // namespace zmt::air
