#pragma once
// What the tests of every layer share: a fresh program on a scripted terminal
// and a recording printer, a fresh working directory, the example data file,
// quick ways to stock the table, and expectations on how a call ends. A
// screen line without its trailing blanks, trimmedLine, comes with the
// scripted terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/inventory_table.h"
#include "tests/support/recording_printer.h"
#include "tests/support/scripted_terminal.h"

// A fresh start: program-wide values all zero, the console on a blank
// scripted terminal, the printer channel on a recording printer.
class FreshProgram : public ::testing::Test {
 protected:
  void SetUp() override;
  ScriptedTerminal terminal;
  RecordingPrinter printer;
};

// A fresh program with the mode flag as a run sets it at its start.
class AtRunStart : public FreshProgram {
 protected:
  void SetUp() override;
};

// A fresh program in a new empty directory made current, with the real file
// system calls in use; the directory goes when the test ends, and with it
// the data file's lock if the test took it.
class InWorkDirectory : public FreshProgram {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path directory;  // absolute

 private:
  std::filesystem::path previous;
};

// A work directory, and a scratch directory outside it for what a test keeps
// out of the program's directory (the files of a program's output, what it
// reads); both go when the test ends.
class WithScratchDirectory : public InWorkDirectory {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path scratch;  // absolute
};

// Makes the next count flushes of files (fsync) fail with ENOSPC, as on a
// full disk, and lets the ones after them through; in use until the test
// puts fileSystem back.
void failNextFlushes(int count);

// The whole contents of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& name);
// Makes a file hold exactly bytes; the test fails when it cannot.
void writeFile(const std::filesystem::path& name, std::string_view bytes);
// The names in the current directory.
std::set<std::string> directoryNames();

// Another run's hold on the data file: a lock on the current directory
// through a descriptor of its own, which this process's own lock must
// respect. Held from lock() until it goes.
class OtherRun {
 public:
  OtherRun();
  ~OtherRun();
  OtherRun(const OtherRun&) = delete;
  OtherRun& operator=(const OtherRun&) = delete;
  // True when it now holds the lock.
  bool lock();

 private:
  int fd_;
};

// True when name is a kept-aside name of the data file dataFile: its name, a
// point, a date and time to the minute (2026-12-25-1041), from the second
// try on a dash and the try, and ".save".
bool isKeptAsideName(std::string_view name, std::string_view dataFile = "RARE.001");

// The example data file: technician "A TECHNICIAN", number "17", two items.
inline constexpr std::string_view exampleFile =
    "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",5,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"XY-9           \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

// The example file after XY-9's quantity on hand was set to 7.
inline constexpr std::string_view changedExampleFile =
    "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",5,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"XY-9           \",\"B3  \",7,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

// Fills the program with the example file's technician and items.
void fillExample();

// Text cut or padded to width, as a fixed-width field holds it.
std::string padded(std::string_view text, std::size_t width);
// A record holding the given fields, each put in by the fixed-width rule.
InventoryRecord itemRecord(std::string_view partNumber, std::string_view bin, float have, float want,
                           std::string_view price, std::string_view description);
// Appends an item in the slot after the last.
void listItem(std::string_view partNumber, std::string_view bin = "B1", float have = 1, float want = 2,
              std::string_view price = "1.00", std::string_view description = "part");
// One item for listItems, with listItem's defaults.
struct Item {
  std::string_view partNumber;
  std::string_view bin = "B1";
  float have = 1;
  float want = 2;
  std::string_view price = "1.00";
  std::string_view description = "part";
};
// Appends the items in order.
void listItems(const std::vector<Item>& items);
// Appends count items with the part numbers P0001, P0002, ... and listItem's defaults.
void fillTable(int count = tableCapacity);
// Fills the table with count items whose fields hold every kind of content a
// data file keeps: every byte but NUL and Ctrl-Z (a double quote, which the
// save writes as an apostrophe, too), blanks before, inside and after the
// text, empty and full-width fields; quantities of every form (zero,
// negative, fractions, E notation, beyond 16 bits, the largest and the
// smallest). The technician's name and number hold code page 437 letters.
void fillEveryKindOfItem(int count = tableCapacity);
// The part numbers of slots 1..itemCount, trailing blanks removed.
std::vector<std::string> listedPartNumbers();

// Line row of the console's screen as it stands now, without trailing blanks.
std::string consoleLine(int row);

// How a call ended, for the expectations below.
struct CallEnding {
  enum Kind { returned, runFailure, printerFailure, runBreak, runInterrupted, otherException } kind = returned;
  std::string message;   // of a failure, or what() of another exception
  int signal = 0;        // of RunInterrupted
  std::string reason{};  // of PrinterFailure
};
// Runs call and tells how it ended.
CallEnding endingOf(const std::function<void()>& call);

// Checks that call ends as expected does, and otherwise says how it ended
// instead. The formatter of the expectations below.
::testing::AssertionResult endsAs(const char*, const char*, const char*, const char* statement,
                                  const std::function<void()>& call, const CallEnding& expected);

// Expects statement to end the run with a RunFailure of exactly message.
#define EXPECT_FAILURE(statement, message) \
  EXPECT_PRED_FORMAT3(                     \
      endsAs, #statement, [&] { statement; }, (CallEnding{CallEnding::runFailure, std::string(message), 0}))

// Expects statement to throw a PrinterFailure of exactly message.
#define EXPECT_PRINTER_FAILURE(statement, message) \
  EXPECT_PRED_FORMAT3(                             \
      endsAs, #statement, [&] { statement; }, (CallEnding{CallEnding::printerFailure, std::string(message), 0}))

// Runs statement (a section, a screen, an entry) until the scripted keys are
// used up; fails when it ends any other way.
#define EXPECT_RUNS_OUT_OF_KEYS(statement) \
  EXPECT_PRED_FORMAT3(                     \
      endsAs, #statement, [&] { statement; }, (CallEnding{CallEnding::runInterrupted, "", 0}))

// Expects statement to end the run for the ending signal number signal.
#define EXPECT_ENDING_SIGNAL(statement, signal) \
  EXPECT_PRED_FORMAT3(                          \
      endsAs, #statement, [&] { statement; }, (CallEnding{CallEnding::runInterrupted, "", (signal)}))
