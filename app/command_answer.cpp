#include "app/command_answer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/diagnostic.h"
#include "app/run.h"
#include "store/inventory_table.h"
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
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s\n", diagnosticLine("standard output", std::strerror(errno)).c_str());
    return exitFailure;
  }
  return answer.status;
}
