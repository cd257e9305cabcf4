// airtrim's console lines: a text and its values as one free-format record.
#pragma once

#include <string_view>

#include "platform/recio.h"

namespace zmt::air {

inline void say(std::string_view text) {
  platform::rio::write_free(platform::rio::console, {text});
}
inline void say(std::string_view text, float value) {
  platform::rio::write_free(platform::rio::console, {text, value});
}
inline void say(std::string_view text, float a, float b) {
  platform::rio::write_free(platform::rio::console, {text, a, b});
}

}  // namespace zmt::air
