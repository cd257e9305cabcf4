// A C stdio file closed when it goes out of scope, for the library's dumps
// and grid file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace zmt::geom {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

using CFile = std::unique_ptr<std::FILE, FileCloser>;

inline CFile open_c_file(const std::string& path, const char* mode) {
  return CFile(std::fopen(path.c_str(), mode));
}

}  // namespace zmt::geom
