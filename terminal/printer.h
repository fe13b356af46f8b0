#pragma once
// The printer channel: one per run, with its own column and 80-column rules.
// A report's lines form one job, handed over by printerEndJob.

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/screen.h"  // Ending

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Sends bytes of the current job, starting the job first when none is open.
  // Throws PrinterFailure.
  virtual void write(std::string_view bytes) = 0;
  // Hands the open job over to be printed; nothing when no job is open.
  // Throws PrinterFailure.
  virtual void endJob() = 0;
  // Abandons an open job after a failure; never throws.
  virtual void abandonJob() = 0;
};

// Makes device the printer of the run, column 0, no job open.
void usePrinter(PrinterDevice& device);

void printerText(std::string_view text, Ending ending = Ending::endOfLine);
void printerInteger(std::int32_t value, Ending ending = Ending::endOfLine);
void printerNumber(float value, Ending ending = Ending::endOfLine);
void printerTab(int column);
// Hands the report just sent over to the printer.
void printerEndJob();
// Today's date as mm-dd-yyyy.
std::string dateText();
