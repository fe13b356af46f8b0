#pragma once
// The printer reached through the system's print spooler: each job is piped
// into the `lp` command found on the PATH, which prints on the default printer.

#include <string>
#include <sys/types.h>

#include "terminal/printer.h"

class SpoolerPrinter : public PrinterDevice {
 public:
  SpoolerPrinter() = default;
  ~SpoolerPrinter() override;  // abandons an open job
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

  // How long lp may go without taking any of the job, or take to accept it
  // once sent, before the job fails with "Device timeout".
  int answerTimeoutMs = 30000;

  // Sends bytes to lp, starting it first when no job is open. When lp goes away
  // the job is over: a refusal (a non-zero exit) is "Device unavailable",
  // anything else (killed, or ended well) "Device I/O error"; lp that takes
  // nothing for too long is "Device timeout". An ending signal abandons the job
  // and ends the run.
  void write(std::string_view bytes) override;
  // Closes lp's input so that it takes the job, and waits for its verdict.
  void endJob() override;
  // Kills lp before its input ends, so that no part of the job is printed.
  void abandonJob() override;

 private:
  pid_t child_ = -1;
  int input_ = -1;  // the write end of lp's standard input
};
