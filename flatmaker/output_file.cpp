/*
 * The constructor claims a temporary name, writes go to that file, and commit() puts it in place.
 * Until commit() succeeds, the destructor is what cleans up, so each early return of a caller
 * drops the partial output.
 */
#include "flatmaker/output_file.h"

#include "platform/fs.h"

namespace zmt::flat {
namespace {

constexpr int name_attempts = 100;

// "dir/.name.N.tmp" beside "dir/name".
std::string temporary_name(const std::string& target, int attempt) {
  // "dir/a.zmt" gives "dir/.a.zmt.0.tmp" at the first attempt. Staying in the target's folder
  // keeps the later rename within one file system.
  const std::size_t slash = target.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, name_start) + "." + target.substr(name_start) + "." +
         std::to_string(attempt) + ".tmp";
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    std::string name = temporary_name(target_, attempt);
    platform::CreateResult created = platform::create_exclusive(name, "");
    if (created == platform::CreateResult::exists) continue;
    if (created == platform::CreateResult::failed) return;
    // Stored before the stream is opened, so that the destructor removes the file even if opening
    // fails.
    temporary_ = std::move(name);
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    return;
  }
}

ReplacingFile::~ReplacingFile() {
  if (committed_ || temporary_.empty()) return;
  if (out_.is_open()) out_.close();
  platform::remove_file(temporary_);
}

bool ReplacingFile::write(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  return out_.good();
}

bool ReplacingFile::flush() {
  out_.flush();
  return out_.good();
}

bool ReplacingFile::commit() {
  if (!out_.is_open() || !out_.good()) return false;
  // Closing writes out what is still buffered and can fail, so it is checked before the target is
  // replaced.
  out_.close();
  if (out_.fail() || !platform::rename_file(temporary_, target_)) return false;
  committed_ = true;
  return true;
}

}  // namespace zmt::flat
