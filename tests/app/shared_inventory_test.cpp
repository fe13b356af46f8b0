// The built program used by more than one user: a shared inventory saved by
// another member of its group, and a directory its user may not read. Each
// user is played by the super-user through setpriv.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/other_user.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"

namespace {

constexpr gid_t sharedGroup = 4322;
// The owner of the shared inventory, and another member of its group.
const OtherUser owner{4321, 4321, {sharedGroup}};
const OtherUser member{65534, 65534, {sharedGroup}};

const std::string partsCsv = "Part number,Bin,Have,Want\r\nNEW-1,A1,1,2\r\n";

// The program's directory is the test's own; standard output and error go
// to files in the scratch directory beside it.
class SharedInventoryTest : public WithScratchDirectory {
 protected:
  ProgramRun runAsUser(const ProgramAsUser& user, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {user.program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> command = user.command(argv);
    return runProgram(command[0], std::vector<std::string>(command.begin() + 1, command.end()), directory, scratch);
  }
};

struct stat statusOf(const char* path) {
  struct stat status {};
  EXPECT_EQ(stat(path, &status), 0) << path;
  return status;
}

// A saves, B saves: the file stays the group's, so A can go on with it.
TEST_F(SharedInventoryTest, MemberOfTheGroupSavesAndTheGroupKeepsTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user can make a directory of another owner and group";
  ASSERT_EQ(chown(directory.c_str(), owner.uid, sharedGroup), 0);
  ASSERT_EQ(chmod(directory.c_str(), 0775), 0);
  const ProgramAsUser asOwner(owner, BINWISE_BINARY, directory);
  const ProgramAsUser asMember(member, BINWISE_BINARY, directory);
  for (const ProgramAsUser* user : {&asOwner, &asMember}) {
    if (!user->unavailable().empty()) GTEST_SKIP() << user->unavailable();
  }
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chown("RARE.001", owner.uid, sharedGroup), 0);
  ASSERT_EQ(chmod("RARE.001", 0660), 0);
  writeFile("parts.csv", partsCsv);
  ASSERT_EQ(chmod("parts.csv", 0644), 0);

  ProgramRun imported = runAsUser(asMember, {"--import", "parts.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  struct stat saved = statusOf("RARE.001");
  EXPECT_EQ(saved.st_uid, member.uid) << "the owner cannot be given away";
  EXPECT_EQ(saved.st_gid, sharedGroup);
  EXPECT_EQ(saved.st_mode & 07777, 0660u);
  struct stat backup = statusOf("RARE.001.bak");
  EXPECT_EQ(backup.st_uid, owner.uid) << "the file replaced, as it was";
  EXPECT_EQ(backup.st_gid, sharedGroup);

  ProgramRun exported = runAsUser(asOwner, {"--export"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.err, "");
  EXPECT_NE(exported.out.find("\r\nNEW-1,A1,1,2,"), std::string::npos) << exported.out;
}

// Without read permission on its directory the run has no lock, and says so
// as it starts; the run itself goes on as ever.
TEST_F(SharedInventoryTest, DirectoryThatCannotBeReadIsToldAtTheStart) {
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chmod("RARE.001", 0666), 0);
  writeFile("parts.csv", partsCsv);
  ASSERT_EQ(chmod("parts.csv", 0644), 0);
  ASSERT_EQ(chmod(directory.c_str(), 0333), 0);
  const ProgramAsUser user(OtherUser{}, BINWISE_BINARY, directory);
  if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
  const std::string notice =
      "binwise: .: Permission denied; the data file is not locked, so another run of binwise may use it at the "
      "same time\n";

  PtyOptions options;
  options.argv = user.command({"/bin/sh", "-c", "exec \"$0\" 2>err", user.program()});
  options.directory = directory.string();
  {
    PtySession session(options);
    ASSERT_TRUE(session.waitFor("push a key"));
    session.send("x");
    ASSERT_TRUE(session.waitFor("             enter number?"));
    session.send("\x03");
    ASSERT_TRUE(session.waitFor("Hit any key to return to system"));
    session.pump(1000);
    session.send("x");
    EXPECT_EQ(session.waitExit(), 130);
  }
  EXPECT_EQ(readFile("err"), notice);

  // The import too, before what it says of the file.
  ProgramRun imported = runAsUser(user, {"--import", "parts.csv"});
  EXPECT_EQ(imported.err.substr(0, notice.size()), notice);
  ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
}

}  // namespace
