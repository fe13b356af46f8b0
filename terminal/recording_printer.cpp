// A printer for tests: keeps the bytes of every job and fails on request.

#include "terminal/recording_printer.h"

#include "terminal/run_ending.h"

// Keeps bytes in the open job, or the part before failAfter and then fails.
void RecordingPrinter::write(std::string_view bytes) {
  if (bytes.empty()) return;
  jobIsOpen = true;
  long kept = static_cast<long>(openJob.size());
  long after = kept + static_cast<long>(bytes.size());
  if (failAfter >= 0 && after > failAfter) {
    if (failAfter > kept) openJob.append(bytes.substr(0, failAfter - kept));
    throw PrinterFailure{failMessage};
  }
  openJob.append(bytes);
}

// Moves the open job to the handed-over jobs.
void RecordingPrinter::endJob() {
  if (!jobIsOpen) return;
  jobs.push_back(openJob);
  openJob.clear();
  jobIsOpen = false;
}

// Throws the open job away and counts it.
void RecordingPrinter::abandonJob() {
  if (!jobIsOpen) return;
  ++abandoned;
  openJob.clear();
  jobIsOpen = false;
}
