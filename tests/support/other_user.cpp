/*
 * Finds out whether a program can be run as another user in a directory, and makes that possible
 * with a copy if need be. The constructor of ProgramAsUser tries each condition by really running
 * a small shell command through setpriv, and stops at the first that fails with the reason in
 * unavailable_. runAs builds the setpriv command line both for these trials and for the one
 * command hands to the test. The object owns the copy, so it must outlive the runs that use it.
 */
#include "tests/support/other_user.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A full path, since posix_spawn does not search PATH.
constexpr const char* setpriv = "/usr/bin/setpriv";

// The start of a command line that runs the program after it as user.
std::vector<std::string> runAs(const OtherUser& user) {
  std::vector<std::string> command = {setpriv, "--reuid=" + std::to_string(user.uid),
                                      "--regid=" + std::to_string(user.gid)};
  // The groups are stated even when there are none, so that the caller's own do not pass to the
  // user. Groups 4 and 27 give "--groups=4,27".
  if (user.groups.empty()) {
    command.push_back("--clear-groups");
  } else {
    std::string groups;
    for (gid_t group : user.groups) groups += (groups.empty() ? "" : ",") + std::to_string(group);
    command.push_back("--groups=" + groups);
  }
  return command;
}

// True when argv, run as user in directory (entered before becoming the
// user, as a test's run does), ends with status 0. Its output goes nowhere.
bool succeedsAs(const OtherUser& user, const std::vector<std::string>& argv, const fs::path& directory) {
  std::vector<std::string> all = runAs(user);
  all.insert(all.end(), argv.begin(), argv.end());
  std::vector<char*> pointers;
  // The pointers lead into the strings of all, which must not change or grow from here until the
  // spawn.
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
  // posix_spawn returns the error number itself and leaves no child to wait for.
  if (failed != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // An end by a signal counts as failure, like a nonzero status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every directory on the way to program searchable by user, and program executable.
bool canRun(const OtherUser& user, const std::string& program, const fs::path& directory) {
  // The first argument after the script becomes $0, so the path needs no quoting of its own. The
  // user does the looking, with the user's own rights.
  return succeedsAs(user, {"/bin/sh", "-c", "test -x \"$0\"", program}, directory);
}

}  // namespace

ProgramAsUser::ProgramAsUser(const OtherUser& user, const fs::path& program, const fs::path& directory)
    : user_(user), program_(program.string()) {
  const std::string who = "user " + std::to_string(user.uid);
  if (geteuid() != 0) {
    unavailable_ = "only the super-user can run a program as another user";
    return;
  }
  if (access(setpriv, X_OK) != 0) {
    unavailable_ = std::string(setpriv) + " is missing (util-linux)";
    return;
  }
  // Tried in "/" so that a failure here points to setpriv, not to the directory tested next.
  if (!succeedsAs(user, {"/bin/sh", "-c", ":"}, "/")) {
    unavailable_ = "setpriv cannot run a program as " + who;
    return;
  }
  if (!succeedsAs(user, {"/bin/sh", "-c", "test -w . && test -x ."}, directory)) {
    unavailable_ = who + " cannot enter and write in " + directory.string();
    return;
  }
  if (canRun(user, program_, directory)) return;

  std::string made = (fs::temp_directory_path() / "binwise-other-user-XXXXXX").string();
  if (mkdtemp(made.data()) == nullptr) {
    unavailable_ = who + " cannot reach " + program_ + ", and no directory can be made for a copy";
    return;
  }
  // Noted as soon as it exists, so the destructor removes it even if a later step fails.
  copyDirectory_ = made;
  const fs::path copy = copyDirectory_ / program.filename();
  // mkdtemp gives rights to the owner alone; the other user needs to search the directory and to
  // read and run the copy.
  const fs::perms readAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
  std::error_code failed;
  fs::permissions(copyDirectory_, readAndRun, failed);
  // Each step runs only if the one before succeeded, and the first error is kept in failed.
  if (!failed) fs::copy_file(program, copy, failed);
  if (!failed) fs::permissions(copy, readAndRun, failed);
  // Tried again as the user, because the way to the temporary directory may be closed to them too.
  if (failed || !canRun(user, copy.string(), directory)) {
    unavailable_ = who + " can reach neither " + program_ + " nor its copy " + copy.string();
    return;
  }
  // Changed only now, so the message above can still name the original.
  program_ = copy.string();
}

ProgramAsUser::~ProgramAsUser() {
  if (copyDirectory_.empty()) return;
  std::error_code ignored;
  fs::remove_all(copyDirectory_, ignored);
}

std::vector<std::string> ProgramAsUser::command(std::vector<std::string> argv) const {
  // Only puts the setpriv part in front; the caller passes program() as the first of argv.
  std::vector<std::string> all = runAs(user_);
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}
