// The built program beside a neighbour who may write its directory: a link
// put at the data file's name while a run or an import works is never
// followed. The save fails, nothing is written through the link, and the
// run's work stays in the rescue file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/other_user.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;

const char* const menuPrompt = "             enter number?";
// The technician's own file, here another inventory.
const std::string victimBytes(exampleFile);
const std::string partsCsv = "Part number,Bin,Have,Want\r\nNEW-1,A1,1,2\r\n";

// Waits for prompt, then types keys; false when it never shows.
bool answer(PtySession& session, const std::string& prompt, const std::string& keys) {
  if (!session.waitFor(prompt)) return false;
  session.send(keys);
  return true;
}

// Ends a report with a key, after its brief delay, in which keys typed are
// thrown away.
void dismissReport(PtySession& session) {
  session.pump(1000);
  session.send("x");
}

// The program runs in the test's own directory beside the technician's
// file; its standard error and the files of a command go to the scratch
// directory.
class PlantedLink : public WithScratchDirectory {
 protected:
  void SetUp() override {
    WithScratchDirectory::SetUp();
    writeFile("victim", victimBytes);
  }

  // The program with its standard error kept in the scratch directory.
  PtyOptions programOptions() const {
    PtyOptions options;
    options.argv = {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", BINWISE_BINARY, (scratch / "err").string()};
    options.directory = directory.string();
    return options;
  }

  // The neighbour links RARE.001 to the technician's file.
  void linkAs(const ProgramAsUser& neighbour) {
    const std::vector<std::string> link = neighbour.command({neighbour.program(), "-s", "victim", "RARE.001"});
    const ProgramRun planted =
        runProgram(link[0], std::vector<std::string>(link.begin() + 1, link.end()), directory, scratch);
    ASSERT_EQ(planted.status, 0) << planted.err;
    struct stat status {};
    ASSERT_EQ(lstat("RARE.001", &status), 0);
    ASSERT_EQ(status.st_uid, OtherUser{}.uid);
  }

  // The victim as it was, and no backup made of it.
  void expectVictimUntouched() {
    EXPECT_EQ(readFile("victim"), victimBytes);
    EXPECT_FALSE(fs::exists(fs::symlink_status("victim.bak")));
    EXPECT_TRUE(fs::is_symlink("RARE.001"));
    EXPECT_EQ(fs::read_symlink("RARE.001"), "victim");
  }
};

// The first run in a sticky directory that everyone may write: while the
// technician is at the main menu, another user links RARE.001 to one of the
// technician's files. The quit fails and goes back to the main menu; the
// work is in RARE.001.save when the run ends.
TEST_F(PlantedLink, LinkPutThereByAnotherUserDuringTheRunIsNeverFollowed) {
  ASSERT_EQ(chmod(directory.c_str(), 01777), 0);
  const ProgramAsUser neighbour(OtherUser{}, "/bin/ln", directory);
  if (!neighbour.unavailable().empty()) GTEST_SKIP() << neighbour.unavailable();

  PtySession session(programOptions());
  ASSERT_TRUE(answer(session, "your name please?", "A TECHNICIAN\r"));
  ASSERT_TRUE(answer(session, "your tech number?", "17\r"));
  // The key that ends the pause waits in the menu's entry.
  ASSERT_TRUE(answer(session, "push a key", "6"));
  ASSERT_TRUE(session.waitFor("enter number? 6"));

  linkAs(neighbour);
  session.send("\r");
  ASSERT_TRUE(session.waitFor("Hit any key to return to main menu")) << session.screenText();
  const std::string screen = session.screenText();
  EXPECT_NE(screen.find("Path/File access error"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Your work is kept in RARE.001.save"), std::string::npos) << screen;
  dismissReport(session);
  ASSERT_TRUE(answer(session, menuPrompt, "\x03"));  // break
  ASSERT_TRUE(session.waitFor("Hit any key to return to system"));
  dismissReport(session);
  EXPECT_EQ(session.waitExit(), 130);

  expectVictimUntouched();
  EXPECT_EQ(readFile("RARE.001.save"),
            "\"A TECHNICIAN   \",\"17  \",0,1,\"no                             \",\"no      \"\r\n");
  EXPECT_NE(readFile(scratch / "err").find("the work of this run is kept in RARE.001.save"), std::string::npos)
      << readFile(scratch / "err");
  ASSERT_EQ(chmod(directory.c_str(), 0700), 0);
}

// Another user's link there from before the start is not followed either,
// in a sticky directory that everyone may write: the start ends as for a
// file the technician may not read, whether or not the kernel would have
// refused the link.
TEST_F(PlantedLink, AnotherUsersLinkInAStickyDirectoryEndsTheStart) {
  ASSERT_EQ(chmod(directory.c_str(), 01777), 0);
  const ProgramAsUser neighbour(OtherUser{}, "/bin/ln", directory);
  if (!neighbour.unavailable().empty()) GTEST_SKIP() << neighbour.unavailable();
  linkAs(neighbour);

  PtySession session(programOptions());
  ASSERT_TRUE(session.waitFor("Hit any key to return to system")) << session.screenText();
  EXPECT_EQ(session.line(2), "Path/File access error");
  dismissReport(session);
  EXPECT_EQ(session.waitExit(), 1);
  EXPECT_EQ(readFile(scratch / "err"), "binwise: RARE.001: Path/File access error\n");
  expectVictimUntouched();
  EXPECT_FALSE(fs::exists("RARE.001.save"));
  ASSERT_EQ(chmod(directory.c_str(), 0700), 0);
}

// Opens the writing end of the pipe at path once a reader has opened it;
// -1 when none has within ten seconds.
int openOnceRead(const fs::path& path) {
  for (int tries = 0; tries < 1000; ++tries) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, 0);
      return fd;
    }
    if (errno != ENXIO) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// An import takes the lock and loads the data file before it reads the CSV
// file, here a pipe: a link put at RARE.001 meanwhile is not the one its
// lock saw, and the import is refused.
TEST_F(PlantedLink, LinkPutThereDuringAnImportIsNeverFollowed) {
  writeFile("RARE.001", exampleFile);
  const fs::path csv = scratch / "parts.csv";
  ASSERT_EQ(mkfifo(csv.c_str(), 0600), 0);
  ProgramRun imported;
  std::thread import([&] { imported = runProgram(BINWISE_BINARY, {"--import", csv.string()}, directory, scratch); });
  const int fd = openOnceRead(csv);
  if (fd >= 0) {
    fs::create_symlink("victim", "put");
    fs::rename("put", "RARE.001");
    EXPECT_EQ(write(fd, partsCsv.data(), partsCsv.size()), static_cast<ssize_t>(partsCsv.size()));
    close(fd);
  }
  import.join();
  ASSERT_GE(fd, 0) << "the import never read its file: " << imported.err;
  EXPECT_EQ(imported.status, 1);
  EXPECT_EQ(imported.out, "");
  EXPECT_EQ(imported.err, "binwise: RARE.001: Path/File access error\n");
  expectVictimUntouched();
}

}  // namespace
