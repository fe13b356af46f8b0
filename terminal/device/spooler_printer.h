#pragma once
// The printer reached through the system's print spooler: each job is piped
// into the `lp` command found on the PATH, which prints on the default printer
// (or the one LPDEST or PRINTER names), titled with the report's name.

#include <sys/types.h>

#include <string>
#include <vector>

#include "terminal/printer.h"

// The environment variable that asks for code page 437 bytes (its value
// "cp437" or "ibm437", in any case) instead of UTF-8, for a raw queue.
inline constexpr const char* printerCharsetVariable = "BINWISE_PRINTER_CHARSET";

class SpoolerPrinter : public PrinterDevice {
 public:
  // Takes UTF-8, or code page 437 when the environment asks for it.
  SpoolerPrinter();
  ~SpoolerPrinter() override;  // abandons an open job
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

  // How long lp may go without taking any of the job, or take to accept it
  // once sent, before the job fails with "Device timeout".
  int answerTimeoutMs = 30000;

  // Sends bytes to lp, starting it first (`lp -t jobTitle`) when no job is
  // open. When lp goes away the job is over: a refusal (a non-zero exit) is
  // "Device unavailable", anything else (killed, or ended well) "Device I/O
  // error"; lp that takes nothing for too long is "Device timeout". A
  // failure's reason is lp's first line on its standard error about the job
  // (as troubles() keeps it), or why lp could not be started. An ending
  // signal abandons the job and ends the run.
  void write(std::string_view bytes, std::string_view jobTitle) override;
  // Closes lp's input so that it takes the job, and waits for its verdict.
  void endJob() override;
  // Kills lp before its input ends, so that no part of the job is printed.
  void abandonJob() override;
  PrinterCharacters characters() const override { return takes_; }

  // What lp said about the jobs that failed, one line each, as "<the failure's
  // message>: <lp's line>" (the same line once), for standard error once the
  // terminal is given back.
  const std::vector<std::string>& troubles() const { return troubles_; }

 private:
  // Kills lp with what it started, waits for it and closes its input.
  void stopLp();
  // Keeps lp's lines on its standard error as troubles under message, then
  // lets go of them; returns the first line, empty when lp said nothing.
  std::string keepTroubles(const char* message);
  // Lets go of lp's standard error unread.
  void dropErrors();

  PrinterCharacters takes_ = PrinterCharacters::utf8;
  pid_t child_ = -1;
  int input_ = -1;   // the write end of lp's standard input
  int errors_ = -1;  // an unnamed file that holds lp's standard error
  std::vector<std::string> troubles_;
};
