#pragma once
// SIGTERM, SIGHUP and SIGINT end a run; their handlers only record them, and
// the keyboard wait acts on the record. SIGPIPE is ignored, so that a printer
// spooler that goes away is an error and not the end of the program.

// Installs the handlers; call after the terminal is set up.
void installEndingSignalHandlers();
// The ending signal that arrived, or 0.
int pendingEndingSignal();
