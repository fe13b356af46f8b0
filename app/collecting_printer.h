#pragma once
// A printer whose jobs become text for standard output: the bytes the printer
// channel sends a spooler, in UTF-8 as the spooler takes them, each line
// ended by LF instead of CR LF and without its trailing blanks.

#include <string>
#include <string_view>

#include "terminal/printer.h"

class CollectingPrinter : public PrinterDevice {
 public:
  // Keeps bytes in the open job; never fails.
  void write(std::string_view bytes, std::string_view jobTitle) override;
  // Adds the open job's lines to text: each line ended by CR LF, and a last
  // one that the job left unended, with LF, its trailing blanks removed.
  void endJob() override;
  // Throws the open job away.
  void abandonJob() override;

  // The lines of the jobs handed over, in order; empty when there were none.
  const std::string& text() const { return text_; }

 private:
  std::string openJob_;
  std::string text_;
};
