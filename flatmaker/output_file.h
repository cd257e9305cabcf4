// An output file that replaces its target only when it is complete: the text
// goes to a new file beside the target, which is renamed over it at the end;
// a file never committed is removed, and the target stays as it was.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace zmt::flat {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool is_open() const { return out_.is_open(); }
  // Each false once anything has failed.
  bool write(std::string_view text);
  bool flush();
  // Closes the new file and renames it over the target.
  bool commit();

 private:
  std::string target_;
  std::string temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

}  // namespace zmt::flat
