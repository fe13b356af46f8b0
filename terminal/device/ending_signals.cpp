#include "terminal/device/ending_signals.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t pendingSignal = 0;

// Only records the signal; the first one names the ending.
extern "C" void recordEndingSignal(int sig) {
  if (pendingSignal == 0) pendingSignal = sig;
}

}  // namespace

void installEndingSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = recordEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait for a key must wake up
  for (int sig : {
           SIGHUP,
           SIGINT,
           SIGQUIT,
           SIGUSR1,
           SIGUSR2,
           SIGALRM,
           SIGTERM,
           SIGVTALRM,
           SIGPROF,
           SIGXCPU,
           SIGIO,
#ifdef SIGSTKFLT
           SIGSTKFLT,
#endif
#ifdef SIGPWR
           SIGPWR,
#endif
       }) {
    sigaction(sig, &action, nullptr);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGPIPE, SIGXFSZ}) sigaction(sig, &ignore, nullptr);
}

int pendingEndingSignal() { return pendingSignal; }
