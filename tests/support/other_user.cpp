#include "tests/support/other_user.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* setpriv = "/usr/bin/setpriv";

}  // namespace

std::vector<std::string> runAs(const OtherUser& user) {
  std::vector<std::string> command = {setpriv, "--reuid=" + std::to_string(user.uid),
                                      "--regid=" + std::to_string(user.gid)};
  if (user.groups.empty()) {
    command.push_back("--clear-groups");
  } else {
    std::string groups;
    for (gid_t group : user.groups) groups += (groups.empty() ? "" : ",") + std::to_string(group);
    command.push_back("--groups=" + groups);
  }
  return command;
}

std::string whyNotRunAs(const OtherUser& user, const std::string& program, const std::string& directory) {
  if (geteuid() != 0) return "only the super-user can run a program as another user";
  if (access(setpriv, X_OK) != 0) return std::string(setpriv) + " is missing (util-linux)";
  std::vector<std::string> command = runAs(user);
  command.insert(command.end(), {"/bin/sh", "-c", "test -x \"$0\" && cd \"$1\" && test -w .", program, directory});
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  int failed = posix_spawn(&child, setpriv, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return "setpriv cannot be started";
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return "user " + std::to_string(user.uid) + " cannot run " + program + " or write in " + directory +
         " (a directory on the way closed to others?)";
}
