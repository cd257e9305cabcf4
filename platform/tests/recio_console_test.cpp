// The console pseudo-unit, the stop, the pause (at a terminal and from a
// pipe) and the command line, each run in a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/recio.h"
#include "tests/support/testkit.h"

namespace zmt::platform::rio {
namespace {

struct ChildResult {
  int status = -1;
  std::string out;
};

std::string drain(int fd) {
  std::string text;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Runs body in a child whose standard output is collected and whose standard
// input is the given descriptor; the child ends through std::exit.
ChildResult run_child(const std::function<void()>& body, int input_fd) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  std::fflush(stdout);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(input_fd, 0);
    ::close(out[0]);
    body();
    std::exit(0);
  }
  ::close(out[1]);
  ChildResult result;
  result.out = drain(out[0]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Standard input from a pipe holding the given text.
ChildResult run_with_input(const std::function<void()>& body, const std::string& input) {
  int in[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(in[1]);
  ChildResult result = run_child(body, in[0]);
  ::close(in[0]);
  return result;
}

TEST(RecioConsole, StopClosesUnitsAndEndsWithStatusOne) {
  testkit::ScratchDir dir;
  std::string file = dir / "left.bin";
  ChildResult result = run_with_input(
      [&] {
        open_binary(10, file);
        write_record(10, {3});
        stop();
      },
      "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Stop - Program terminated.\n");
  EXPECT_EQ(testkit::read_file(file), std::string("\x4b\x04\x03\0\0\0\x04\x82", 8));
}

TEST(RecioConsole, ConsoleRecordsKeepTheirOrderWithPrintf) {
  ChildResult result = run_with_input(
      [] {
        std::printf("a\n");
        write_free(console, {"b", 2});
        write_fmt(console, "(I3)", {7});
        std::printf("c\n");
      },
      "");
  EXPECT_EQ(result.out, "a\n b 2\n  7\nc\n");
}

TEST(RecioConsole, ConsoleReads) {
  ChildResult result = run_with_input(
      [] {
        float x = 0, y = 0;
        Io first = read_free(console, {&x, &y});
        Io second = read_free(console, {&x});
        std::printf("%d %g %g %d\n", static_cast<int>(first), x, y, static_cast<int>(second));
      },
      "1.5\n2.5 9\n");
  EXPECT_EQ(result.out, "0 1.5 2.5 1\n");
}

constexpr const char* pause_text =
    "Pause - Please enter a blank line (to continue) or a DOS command.\n";

// From a pipe the pause reads nothing: the line stays for the next read
// and is never run.
TEST(RecioConsole, PauseFromAPipeGoesOnWithoutReading) {
  testkit::ScratchDir dir;
  std::string marker = dir / "ran";
  for (std::string input : {"touch " + marker + "\n", std::string("\n"), std::string()}) {
    ChildResult result = run_with_input(
        [] {
          pause();
          std::string rest;
          for (int c; (c = std::getchar()) != EOF;) rest.push_back(static_cast<char>(c));
          std::printf("after [%s]\n", rest.c_str());
        },
        input);
    EXPECT_EQ(result.out, std::string(pause_text) + "after [" + input + "]\n") << input;
    EXPECT_EQ(result.status, 0);
  }
  EXPECT_FALSE(testkit::file_exists(marker));
}

// A pipe that stays open and empty (a script's standard input) does not
// hold the pause: the child would otherwise be ended by its alarm.
TEST(RecioConsole, PauseDoesNotWaitOnAnOpenPipe) {
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  ChildResult result = run_child(
      [] {
        ::alarm(5);
        pause();
        std::printf("after\n");
      },
      in[0]);
  ::close(in[0]);
  ::close(in[1]);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(pause_text) + "after\n");
}

TEST(RecioConsole, PauseAtATerminalRunsTheCommand) {
  testkit::ScratchDir dir;
  std::string marker = dir / "ran";
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  std::string line = "touch " + marker + "\n";
  ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ChildResult result = run_child(
      [] {
        pause();
        std::printf("after\n");
      },
      terminal);
  ::close(terminal);
  ::close(master);
  EXPECT_EQ(result.out, std::string(pause_text) + "after\n");
  EXPECT_TRUE(testkit::file_exists(marker));
}

TEST(RecioConsole, Arguments) {
  EXPECT_EQ(arg_count(), 0);
  const char* argv[] = {"airtrim", "dbug", "12.5"};
  init_arguments(3, argv);
  EXPECT_EQ(arg_count(), 2);
  FixedText field(10, "old");
  arg_text(1, field);
  EXPECT_EQ(field.str(), "dbug      ");
  arg_text(3, field);  // no such argument: the field is left as it is
  EXPECT_EQ(field.str(), "dbug      ");
  FixedText narrow(2);
  arg_text(2, narrow);
  EXPECT_EQ(narrow.str(), "12");
  arg_text(0, field);
  EXPECT_EQ(field.str(), "airtrim   ");
}

TEST(RecioConsole, RuntimeStopNamesTheUnitAndFile) {
  testkit::ScratchDir dir;
  ASSERT_TRUE(open_text(11, dir / "f.txt"));
  EXPECT_EXIT(runtime_stop("read", 11, "no value"), ::testing::ExitedWithCode(1),
              "^\\*\\*\\* I/O error: read unit 11 '.*/f.txt': no value\n$");
}

}  // namespace
}  // namespace zmt::platform::rio
