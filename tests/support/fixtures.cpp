/*
 * Builds the surroundings a test runs in and takes them down again. Each fixture's SetUp runs its
 * base's first and adds one layer: program state with terminal and printer, then a temporary
 * current directory, then a scratch directory. The helpers for items write straight into the
 * global program, whose slots are counted from 1, so they rest on the reset made by FreshProgram.
 * The global fileSystem can be changed by failNextFlushes and is put back in TearDown. The checks
 * on endings turn exceptions into CallEnding values, which endsAs compares and describe puts into
 * words.
 */
#include "tests/support/fixtures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "store/data_file_lock.h"
#include "store/file_system.h"
#include "terminal/console.h"
#include "terminal/printer.h"
#include "terminal/run_ending.h"

// The terminal and printer are members, and googletest builds a new fixture object for each test,
// so no keys or output carry over.
void FreshProgram::SetUp() {
  resetProgramState();
  useTerminal(terminal);
  setUpScreen();
  usePrinter(printer);
}

// The flag is set after the base's SetUp, whose reset of the program state would otherwise come
// later and undo it.
void AtRunStart::SetUp() {
  FreshProgram::SetUp();
  program.modeFlag = "false";
}

void InWorkDirectory::SetUp() {
  FreshProgram::SetUp();
  // Taken before the directory changes, as TearDown goes back to it.
  previous = std::filesystem::current_path();
  // mkdtemp writes the name it chose over the X's, so it needs a string that can be changed.
  std::string pattern = (std::filesystem::temp_directory_path() / "binwise-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary directory";
  // Set only once the directory exists. A failed ASSERT above returns from SetUp with it still
  // empty, and googletest runs TearDown even then.
  directory = pattern;
  std::filesystem::current_path(directory);
  fileSystem = realFileSystem();
}

void InWorkDirectory::TearDown() {
  // A lock left held would cover whatever directory comes next with its inode.
  unlockDataFile();
  // Takes out a failing fsync left by failNextFlushes.
  fileSystem = realFileSystem();
  // Leaves the directory before it is removed, so that the process is not left in one that is
  // gone.
  std::filesystem::current_path(previous);
  if (directory.empty()) return;
  // A test may have taken away the owner's rights to show that a save is refused.
  std::error_code ignored;
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  // With an error_code, a removal that fails does not throw out of TearDown.
  std::filesystem::remove_all(directory, ignored);
}

void WithScratchDirectory::SetUp() {
  InWorkDirectory::SetUp();
  std::string pattern = (std::filesystem::temp_directory_path() / "binwise-scratch-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no scratch directory";
  scratch = pattern;
}

void WithScratchDirectory::TearDown() {
  // Empty when mkdtemp failed in SetUp; the base's TearDown has to run in either case.
  if (!scratch.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  InWorkDirectory::TearDown();
}

namespace {

// How many flushes are still to fail. It lives outside the function because the replaced fsync
// reads it after failNextFlushes has returned.
int flushesToFail = 0;

}  // namespace

// With a count of 2, the first flush takes it to 1, the second to 0, and the third reaches the
// real fsync. A new call replaces what was left of the old count. The count must not be negative,
// as only 0 ends the failures.
void failNextFlushes(int count) {
  flushesToFail = count;
  fileSystem.fsync = [](int fd) {
    if (flushesToFail == 0) return realFileSystem().fsync(fd);
    --flushesToFail;
    errno = ENOSPC;
    return -1;
  };
}

// A stream that did not open yields no characters, so an absent file and an empty one look the
// same here.
std::string readFile(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, because buffered bytes may reach the file, and fail to, only now.
  out.close();
  EXPECT_TRUE(out) << "could not write " << name;
}

std::set<std::string> directoryNames() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// Checks the shape and not the calendar, so a month 99 passes. From
// "RARE.001.2026-12-25-1041-2.save" the name and ".save" are cut, leaving ".2026-12-25-1041-2": a
// point, 15 characters matched against stamp, and "-2" as the attempt.
bool isKeptAsideName(std::string_view name, std::string_view dataFile) {
  constexpr std::string_view stamp = "0000-00-00-0000";  // a digit where 0 stands
  if (!name.starts_with(dataFile) || !name.ends_with(".save")) return false;
  name.remove_prefix(dataFile.size());
  name.remove_suffix(5);
  // One more than the stamp, for the point; the loop below reads name[i + 1] and relies on this
  // length.
  if (name.size() < stamp.size() + 1 || name[0] != '.') return false;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = name[i + 1] >= '0' && name[i + 1] <= '9';
    if (stamp[i] == '0' ? !digit : name[i + 1] != stamp[i]) return false;
  }
  std::string_view attempt = name.substr(stamp.size() + 1);
  if (attempt.empty()) return true;
  // The first try carries no number, so "-1" is refused, as are a dash alone and a leading zero
  // such as "-02".
  if (attempt.size() < 2 || attempt[0] != '-' || attempt[1] == '0' || attempt == "-1") return false;
  return attempt.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

void fillExample() {
  program.techName = "A TECHNICIAN";
  program.techNumber = "17";
  program.itemCount = 0;
  listItem("AB-1234", "A12", 5, 10, "12.50", "DRUM UNIT");
  listItem("XY-9", "B3", 0, 2.5f, "7", "FUSER LAMP");
}

// The text "17" at width 4 becomes "17" and two blanks; "ABCDE" becomes "ABCD".
std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

InventoryRecord itemRecord(std::string_view partNumber, std::string_view bin, float have, float want,
                           std::string_view price, std::string_view description) {
  InventoryRecord record;
  record.partNumber = partNumber;
  record.bin = bin;
  record.have = have;
  record.want = want;
  record.price = price;
  record.description = description;
  return record;
}

void listItem(std::string_view partNumber, std::string_view bin, float have, float want, std::string_view price,
              std::string_view description) {
  // The count goes up first, so the first item lands in slot 1 and itemCount is the index of the
  // last item.
  program.itemCount = static_cast<std::int16_t>(program.itemCount + 1);
  program.table[program.itemCount] = itemRecord(partNumber, bin, have, want, price, description);
}

void listItems(const std::vector<Item>& items) {
  for (const Item& item : items) {
    listItem(item.partNumber, item.bin, item.have, item.want, item.price, item.description);
  }
}

void fillTable(int count) {
  for (int i = 1; i <= count; ++i) {
    char partNumber[16];
    std::snprintf(partNumber, sizeof partNumber, "P%04d", i);
    listItem(partNumber);
  }
}

// Field lengths and quantities follow from the item's number. Item 33 has two leading blanks (33
// is a multiple of 11), one byte of part number (33 % 16), three of bin (33 % 5), six of price (33
// % 9), and one of description (33 % 32) with " X" after it. Item 16 has an empty part number.
void fillEveryKindOfItem(int count) {
  program.techName = "J\x90R\x99ME O\"NEIL";
  program.techNumber =
      "\x9B"
      "7";
  std::string bytes;
  for (int byte = 1; byte <= 255; ++byte) {
    if (byte != 26) bytes += static_cast<char>(byte);
  }
  const float quantities[] = {
      0,     5,     -3,    2.5f,   .5f,  .05f, 1234567,       12345678,        1e7f,     .1234567f, .01234567f,
      1e-7f, 1e-8f, 40000, -32768, 9.5f, 4.6f, 3.4028235e38f, -1.1754944e-38f, 1.4e-45f, 10};
  const std::size_t forms = sizeof quantities / sizeof quantities[0];
  // Runs on from field to field and item to item, so the bytes come round in turn even though
  // single fields are short.
  std::size_t next = 0;
  // The next n bytes of all of them in turn.
  auto take = [&](std::size_t n) {
    std::string text;
    for (; n > 0; --n) text += bytes[next++ % bytes.size()];
    return text;
  };
  for (int i = 1; i <= count; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    std::string lead = i % 11 == 0 ? "  " : "";
    listItem(lead + take(n % 16), take(n % 5), quantities[n % forms], quantities[(n * 7) % forms], take(n % 9),
             lead + take(n % 32) + (i % 3 == 0 ? " X" : ""));
  }
}

std::vector<std::string> listedPartNumbers() {
  std::vector<std::string> partNumbers;
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    std::string partNumber = program.table[slot].partNumber.str();
    // For a field of blanks alone find_last_not_of gives npos; adding 1 wraps it to 0, and the
    // whole text is erased.
    partNumber.erase(partNumber.find_last_not_of(' ') + 1);
    partNumbers.push_back(partNumber);
  }
  return partNumbers;
}

std::string consoleLine(int row) { return trimmedLine(consoleScreen(), row); }

// The handlers for the program's own types stand before the general ones, which would otherwise
// hide the kind. What call throws stops here, so the test goes on.
CallEnding endingOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunFailure& failure) {
    return {CallEnding::runFailure, failure.message, 0};
  } catch (const PrinterFailure& failure) {
    return {CallEnding::printerFailure, failure.message, 0, failure.reason};
  } catch (const RunBreak&) {
    return {CallEnding::runBreak, "", 0};
  } catch (const RunInterrupted& interrupted) {
    return {CallEnding::runInterrupted, "", interrupted.signal};
  } catch (const std::exception& exception) {
    return {CallEnding::otherException, exception.what(), 0};
  } catch (...) {
    return {CallEnding::otherException, "(not a std::exception)", 0};
  }
  return {};
}

