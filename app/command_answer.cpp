#include "app/command_answer.h"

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
  std::fwrite(answer.err.data(), 1, answer.err.size(), stderr);
  std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s\n", diagnosticLine("standard output", std::strerror(errno)).c_str());
    return exitFailure;
  }
  return answer.status;
}
