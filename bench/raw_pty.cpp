#include "bench/raw_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

RawPty startOnPty(const PreparedStart& start) {
  std::vector<char*> argv;
  std::vector<std::string> arguments = start.argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = start.environment;
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(start.rows);
  size.ws_col = static_cast<unsigned short>(start.columns);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(master);
    close(slave);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    if (!start.directory.empty() && chdir(start.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  return RawPty{master, pid};
}

bool readBytes(const RawPty& pty, std::size_t count, std::string& out, int timeoutMs) {
  char buffer[4096];
  while (count > 0) {
    pollfd p{pty.master, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(pty.master, buffer, count < sizeof buffer ? count : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

void readUntilQuiet(const RawPty& pty, std::string& out, int quietMs) {
  char buffer[4096];
  for (;;) {
    pollfd p{pty.master, POLLIN, 0};
    const int ready = poll(&p, 1, quietMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = read(pty.master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

void typeBytes(const RawPty& pty, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(pty.master, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

Finished finishOnPty(RawPty& pty, bool kill, int timeoutMs) {
  Finished finished;
  if (pty.pid > 0) {
    if (kill) ::kill(pty.pid, SIGKILL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    rusage usage{};
    for (;;) {
      const pid_t done = wait4(pty.pid, &status, WNOHANG, &usage);
      if (done == pty.pid) break;
      if (done < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pty.pid, SIGKILL);
        wait4(pty.pid, &status, 0, &usage);
        break;
      }
      // Keeps a program that is still writing from blocking on a full terminal.
      std::string ignored;
      readUntilQuiet(pty, ignored, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) finished.status = 128 + WTERMSIG(status);
    finished.peakKilobytes = usage.ru_maxrss;
    pty.pid = -1;
  }
  if (pty.master >= 0) close(pty.master);
  pty.master = -1;
  return finished;
}
