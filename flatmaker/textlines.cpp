/*
 * Opens the file in binary mode and strips one trailing CR itself, so both line ends read alike.
 */
#include "flatmaker/textlines.h"

namespace zmt::flat {

TextLines::TextLines(const std::string& path) : in_(path, std::ios::binary) {
  open_ = in_.is_open();
}

bool TextLines::next(std::string& line) {
  if (!open_ || !std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace zmt::flat
