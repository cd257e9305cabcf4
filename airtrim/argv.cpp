/*
 * Hands recorded arguments to callers owning fixed-length fields, working through a text preloaded
 * with the field, so an absent argument changes nothing.
 */
#include "airtrim/argv.h"

#include <algorithm>
#include <string_view>

#include "platform/fixed_text.h"
#include "platform/recio.h"

namespace zmt::air {

int argv_count() { return platform::rio::arg_count(); }

void argv_text(const int& n, std::span<char> field) {
  platform::FixedText text(field.size(), std::string_view(field.data(), field.size()));
  platform::rio::arg_text(n, text);
  std::copy_n(text.data(), field.size(), field.begin());
}

}  // namespace zmt::air
