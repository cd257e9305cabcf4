/*
 * Helpers for tests that run the programs as separate processes: scratch directories, small file
 * operations, the run itself, and paths spoiled so that a program cannot use them. run forks a
 * child, feeds its input, gathers both outputs until they close and then collects its status.
 * spoils_to_try relies on run to learn whether a file without permission can be tested at all.
 * Several helpers pass paths to the shell in single quotes, so those paths must not hold a single
 * quote.
 */
#include "tests/support/testkit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zmt::testkit {

ScratchDir::ScratchDir() {
  char name[] = "/tmp/zmtXXXXXX";
  // A throw here leaves the object unbuilt, so the destructor and its rm do not run.
  if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

ScratchDir::~ScratchDir() {
  // The variable only has to exist; even an empty value keeps the directory.
  if (std::getenv("ZMT_KEEP_SCRATCH")) return;
  std::string command = "rm -rf '" + path_ + "'";
  [[maybe_unused]] int status = std::system(command.c_str());
}

// A file that cannot be opened gives an empty string, the same as an empty file; use file_exists
// to tell them apart.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> nonempty_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> subdirectories(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // The directory iterator promises no order, so the names are sorted to compare equal from run to
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> beside_files(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // The length test leaves out a file named just ".new".
    if (name.size() > 4 && name.ends_with(".new")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Accepts the result's name followed by one or two numbers and ".new": for "part.bas", both
// "part.bas.12.new" and "part.bas.12.3.new" pass. The length test comes first because in
// "part.bas.new" head and tail would share a dot, and the length of the middle piece would wrap
// below zero.
bool is_beside_name(const std::string& name, const std::string& result) {
  const std::string head = result + ".", tail = ".new";
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) ||
      !name.ends_with(tail)) {
    return false;
  }
  const std::string numbers = name.substr(head.size(), name.size() - head.size() - tail.size());
  const std::size_t dot = numbers.find('.');
  const auto digits = [](const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dot == std::string::npos) return digits(numbers);
  // Only the first dot splits, so "1.2.3" fails on the dot left in "2.3", and "1." fails on its
  // empty second number.
  return digits(numbers.substr(0, dot)) && digits(numbers.substr(dot + 1));
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// stat follows links: a directory counts as existing, a dangling link does not.
bool file_exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

void make_dirs(const std::string& path) {
  std::string command = "mkdir -p '" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("mkdir -p failed");
}

namespace {

// Does one read, after poll has reported the descriptor, so it does not wait. End of file or an
// error other than an interruption marks the stream closed.
void drain(int fd, std::string& into, bool& open) {
  char buffer[4096];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0)
    into.append(buffer, static_cast<std::size_t>(n));
  else if (n == 0 || errno != EINTR)
    open = false;
}

}  // namespace

RunResult run(const std::string& executable, const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe))
    throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // The child must drop its copy of the input pipe's write end, or it would never see the end of
    // its own input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      ::close(fd);
    // The child leaves by _exit, so the exit handlers and unwritten buffers of the test process
    // are not run twice. Status 126 means the directory change failed, 127 that the program could
    // not be started.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    // The program starts as from a shell, whatever this process ignores.
    std::signal(SIGPIPE, SIG_DFL);
    // The program gets PATH and options.env and nothing else from this process's environment.
    std::vector<std::string> env_text;
    const char* path = std::getenv("PATH");
    env_text.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
    for (const auto& [key, value] : options.env) env_text.push_back(key + "=" + value);
    std::vector<char*> envp, argv;
    // The pointers are taken once env_text is complete, since a growing vector would move its
    // strings.
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = executable;
    std::vector<std::string> drop{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                  "--clear-groups"};
    // setpriv becomes the program started, and the real one follows as its argument. Without root
    // the option has no effect.
    if (options.as_nobody && ::geteuid() == 0) {
      for (auto& d : drop) argv.push_back(d.data());
      exe = drop.front();
    }
    std::string program_path = executable;
    argv.push_back(program_path.data());
    std::vector<std::string> args = options.args;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Both branches end in SIGALRM, which by default kills the program and gives status -1. A kill
    // time replaces the timeout: 1500 ms becomes 1 s and 500000 µs.
    if (options.kill_after_ms > 0) {
      itimerval timer{};
      timer.it_value.tv_sec = options.kill_after_ms / 1000;
      timer.it_value.tv_usec = options.kill_after_ms % 1000 * 1000;
      ::setitimer(ITIMER_REAL, &timer, nullptr);  // kept across the exec
    } else {
      ::alarm(static_cast<unsigned>(options.timeout_seconds));
    }
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // A program that ends without reading its input would otherwise kill the test process by
  // SIGPIPE; now write fails and the loop stops. The setting stays for the rest of the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  while (written < options.input.size()) {
    ssize_t n = ::write(in_pipe[1], options.input.data() + written, options.input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(in_pipe[1]);
  RunResult result;
  bool out_open = true, err_open = true;
  // Both outputs are watched together, so the child cannot block on a full error pipe while only
  // its output is read.
  while (out_open || err_open) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno == EINTR) continue;
    // POLLHUP counts too, because a pipe closed with nothing left in it may report only that, and
    // the read is what notices the end.
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) drain(out_pipe[0], result.out, out_open);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) drain(err_pipe[0], result.err, err_open);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  rusage usage{};
  // wait4 gives the memory use of this child alone; on Linux ru_maxrss is in kilobytes.
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peak_rss_kb = usage.ru_maxrss;
  return result;
}

