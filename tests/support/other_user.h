#pragma once
// Programs run as another user through setpriv, for tests of what the
// program does for users whom file permissions bind (they do not bind the
// super-user). It takes the super-user, and no account: a user here is a
// user id, a group id and supplementary groups, whether or not the system
// names them. That user must reach both the program and the directory it
// runs in, which a checkout inside a private directory (one made by
// mktemp -d, a home directory used through sudo) keeps from it.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct OtherUser {
  uid_t uid = 65534;          // nobody
  gid_t gid = 65534;          // nogroup
  std::vector<gid_t> groups;  // supplementary groups
};

// A program made ready to run as user in a directory. When the user cannot
// reach the program where it is, it is copied under its own name into a
// directory of its own in the temporary directory, which goes with this.
class ProgramAsUser {
 public:
  ProgramAsUser(const OtherUser& user, const std::filesystem::path& program, const std::filesystem::path& directory);
  ~ProgramAsUser();
  ProgramAsUser(const ProgramAsUser&) = delete;
  ProgramAsUser& operator=(const ProgramAsUser&) = delete;

  // Why the program cannot run as the user in the directory, for
  // GTEST_SKIP(); empty when it can.
  const std::string& unavailable() const { return unavailable_; }
  // The program or its copy: what the user runs.
  const std::string& program() const { return program_; }
  // argv run as the user: setpriv's command line before it. Start it in the
  // directory.
  std::vector<std::string> command(std::vector<std::string> argv) const;

 private:
  OtherUser user_;
  std::string program_;
  std::string unavailable_;
  std::filesystem::path copyDirectory_;
};
