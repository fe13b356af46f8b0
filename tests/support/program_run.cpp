/*
 * Starts a program with posix_spawn, its standard streams tied to files, waits for it to end and
 * reads the files back into a ProgramRun. runWithinMemory() builds on runProgram(): it wraps a
 * shell command line in a memory limit, runs it through the measuring helper and takes the peak
 * from a file in scratch. expectWithinMemoryLimit() then judges that figure. Both memory functions
 * depend on whether the build uses the address sanitizer.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/fixtures.h"

extern char** environ;

namespace {

// False in a build with the sanitizers, whose own memory would hide the
// program's.
bool memoryIsTheProgramsOwn() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

}  // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, const std::filesystem::path& scratch,
                      const std::string& outFile, const std::string& inFile) {
  const std::string outPath = outFile.empty() ? (scratch / "out").string() : outFile;
  const std::string errPath = (scratch / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added, so relative paths in the opens above are still
  // resolved in the caller's directory, while a relative program path is looked up after the
  // change.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so all must not change until the spawn is done.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (char** variable = environ; *variable; ++variable) {
    // The '=' belongs to the prefix, so TERM=xterm is dropped while TERMINFO=/x stays.
    if (std::string(*variable).rfind("TERM=", 0) != 0) environment.push_back(*variable);
  }
  environment.push_back(nullptr);

  ProgramRun ran;
  pid_t child = -1;
  int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // Nothing was started, so there is nothing to wait for and ran keeps its status of -1.
  if (failed != 0) return ran;
  int status = 0;
  waitpid(child, &status, 0);
  // Exit status 3 gives 3; death by SIGKILL (9) gives 137.
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (outFile.empty()) ran.out = readFile(outPath);
  ran.err = readFile(errPath);
  return ran;
}

void expectWithinMemoryLimit(long peakKiB, const std::string& what) {
  if (!memoryIsTheProgramsOwn()) return;
  // A peak of 0 means that nothing was measured, which must not pass as low use.
  EXPECT_GT(peakKiB, 0) << what;
  EXPECT_LT(peakKiB, peakMemoryLimitKiB) << what;
}

ProgramRun runWithinMemory(const std::string& peakMemory, const std::string& program, const std::string& commandLine,
                           const std::string& file, const std::filesystem::path& directory,
                           const std::filesystem::path& scratch, long& peakKiB) {
  const std::string peakFile = (scratch / "peak").string();
  // Both limits come to 1 GiB. Sanitizer options already in the environment are kept, with the new
  // one appended after a colon.
  const std::string limit = memoryIsTheProgramsOwn()
                                ? "ulimit -v 1048576 && "
                                : "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=1024\" && ";
  ProgramRun ran =
      runProgram(peakMemory, {peakFile, "/bin/sh", "-c", limit + commandLine, program, file}, directory, scratch);
  // The leading "0" lets stol() accept an empty file as 0; "5120" becomes "05120", still read as
  // decimal 5120.
  peakKiB = std::stol("0" + readFile(peakFile));
  return ran;
}
