#pragma once
// The user nobody, for tests that need a user whom file permissions bind
// (they do not bind the super-user). Only the super-user can become nobody,
// through setpriv, and nobody must reach both the program and the directory
// it runs in, which a checkout inside a private directory (one made by
// mktemp -d, a home directory used through sudo) keeps from it.

#include <filesystem>
#include <string>
#include <vector>

// A program made ready to run as nobody in a directory. When nobody cannot
// reach the program where it is, it is copied under its own name into a
// directory of its own in the temporary directory, which goes with this.
class AsNobody {
 public:
  AsNobody(const std::filesystem::path& program, const std::filesystem::path& directory);
  ~AsNobody();
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;

  // Why the program cannot run as nobody in the directory, for GTEST_SKIP();
  // empty when it can.
  const std::string& unavailable() const { return unavailable_; }
  // The program or its copy: what nobody runs.
  const std::string& program() const { return program_; }
  // argv run as nobody: setpriv's command line before it. Start it in the
  // directory.
  std::vector<std::string> command(std::vector<std::string> argv) const;

 private:
  std::string program_;
  std::string unavailable_;
  std::filesystem::path copyDirectory_;
};
