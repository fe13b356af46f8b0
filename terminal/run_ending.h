#pragma once
// The ways a run ends early. They are thrown where they arise and caught by
// the program's main loop, which ends the run as each one requires; only a
// failed save is caught where the save is tried, and the run goes on.

#include <string>

// A failure that ends the run with the failure report, nothing saved.
struct RunFailure {
  std::string message;
  std::string file{};  // the file it concerns, named on standard error; empty when none
};

// The break key at an entry: "*Break*" has been shown; the run ends by break.
struct RunBreak {};

// The keyboard went away (signal 0) or an ending signal arrived: the run ends
// as by break, without waiting for a key.
struct RunInterrupted {
  int signal = 0;
};
