/*
 * Drives firstRunSetup through a scripted terminal: keys are queued with terminal.press before the
 * call, which takes them as its answers. The setup asks for name and number, stores them in the
 * program-wide state and keeps them in a rescue file, while the data file itself is not written
 * until saveDataFile runs. The tests check the screen, that state and the files, and what a break
 * half way leaves.
 */
#include "store/first_run_setup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/inventory_table.h"
#include "terminal/console.h"
#include "terminal/run_ending.h"
#include "tests/support/fixtures.h"

namespace {

using FirstRunSetup = InWorkDirectory;

// The header line of a first run's rescue file with name and number.
std::string headerLine(const std::string& name, const std::string& number) {
  return "\"" + padded(name, 15) + "\",\"" + padded(number, 4) +
         "\",0,1,\"no                             \",\"no      \"\r\n";
}

TEST_F(FirstRunSetup, AsksForNameAndNumberAndKeepsThemWhole) {
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  std::string keptAtNumber;
  terminal.atWait = [&](const ScreenModel&) {
    if (terminal.lineText(6) == "  your tech number?") keptAtNumber = readFile("RARE.001.save");
  };
  // The 27 characters of the name, more than the 15 of the data file's field, stay whole in
  // memory. The spaces before 0017 show on the screen but are not stored.
  terminal.press("Marguerite Technician-Smith\r  0017\r");
  EXPECT_EQ(firstRunSetup(), Screen::startSection);
  EXPECT_EQ(terminal.screenText(),
            "  Binwise has detected that this is the first time you have opened\n"
            "  the data base. Your name and technician/employee number are used on all\n"
            "  printed reports. Please enter your name below as you want it to appear\n"
            "  on reports you will print. You can change it later in the update section\n"
            "  your name please? Marguerite Technician-Smith\n"
            "  your tech number?   0017\n");
  EXPECT_EQ(program.techName, "Marguerite Technician-Smith");
  EXPECT_EQ(program.techNumber, "0017");
  EXPECT_EQ(program.modeFlag, "true");
  EXPECT_EQ(program.itemCount, 0);
  EXPECT_EQ(program.previousCount, 0);
  // The data file waits for the quit; each entry is kept as it is made.
  EXPECT_EQ(keptAtNumber, headerLine("Marguerite Technician-Smith", ""));
  EXPECT_EQ(readFile("RARE.001.save"), headerLine("Marguerite Technician-Smith", "0017"));
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001.history", "RARE.001.save"}));
}

TEST_F(FirstRunSetup, ClearsTheScreenFirst) {
  printText("left over");
  terminal.press("A\rB\r");
  firstRunSetup();
  EXPECT_EQ(terminal.lineText(1), "  Binwise has detected that this is the first time you have opened");
}

TEST_F(FirstRunSetup, QuittingAtOnceWritesTheHeaderLineAlone) {
  terminal.press("A NAME OF TWENTY CHR\r17\r");
  firstRunSetup();
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001"),
            "\"A NAME OF TWENT\",\"17  \",0,1,\"no                             \",\"no      \"\r\n");
  resetProgramState();
  ASSERT_TRUE(loadDataFile());
  // Twenty characters were typed; a reload has just the 15 that fit the file.
  EXPECT_EQ(program.techName, "A NAME OF TWENT");
  EXPECT_EQ(program.techNumber, "17  ");
  EXPECT_EQ(program.itemCount, 0);
}

TEST_F(FirstRunSetup, BreakAtTheNameLeavesTheTechnicianUnset) {
  // \x03 is Ctrl-C. No Return came before it, so the typed part is dropped and modeFlag, "true"
  // after a finished setup, stays empty.
  terminal.press("Half a na\x03");
  EXPECT_THROW(firstRunSetup(), RunBreak);
  EXPECT_EQ(program.techName, "");
  EXPECT_EQ(program.modeFlag, "");
}

}  // namespace
