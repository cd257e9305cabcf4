// Text files read line by line, each line without its line end: LF or CR LF.
#pragma once

#include <fstream>
#include <string>

namespace zmt::flat {

class TextLines {
 public:
  explicit TextLines(const std::string& path);
  bool is_open() const { return open_; }
  // The next line; false at the end of the file or on a read error.
  bool next(std::string& line);
  // True when reading stopped on an error rather than at the end.
  bool failed() const { return in_.bad(); }

 private:
  std::ifstream in_;
  bool open_ = false;
};

}  // namespace zmt::flat
