// A printer for tests: keeps the bytes of every job and fails on request.

#include "tests/support/recording_printer.h"

void RecordingPrinter::write(std::string_view bytes, std::string_view jobTitle) {
  if (bytes.empty()) return;
  // The first write of a job sets its title; titles passed by later writes are ignored.
  if (!jobIsOpen) openTitle = jobTitle;
  jobIsOpen = true;
  long kept = static_cast<long>(openJob.size());
  long after = kept + static_cast<long>(bytes.size());
  if (failAfter >= 0 && after > failAfter) {
    // With failAfter 10 and 8 bytes kept, a write of 5 would reach 13: 2 bytes are added, then it
    // throws with the job still open.
    if (failAfter > kept) openJob.append(bytes.substr(0, failAfter - kept));
    throw PrinterFailure{failMessage, failReason};
  }
  openJob.append(bytes);
}

void RecordingPrinter::endJob() {
  if (!jobIsOpen) return;
  jobs.push_back(openJob);
  titles.push_back(openTitle);
  openJob.clear();
  jobIsOpen = false;
}

void RecordingPrinter::abandonJob() {
  if (!jobIsOpen) return;
  ++abandoned;
  openJob.clear();
  jobIsOpen = false;
}
