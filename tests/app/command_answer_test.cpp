#include "app/command_answer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "store/inventory_table.h"
#include "terminal/printer.h"
#include "terminal/run_ending.h"

namespace {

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
