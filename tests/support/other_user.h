#pragma once
// Programs run as another user through setpriv, for tests of what the
// program does for users other than the one that owns its files. It takes
// the super-user, and no account: a user here is a user id, a group id and
// supplementary groups, whether or not the system names them.

#include <sys/types.h>

#include <string>
#include <vector>

struct OtherUser {
  uid_t uid = 65534;          // nobody
  gid_t gid = 65534;          // nogroup
  std::vector<gid_t> groups;  // supplementary groups
};

// The start of a command line that runs the program after it as user.
std::vector<std::string> runAs(const OtherUser& user);

// Why user cannot run program in directory, for a test to skip with: this
// process is not the super-user, setpriv is missing, or user may not run
// the program or enter the directory (a checkout in a private directory);
// empty when it can.
std::string whyNotRunAs(const OtherUser& user, const std::string& program, const std::string& directory);
