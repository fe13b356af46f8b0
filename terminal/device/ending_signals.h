#pragma once
// The signals that end a run: every signal whose default action ends the
// process and which can be caught, apart from SIGPIPE and SIGXFSZ, which are
// ignored (a spooler that goes away and a file-size limit are then errors of
// the call that met them: a printer failure, a full disk), and the signals of
// the program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
// SIGABRT), after which it cannot go on. Their handlers only record them, and
// the keyboard wait acts on the record.

// Installs the handlers; call after the terminal is set up.
void installEndingSignalHandlers();
// The ending signal that arrived first, or 0.
int pendingEndingSignal();
