#include "app/command_answer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "store/inventory_table.h"
#include "terminal/printer.h"
#include "terminal/run_ending.h"

namespace {

// What giveAnswer did with an answer: its status and the bytes it wrote.
struct Given {
  int status = -1;
  std::string out, err;
};

std::string writtenTo(int fd) {
  std::string bytes(1 << 16, '\0');
  ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  close(fd);
  return bytes;
}

// Gives answer with standard output and error in scratch files, or standard
// output into the file at outPath (not read back).
Given give(const CommandAnswer& answer, const char* outPath = nullptr) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
  const int out = outPath != nullptr ? open(outPath, O_WRONLY | O_CLOEXEC) : memfd_create("out", MFD_CLOEXEC);
  const int err = memfd_create("err", MFD_CLOEXEC);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  Given given;
  given.status = giveAnswer(answer);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  std::clearerr(stdout);
  if (outPath == nullptr) {
    given.out = writtenTo(out);
  } else {
    close(out);
  }
  given.err = writtenTo(err);
  return given;
}

TEST(CommandAnswer, ACommandRunsFromAFreshProgramStateAndGivesItsAnswer) {
  program.itemCount = 3;
  program.techName = "LEFT OVER";
  CommandAnswer answer = runCommand([] {
    return CommandAnswer{.status = 0, .out = std::to_string(program.itemCount) + program.techName, .err = "note\n"};
  });
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.out, "0");
  EXPECT_EQ(answer.err, "note\n");
}

TEST(CommandAnswer, AFailureThatEndsACommandIsItsAnswer) {
  const struct {
    const char* what;
    std::function<void()> fail;
    const char* err;
  } cases[] = {
      {"a failure on a file",
       [] {
         throw RunFailure{"Disk full", "RARE.001"};
       },
       "binwise: RARE.001: Disk full\n"},
      {"a failure on no file", [] { throw RunFailure{"Input past end of file"}; }, "binwise: Input past end of file\n"},
      {"a file name with a control code",
       [] {
         throw RunFailure{"Bad file name", "\x1b[2J"};
       },
       "binwise: ?[2J: Bad file name\n"},
      {"a printer failure", [] { throw PrinterFailure{"Device unavailable"}; }, "binwise: Device unavailable\n"},
      {"memory exhausted", [] { throw std::bad_alloc(); }, "binwise: Out of memory\n"},
      {"a library's exception", [] { throw std::length_error("basic_string::_M_create"); },
       "binwise: Internal error\n"},
      {"anything else", [] { throw RunBreak{}; }, "binwise: Internal error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandAnswer answer = runCommand([&]() -> CommandAnswer {
      c.fail();
      return {.status = 0, .out = "not reached"};
    });
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, c.err);
  }
}

// Each line of an answer reaches the terminal as shown text, however it was
// made; the bytes of an export go out as they are.
TEST(CommandAnswer, AnAnswerIsShownTextButForTheDataAskedFor) {
  const struct {
    const char* what;
    CommandAnswer answer;
    std::string out, err;
  } cases[] = {
      {"lines",
       {.out = "RARE.001: 1 item from \x1b]0;x\x07.csv\nnext\n",
        .err = "binwise: \xC2\x9B"
               "2J\r\nbinwise: \x9B"
               "0m\n"},
       "RARE.001: 1 item from ?]0;x?.csv\nnext\n",
       "binwise: ?2J?\nbinwise: ?0m\n"},
      {"an export",
       {.out = "P1,\"A\x1b[2J\xC2\x9B\"\r\n", .err = "binwise: \x1b[2J\n", .outIsData = true},
       "P1,\"A\x1b[2J\xC2\x9B\"\r\n",
       "binwise: ?[2J\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Given given = give(c.answer);
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.out, c.out);
    EXPECT_EQ(given.err, c.err);
  }
}

// Status 1 tells a script that nothing changed: an answer that changed the
// data file keeps its status when standard output cannot take its text, and
// each line lost is told on standard error instead, as shown text.
TEST(CommandAnswer, ALostAnswerFailsUnlessTheDataFileChanged) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  const std::string full = "binwise: standard output: No space left on device\n";
  const struct {
    const char* what;
    CommandAnswer answer;
    int status;
    std::string err;
  } cases[] = {
      {"nothing changed", {.out = "binwise 1.0\n"}, 1, full},
      {"nothing changed, a line on standard error",
       {.out = "x\n", .err = "binwise: note\n"},
       1,
       "binwise: note\n" + full},
      {"the data file replaced",
       {.out = "RARE.001: 2 items from \x1b[2J.csv\nsecond line", .changedDataFile = true},
       0,
       full + "binwise: RARE.001: 2 items from ?[2J.csv\nbinwise: second line\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Given given = give(c.answer, "/dev/full");
    EXPECT_EQ(given.status, c.status);
    EXPECT_EQ(given.err, c.err);
  }
}

// Stopped by an ending signal (the spooler's wait notices it): the status a
// shell gives a process that the signal ended.
TEST(CommandAnswer, AnEndingSignalIsItsNameAndStatus) {
  const struct {
    int signal;
    int status;
    const char* err;
  } cases[] = {
      {SIGTERM, 143, "binwise: Terminated\n"},
      {SIGINT, 130, "binwise: Interrupt\n"},
      {0, 129, "binwise: Hangup\n"},  // the terminal went away
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    CommandAnswer answer = runCommand([&]() -> CommandAnswer { throw RunInterrupted{c.signal}; });
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, c.err);
  }
}

}  // namespace