namespace {

std::string describe(const CallEnding& ending) {
  switch (ending.kind) {
    case CallEnding::returned:
      return "returns";
    case CallEnding::runFailure:
      return "throws RunFailure " + ::testing::PrintToString(ending.message);
    case CallEnding::printerFailure:
      return "throws PrinterFailure " + ::testing::PrintToString(ending.message);
    case CallEnding::runBreak:
      return "throws RunBreak";
    case CallEnding::runInterrupted:
      // Signal 0 marks the end of the scripted keys; other values are real signal numbers.
      if (ending.signal == 0) return "waits for a key once the script is used up (RunInterrupted)";
      return "throws RunInterrupted with signal " + std::to_string(ending.signal);
    case CallEnding::otherException:
      return "throws another exception: " + ending.message;
  }
  return "ends in an unknown way";
}

}  // namespace

::testing::AssertionResult endsAs(const char*, const char*, const char*, const char* statement,
                                  const std::function<void()>& call, const CallEnding& expected) {
  const CallEnding actual = endingOf(call);
  // The reason of a PrinterFailure is not compared; a test that cares about it reads it from
  // endingOf.
  if (actual.kind == expected.kind && actual.message == expected.message && actual.signal == expected.signal) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "Expected: " << statement << " " << describe(expected) << "\n"
                                       << "  Actual: it " << describe(actual);
}

// Opens the directory current at this moment, so it must be built after the work directory is
// entered. An flock lock belongs to the open file description, which is why a separate open
// conflicts with a lock held by the same process.
OtherRun::OtherRun() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

// Closing the descriptor also gives up the lock.
OtherRun::~OtherRun() { close(fd_); }

// LOCK_NB makes a lock held elsewhere give false at once; waiting for a holder in this same
// process would never end.
bool OtherRun::lock() { return flock(fd_, LOCK_EX | LOCK_NB) == 0; }
