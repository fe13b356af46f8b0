#pragma once
// A printer for tests: keeps every job's bytes and title, and can be told to fail.

#include <string>
#include <vector>

#include "terminal/printer.h"

class RecordingPrinter : public PrinterDevice {
 public:
  std::vector<std::string> jobs;    // the jobs handed over, in order
  std::vector<std::string> titles;  // their titles, in the same order
  std::string openJob;              // bytes of the job not yet handed over
  std::string openTitle;
  bool jobIsOpen = false;
  int abandoned = 0;  // jobs abandoned after a failure
  PrinterCharacters takes = PrinterCharacters::utf8;

  // When set, the write that would bring the open job past failAfter bytes
  // throws PrinterFailure{failMessage, failReason} (the bytes before that
  // point are kept).
  long failAfter = -1;
  std::string failMessage = "Device I/O error";
  std::string failReason;

  // Keeps bytes in the open job, or the part before failAfter and then fails.
  void write(std::string_view bytes, std::string_view jobTitle) override;
  // Moves the open job to the handed-over jobs.
  void endJob() override;
  // Throws the open job away and counts it.
  void abandonJob() override;
  PrinterCharacters characters() const override { return takes; }
};
