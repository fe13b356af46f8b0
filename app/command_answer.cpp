/*
 * Turns the way a command ends, by return or by exception, into one CommandAnswer, then writes
 * that answer to the standard streams and yields the exit status. Commands run inside runCommand,
 * so giveAnswer has only one kind of failure left to deal with: standard output that does not take
 * its text.
 */
#include "app/command_answer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/diagnostic.h"
#include "app/run.h"
#include "store/inventory_table.h"
#include "terminal/printer.h"
#include "terminal/run_ending.h"
#include "terminal/shown_text.h"

CommandAnswer failedAnswer(std::string_view file, std::string_view message) {
  return {.status = exitFailure, .err = diagnosticLine(file, message) + "\n"};
}

CommandAnswer runCommand(const std::function<CommandAnswer()>& command) {
  resetProgramState();
  try {
    return command();
  } catch (const RunFailure& failure) {
    return failedAnswer(failure.file, failure.message);
  } catch (const PrinterFailure& failure) {
    return failedAnswer("", failure.message);
  } catch (const RunInterrupted& interrupted) {
    // A signal number of 0 is told as SIGHUP, so that strsignal has a signal to name. SIGTERM, 15,
    // gives "Terminated" and status 143.
    const int signal = interrupted.signal != 0 ? interrupted.signal : SIGHUP;
    CommandAnswer answer = failedAnswer("", strsignal(signal));
    answer.status = exitBySignal + signal;
    return answer;
  } catch (const std::bad_alloc&) {
    return failedAnswer("", "Out of memory");
  } catch (...) {
    return failedAnswer("", "Internal error");
  }
}

int giveAnswer(const CommandAnswer& answer) {
  const std::string err = shownLines(answer.err);
  std::fwrite(err.data(), 1, err.size(), stderr);
  const std::string shownOut = answer.outIsData ? std::string() : shownLines(answer.out);
  const std::string& out = answer.outIsData ? answer.out : shownOut;
  std::fwrite(out.data(), 1, out.size(), stdout);
  // stdout may be buffered, so a full disk can show as late as this flush; ferror finds a write
  // that failed earlier, when the flush itself has nothing left to do.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return answer.status;
  std::string told = diagnosticLine("standard output", std::strerror(errno)) + "\n";
  if (!answer.changedDataFile) {
    std::fwrite(told.data(), 1, told.size(), stderr);
    return exitFailure;
  }
  for (std::size_t start = 0; start < out.size();) {
    // A last line without a line end makes find give npos; min turns that into the size, and start
    // then passes the end and stops the loop.
    const std::size_t end = std::min(out.find('\n', start), out.size());
    told += diagnosticLine("", std::string_view(out).substr(start, end - start)) + "\n";
    start = end + 1;
  }
  std::fwrite(told.data(), 1, told.size(), stderr);
  return answer.status;
}
