// Test support shared by every test executable: scratch directories, files,
// the Python fixture writer and running the real programs as child processes.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zmt::testkit {

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);  // empty when absent
// The lines of a text that are not empty.
std::vector<std::string> nonempty_lines(const std::string& text);
// The names of the directories in a directory, sorted: the case folders of
// the golden-case runners.
std::vector<std::string> subdirectories(const std::string& path);
// The names in a directory of files written beside a result (ending in
// ".new"), sorted.
std::vector<std::string> beside_files(const std::string& directory);
// Whether the name is that of a file written beside the result (its name
// given without a directory): "<result>.<process id>.new" or
// "<result>.<process id>.<k>.new".
bool is_beside_name(const std::string& name, const std::string& result);
void write_file(const std::string& path, const std::string& content);
// Writes the bytes of a value (a 32-bit count, a real) over the file at offset.
template <typename T>
void patch_file(const std::string& path, std::size_t offset, T value) {
  std::string bytes = read_file(path);
  bytes.resize(std::max(bytes.size(), offset + sizeof value));
  std::memcpy(bytes.data() + offset, &value, sizeof value);
  write_file(path, bytes);
}
bool file_exists(const std::string& path);
void make_dirs(const std::string& path);

struct RunResult {
  int status = -1;  // exit status 0..255, or -1 when killed by a signal
  std::string out;
  std::string err;
  long peak_rss_kb = 0;  // the largest resident set of the run
};

struct RunOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // the whole environment but PATH
  std::string cwd;                         // empty: the current directory
  std::string input;                       // standard input (a pipe)
  int timeout_seconds = 60;
  int kill_after_ms = 0;   // when set, the run is ended by a signal then instead
  bool as_nobody = false;  // run as user nobody (through setpriv when the tests run as root)
};

// Runs an executable and collects its status and output.
RunResult run(const std::string& executable, const RunOptions& options);
// What spoil() puts in place of an input: a directory, a FIFO (no writer:
// a read would block), or a file that no user but root may read.
enum class Spoil { directory, fifo, no_permission };
const char* spoil_name(Spoil how);
// The reason a program gives for an input spoiled so ("is a directory").
const char* spoil_reason(Spoil how);
void spoil(const std::string& path, Spoil how);
// Whether a run without the rights of root can be made here (as nobody
// through setpriv when the tests run as root); permission cases skip
// otherwise.
bool can_drop_rights();
// The spoils that can be tried here: all three, no_permission only when
// can_drop_rights().
std::vector<Spoil> spoils_to_try();
// Every file and folder under the path open to every user, so that nobody
// can run a program there.
void open_to_all(const std::string& path);

// Path of a program built by this project.
std::string program(const std::string& name);
// Runs tests/fixtures/<script> with python3 and the given arguments;
// fails the current test when the script fails.
void fixture(const std::string& script, const std::vector<std::string>& args);
std::string source_dir();

}  // namespace zmt::testkit
