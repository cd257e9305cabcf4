// Shared helpers of the record-file tests: files made and decoded by the
// independent Python writer and reader, and a fresh table per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/recfile.h"
#include "tests/support/testkit.h"

namespace zmt::sys::rectest {

// Writes a record file with tests/fixtures/recfile.py (seq or direct).
inline void make_file(const std::vector<std::string>& args) {
  testkit::fixture("recfile.py", args);
}

// The same with the path put after the kind that leads the arguments.
inline void make_file_at(const std::string& path, std::vector<std::string> args) {
  args.insert(args.begin() + 1, path);
  make_file(args);
}

// The Python reader's decoding of a record file.
inline std::string dump(const std::string& path) {
  testkit::RunOptions options;
  options.args = {testkit::source_dir() + "/tests/fixtures/recfile.py", "dump", path};
  testkit::RunResult result = testkit::run(ZMT_PYTHON, options);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// The records of the dump, without its header line.
inline std::string records(const std::string& path) {
  std::string text = dump(path);
  return text.substr(text.find('\n') + 1);
}

inline std::string golden(const std::string& name) {
  return testkit::read_file(testkit::source_dir() + "/tests/fixtures/golden/" + name);
}

// Opens with the plain forms; the error variable stays registered with the
// file, so it must outlive the file's use.
inline int open_seq(int& number, const std::string& path, int mode, int& error) {
  error = 0;
  fbopens(number, path, mode, error);
  return error;
}

inline int open_direct(int& number, const std::string& path, int mode, const std::string& layout,
                       int& error) {
  error = 0;
  fbopend(number, path, mode, layout, error);
  return error;
}

// Opens with the plain form of the kind: "seq", or direct with the layout.
inline int open_kind(const std::string& kind, int& number, const std::string& path, int mode,
                     const std::string& layout, int& error) {
  if (kind == "seq") return open_seq(number, path, mode, error);
  return open_direct(number, path, mode, layout, error);
}

}  // namespace zmt::sys::rectest
