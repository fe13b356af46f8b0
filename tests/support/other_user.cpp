#include "tests/support/other_user.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> asNobody(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return argv;
}

// True when argv, run as nobody in directory (entered before becoming
// nobody, as a test's run does), ends with status 0. Its output goes nowhere.
bool succeedsAsNobody(const std::vector<std::string>& argv, const fs::path& directory) {
  std::vector<std::string> all = asNobody(argv);
  std::vector<char*> pointers;
  for (std::string& argument : all) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = -1;
  const int failed = posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every directory on the way to program searchable by nobody, and program executable.
bool nobodyCanRun(const std::string& program, const fs::path& directory) {
  return succeedsAsNobody({"/bin/sh", "-c", "test -x \"$0\"", program}, directory);
}

}  // namespace

AsNobody::AsNobody(const fs::path& program, const fs::path& directory) : program_(program.string()) {
  if (geteuid() != 0) {
    unavailable_ = "only the super-user can run a program as the user nobody";
    return;
  }
  if (!succeedsAsNobody({"/bin/sh", "-c", ":"}, "/")) {
    unavailable_ = "setpriv cannot run a program as the user nobody";
    return;
  }
  if (!succeedsAsNobody({"/bin/sh", "-c", "test -w . && test -x ."}, directory)) {
    unavailable_ = "the user nobody cannot enter and write in " + directory.string();
    return;
  }
  if (nobodyCanRun(program_, directory)) return;

  std::string made = (fs::temp_directory_path() / "binwise-nobody-XXXXXX").string();
  if (mkdtemp(made.data()) == nullptr) {
    unavailable_ = "the user nobody cannot reach " + program_ + ", and no directory can be made for a copy";
    return;
  }
  copyDirectory_ = made;
  const fs::path copy = copyDirectory_ / program.filename();
  const fs::perms readAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
  std::error_code failed;
  fs::permissions(copyDirectory_, readAndRun, failed);
  if (!failed) fs::copy_file(program, copy, failed);
  if (!failed) fs::permissions(copy, readAndRun, failed);
  if (failed || !nobodyCanRun(copy.string(), directory)) {
    unavailable_ = "the user nobody can reach neither " + program_ + " nor its copy " + copy.string();
    return;
  }
  program_ = copy.string();
}

AsNobody::~AsNobody() {
  if (copyDirectory_.empty()) return;
  std::error_code ignored;
  fs::remove_all(copyDirectory_, ignored);
}

std::vector<std::string> AsNobody::command(std::vector<std::string> argv) const { return asNobody(std::move(argv)); }
