#include "terminal/device/ending_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A wait for input must wake when an ending signal arrives, and the signal
// must be kept, not end the process; the first signal names the ending.
TEST(EndingSignals, RecordedWakeABlockingReadAndFirstOneStays) {
  installEndingSignalHandlers();
  EXPECT_EQ(pendingEndingSignal(), 0);
  raise(SIGPIPE);  // ignored: the process goes on
  EXPECT_EQ(pendingEndingSignal(), 0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pthread_t reader = pthread_self();
  std::atomic<bool> woke = false;
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(reader, SIGTERM);
    // Should the read have been restarted, this byte ends it and the test fails.
    for (int i = 0; i < 200 && !woke; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (woke) return;
    char byte = 'x';
    EXPECT_EQ(write(fds[1], &byte, 1), 1);
  });
  char byte = 0;
  ssize_t got = read(fds[0], &byte, 1);
  int error = errno;
  woke = true;
  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(pendingEndingSignal(), SIGTERM);
  sender.join();

  raise(SIGHUP);
  raise(SIGINT);
  EXPECT_EQ(pendingEndingSignal(), SIGTERM);
  close(fds[0]);
  close(fds[1]);
}

// Every signal that would end the program by default is kept instead, so
// that the run can give the terminal back and keep the work. In a child
// process each, since the first signal stays recorded.
TEST(EndingSignals, EveryCatchableSignalThatWouldEndTheProgramIsRecorded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing recorded yet
  std::vector<int> ending = {SIGHUP,    SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                             SIGSTKFLT, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ending.push_back(sig);
  for (int sig : ending) {
    EXPECT_EXIT(
        {
          installEndingSignalHandlers();
          raise(sig);
          _exit(pendingEndingSignal() == sig ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "signal " << sig << " (" << strsignal(sig) << ")";
  }
}

// Writes past a file-size limit of 16 bytes and into a pipe nobody reads;
// exits 0 when both are failed writes and no ending signal was recorded.
[[noreturn]] void writePastTheLimitAndIntoABrokenPipe() {
  installEndingSignalHandlers();
  FILE* file = tmpfile();
  struct rlimit limit {};
  limit.rlim_cur = 16;
  limit.rlim_max = RLIM_INFINITY;
  setrlimit(RLIMIT_FSIZE, &limit);
  char bytes[64] = {};
  ssize_t first = write(fileno(file), bytes, sizeof bytes);
  ssize_t second = write(fileno(file), bytes, sizeof bytes);
  bool tooBig = first == 16 && second < 0 && errno == EFBIG;
  int fds[2];
  if (pipe(fds) != 0) _exit(3);
  close(fds[0]);
  bool pipeBroken = write(fds[1], bytes, 1) < 0 && errno == EPIPE;
  _exit(tooBig && pipeBroken && pendingEndingSignal() == 0 ? 0 : 1);
}

// Going past the file-size limit is a failed write (EFBIG, a full disk to
// the save), not the end of the program; a reader that went away likewise.
TEST(EndingSignals, FileSizeLimitAndBrokenPipeAreErrorsOfTheCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(writePastTheLimitAndIntoABrokenPipe(), testing::ExitedWithCode(0), "");
}

}  // namespace
