#pragma once
// The printer channel: one per run, with its own column and 80-column rules.
// A report's lines form one job, named by printerBeginJob and handed over by
// printerEndJob. The data's code page 437 bytes reach the printer as their
// glyphs in UTF-8 (for a raw queue as themselves, those below 32 as "?"),
// the channel's own line ends as CR LF.
//
// The printer seam, PrinterDevice, has three implementations: SpoolerPrinter
// (terminal/device/spooler_printer.h), which hands each job to the system's
// spooler, CollectingPrinter (app/collecting_printer.h), which gives the jobs
// of --report to standard output, and RecordingPrinter
// (tests/support/recording_printer.h) for tests.

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/item_ending.h"

// The printer failed: the message is shown and the run goes on at the main menu.
struct PrinterFailure {
  std::string message;
  // Why, in the words of what stands behind the printer (lp's first line
  // about the job, its control characters as "?"), shown under the message
  // and told on standard error; empty when nothing said why.
  std::string reason{};
};

// The characters a printer takes: UTF-8, which the system's text filters
// expect, or code page 437 bytes for a queue that passes them on raw.
enum class PrinterCharacters { utf8, codePage437 };

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Sends bytes of the current job, starting the job first, titled jobTitle,
  // when none is open. Throws PrinterFailure.
  virtual void write(std::string_view bytes, std::string_view jobTitle) = 0;
  // Hands the open job over to be printed; nothing when no job is open.
  // Throws PrinterFailure.
  virtual void endJob() = 0;
  // Abandons an open job after a failure; never throws.
  virtual void abandonJob() = 0;
  // The characters this printer takes.
  virtual PrinterCharacters characters() const { return PrinterCharacters::utf8; }
};

// Makes device the printer of the run, column 0, no job open.
void usePrinter(PrinterDevice& device);

// Names the report about to be printed; its first byte starts the job.
void printerBeginJob(std::string_view title);
// Prints a text item: each byte one column, shown as its glyph (a byte below
// 32 too, never as a control code).
void printerText(std::string_view text, Ending ending = Ending::endOfLine);
// Prints a whole number in the integer format.
void printerInteger(std::int32_t value, Ending ending = Ending::endOfLine);
// Prints a number in the single-precision format.
void printerNumber(float value, Ending ending = Ending::endOfLine);
// Moves the head to column n with spaces, on the next line when it has passed it.
void printerTab(int column);
// Hands the report just sent over to the printer.
void printerEndJob();
// Today's date as mm-dd-yyyy.
std::string dateText();
