#include "terminal/device/ending_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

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

}  // namespace
