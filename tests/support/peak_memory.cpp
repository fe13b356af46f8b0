// peak_memory FILE PROGRAM [ARGUMENT...] runs PROGRAM with its arguments,
// writes its peak resident memory in KiB to FILE (the largest of it and of
// what it waited for) and ends as PROGRAM did, 128 plus the signal's number
// when a signal ended it.
//
// A program started straight from a large process, such as a test, counts
// that process's memory as its own: a process started by vfork, as
// posix_spawn starts it, takes the peak of the process it shares memory with
// into its own at exec. Started from this small one, it counts its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_memory FILE PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 127;
  }
  std::FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr) return 127;
  std::fprintf(file, "%ld\n", usage.ru_maxrss);
  if (std::fclose(file) != 0) return 127;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