const char* spoil_name(Spoil how) {
  switch (how) {
    case Spoil::directory: return "directory";
    case Spoil::fifo: return "fifo";
    case Spoil::no_permission: return "no permission";
  }
  return "";
}

const char* spoil_reason(Spoil how) {
  switch (how) {
    case Spoil::directory: return "is a directory";
    case Spoil::fifo: return "is not a regular file";
    case Spoil::no_permission: return "Permission denied";
  }
  return "";
}

void spoil(const std::string& path, Spoil how) {
  // A directory or fifo needs the name free, while no_permission keeps an existing file and its
  // contents and only takes its mode away.
  if (how != Spoil::no_permission) std::filesystem::remove_all(path);
  switch (how) {
    case Spoil::directory: make_dirs(path); break;
    case Spoil::fifo:
      if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
      break;
    case Spoil::no_permission:
      if (!file_exists(path)) write_file(path, "0 0 0\n");
      if (::chmod(path.c_str(), 0) != 0) throw std::runtime_error("chmod failed");
      break;
  }
}

// Root ignores file modes, so as root the no_permission case needs a program run as nobody. A
// trial run shows whether that works; a missing setpriv gives 127 and so false.
bool can_drop_rights() {
  if (::geteuid() != 0) return true;
  RunOptions options;
  options.as_nobody = true;
  options.timeout_seconds = 10;
  return run("/bin/true", options).status == 0;
}

std::vector<Spoil> spoils_to_try() {
  std::vector<Spoil> spoils{Spoil::directory, Spoil::fifo};
  if (can_drop_rights()) spoils.push_back(Spoil::no_permission);
  return spoils;
}

// The capital X adds execute only for directories and files that already have it. This also gives
// a file of mode 0 its read and write rights back, so call it before spoiling with no_permission.
void open_to_all(const std::string& path) {
  std::string command = "chmod -R a+rwX '" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("chmod -R failed");
}

std::string source_dir() { return ZMT_SOURCE_DIR; }

std::string program(const std::string& name) { return std::string(ZMT_BIN_DIR) + "/" + name; }

void fixture(const std::string& script, const std::vector<std::string>& args) {
  std::string command =
      std::string(ZMT_PYTHON) + " '" + source_dir() + "/tests/fixtures/" + script + "'";
  for (const auto& a : args) command += " '" + a + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("fixture failed: " + command);
}

}  // namespace zmt::testkit
