#include "airtrim/mrmove.h"

#include <array>
#include <string>

#include "platform/fixed_text.h"
#include "platform/fs.h"
#include "system/files.h"
#include "system/fixtext.h"

namespace zmt::air {
namespace {

// Room for an expanded name: large enough that a deep path is never cut.
constexpr std::size_t found_field_length = 4096;

std::string up_to_last_non_blank(std::string_view name) {
  return std::string(name.substr(0, platform::trimmed_length(name)));
}

std::string found_name(std::string_view name, int& error) {
  std::array<char, found_field_length> field;
  field.fill(' ');
  sys::wfind_file(name, field, error);
  return std::string(sys::significant_text(std::string_view(field.data(), field.size())));
}

}  // namespace

// A rename replaces an existing target in one step, so the target is never
// removed before the source is known to move.
bool mrmove(std::string_view source, std::string_view target) {
  return platform::rename_file(up_to_last_non_blank(source), up_to_last_non_blank(target));
}

int move_file(std::string_view source, std::string_view target) {
  int error = 0;
  const std::string from = found_name(source, error);
  if (error != 0) return error;
  const std::string to = found_name(target, error);
  if (error != 0 && error != sys::files_not_found) return error;
  return mrmove(from, to) ? 0 : -1;
}

}  // namespace zmt::air
