// The built program killed with SIGKILL at random moments while a
// technician enters, deletes, updates and sorts items on a pseudo-terminal.
// After every kill the work on the disk, the rescue file (or the data file
// while there is none), is bit for bit the table after the last change that
// the screen confirmed before the kill, or after one of the changes then in
// progress: never anything older, never a torn file. Each next start offers
// the work back; the test takes it up and works on from there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "store/history.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;

const char* const menuPrompt = "             enter number?";

// An item as the technician enters it.
struct Part {
  std::string partNumber;
  std::string bin = "B1";
  int have = 5;
};

// The table as the technician's work has made it.
struct Table {
  std::string name = "A TECHNICIAN";
  std::string number = "17";
  std::vector<Part> items;
};

// The bytes a save writes for table.
std::string bytesOf(const Table& table) {
  resetProgramState();
  program.techName = table.name;
  program.techNumber = table.number;
  for (const Part& part : table.items) {
    listItem(part.partNumber, part.bin, static_cast<float>(part.have), 7, "1.50", "DESC");
  }
  return dataFileContent();
}

// Puts the items in part-number order, as the section menu does (the part
// numbers are all different); true when that moved any.
bool sortItems(Table& table) {
  std::vector<Part> sorted = table.items;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Part& a, const Part& b) { return padded(a.partNumber, 15) < padded(b.partNumber, 15); });
  bool moved = false;
  for (std::size_t i = 0; i < sorted.size(); ++i) moved = moved || sorted[i].partNumber != table.items[i].partNumber;
  table.items = sorted;
  return moved;
}

Part& partNamed(Table& table, const std::string& partNumber) {
  return *std::find_if(table.items.begin(), table.items.end(),
                       [&](const Part& part) { return part.partNumber == partNumber; });
}

// Keys sent in one go, with the screen that shows that all of them have
// been taken, and the table after each change they make, in order.
struct Phase {
  std::string keys;
  std::function<bool(const PtySession&)> confirmed;
  std::vector<Table> changes;
};

// The main menu with text typed at its entry: everything before is done.
std::function<bool(const PtySession&)> menuShowing(const std::string& typed) {
  const std::string line = typed.empty() ? std::string(menuPrompt) : std::string(menuPrompt) + " " + typed;
  return [line](const PtySession& session) { return session.line(17) == line; };
}

// Pumps the session until confirmed says so; false after the time out.
bool waitUntil(PtySession& session, const std::function<bool(const PtySession&)>& confirmed) {
  for (int waited = 0; waited < 10000; waited += 5) {
    if (confirmed(session)) return true;
    session.pump(5);
  }
  return confirmed(session);
}

// Makes the steps of the technician's work from the main menu back to it,
// each ended by a marker typed at the menu's entry that the next step
// erases first, so that every step ends on a screen of its own.
class Technician {
 public:
  explicit Technician(unsigned seed) : random_(seed) {}

  // The next step's phases from table, which ends as the last phase leaves it.
  std::vector<Phase> nextStep(Table& table) {
    const std::string erase(marker_.size(), '\x7f');
    marker_ = "k" + std::to_string(++steps_);
    const int kind = table.items.size() < 3 ? 0 : static_cast<int>(random_() % 6);
    if (kind == 0 || table.items.empty()) return enter(table, erase);
    Part& part = table.items[random_() % table.items.size()];
    switch (kind) {
      case 1:
        return remove(table, part.partNumber, erase);
      case 2:
        return quantity(table, part, erase);
      case 3:
        return bin(table, part, erase);
      case 4:
        return technician(table, erase);
      default:
        return rename(table, part, erase);
    }
  }

  unsigned pick(unsigned below) { return random_() % below; }

  // A session starts afresh, at a menu with nothing typed.
  void startSession() { marker_.clear(); }

 private:
  // A part number not used before, in no particular order.
  std::string freshPartNumber() { return "P" + std::to_string(100 + (random_() % 9) * 100 + ++names_); }

  std::vector<Phase> enter(Table& table, const std::string& erase) {
    Phase phase{erase + "2\r1\r", menuShowing(marker_), {}};
    const std::string partNumber = freshPartNumber();
    phase.keys += partNumber + "\rB1\r5\r7\r1.50\rDESC\r\r3\r" + marker_;
    if (sortItems(table)) phase.changes.push_back(table);
    table.items.push_back({partNumber});
    phase.changes.push_back(table);
    if (sortItems(table)) phase.changes.push_back(table);
    return {phase};
  }

  std::vector<Phase> remove(Table& table, std::string partNumber, const std::string& erase) {
    Phase phase{erase + "2\r2\r" + partNumber + "\r3\r" + marker_, menuShowing(marker_), {}};
    if (sortItems(table)) phase.changes.push_back(table);
    Part& gone = partNamed(table, partNumber);
    std::swap(gone, table.items.back());  // the last item takes its slot
    table.items.pop_back();
    phase.changes.push_back(table);
    if (sortItems(table)) phase.changes.push_back(table);
    return {phase};
  }

  std::vector<Phase> quantity(Table& table, Part& part, const std::string& erase) {
    part.have = static_cast<int>(steps_ % 100);
    const std::string keys = "3\r1\r" + part.partNumber + "\r" + std::to_string(part.have) + "\r\r5\r";
    return {Phase{erase + keys + marker_, menuShowing(marker_), {table}}};
  }

  std::vector<Phase> bin(Table& table, Part& part, const std::string& erase) {
    part.bin = "K" + std::to_string(steps_ % 1000);
    const std::string keys = "3\r2\r" + part.partNumber + "\r1\r" + part.bin + "\r5\r";
    return {Phase{erase + keys + marker_, menuShowing(marker_), {table}}};
  }

  // The name and number, then the pause, which waits for a key pressed
  // after it began: two phases.
  std::vector<Phase> technician(Table& table, const std::string& erase) {
    const std::string name = "TECH " + std::to_string(steps_);
    const std::string number = std::to_string(steps_ % 10000);
    Phase asked{
        erase + "3\r3\r" + name + "\r" + number + "\r",
        [number](const PtySession& session) { return session.line(17) == "push a key" && session.line(16) == number; },
        {}};
    table.name = name;
    asked.changes.push_back(table);
    table.number = number;
    asked.changes.push_back(table);
    return {asked, Phase{"\r" + marker_, menuShowing(marker_), {}}};
  }

  std::vector<Phase> rename(Table& table, Part& part, const std::string& erase) {
    const std::string old = part.partNumber;
    part.partNumber = freshPartNumber();
    const std::string keys = "3\r4\r" + old + "\r" + part.partNumber + "\ry\r5\r";
    return {Phase{erase + keys + marker_, menuShowing(marker_), {table}}};
  }

  std::mt19937 random_;
  std::string marker_;
  int steps_ = 0;
  int names_ = 0;
};

// Keys as a message shows them: Enter as \\r, Backspace as \\b.
std::string visible(const std::string& keys) {
  std::string shown;
  for (char c : keys) shown += c == '\r' ? std::string("\\r") : c == '\x7f' ? std::string("\\b") : std::string(1, c);
  return shown;
}

// A leftover of an update that a kill cut short: the rescue file's name (or
// the history's, made anew), the program's marker, the process and a count,
// ".tmp" (or ".old", a second name).
bool isLeftover(std::string_view name) {
  const std::string_view base =
      name.starts_with("RARE.001.history.") ? "RARE.001.history.binwise-" : "RARE.001.save.binwise-";
  if (!name.starts_with(base) || !(name.ends_with(".tmp") || name.ends_with(".old"))) return false;
  const std::string_view middle = name.substr(base.size(), name.size() - base.size() - 4);
  const std::size_t dash = middle.find('-');
  return dash != std::string_view::npos && dash > 0 && dash + 1 < middle.size() &&
         middle.find_first_not_of("0123456789-") == std::string_view::npos && middle.rfind('-') == dash;
}

class KilledRun : public InWorkDirectory {
 protected:
  PtyOptions options() const {
    PtyOptions o;
    o.argv = {BINWISE_BINARY};
    o.directory = directory.string();
    return o;
  }
};

TEST_F(KilledRun, EveryConfirmedChangeSurvivesSigkill) {
  const int kills = 120;
  const auto started = std::chrono::steady_clock::now();
  Table confirmed;  // the table after the last change the screen confirmed
  confirmed.items = {{"P-300"}, {"P-100"}, {"P-200"}};
  const std::string dataFile = bytesOf(confirmed);
  writeFile("RARE.001", dataFile);
  Technician technician(20261225);
  int changesMade = 0;
  // Where the kills fell: before the cut step's first change reached the
  // disk, after one of its changes did but before the screen confirmed
  // them, or after it did.
  int killedBefore = 0, killedPartWay = 0, killedConfirmed = 0;

  for (int kill = 1; kill <= kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    PtySession session(options());
    technician.startSession();
    // The start: the work offered back, or, while there is none, the welcome.
    ASSERT_TRUE(waitUntil(session, [](const PtySession& s) {
      return s.screenText().find("y or n?") != std::string::npos ||
             s.screenText().find("push a key") != std::string::npos;
    })) << session.screenText();
    if (session.screenText().find("y or n?") != std::string::npos) {
      const std::string items = std::to_string(confirmed.items.size()) + " item";
      EXPECT_NE(session.line(5).find(items), std::string::npos) << session.line(5);
      session.send("y\r");
      ASSERT_TRUE(session.waitFor("push a key"));
    }
    session.send("\r");
    ASSERT_TRUE(waitUntil(session, menuShowing(""))) << session.screenText();

    // Some steps seen through, then one cut off at a random moment.
    const unsigned wholeSteps = technician.pick(3);
    for (unsigned step = 0; step < wholeSteps; ++step) {
      for (const Phase& phase : technician.nextStep(confirmed)) {
        session.send(phase.keys);
        ASSERT_TRUE(waitUntil(session, phase.confirmed)) << visible(phase.keys) << "\n" << session.screenText();
        changesMade += static_cast<int>(phase.changes.size());
      }
    }
    Table before = confirmed;
    std::vector<Phase> cut = technician.nextStep(before);
    const std::size_t cutPhase = technician.pick(static_cast<unsigned>(cut.size()));
    for (std::size_t i = 0; i < cutPhase; ++i) {
      session.send(cut[i].keys);
      ASSERT_TRUE(waitUntil(session, cut[i].confirmed)) << visible(cut[i].keys) << "\n" << session.screenText();
      if (!cut[i].changes.empty()) confirmed = cut[i].changes.back();
    }
    const Phase& last = cut[cutPhase];
    session.send(last.keys);
    session.pump(static_cast<int>(technician.pick(12)));
    const bool seen = last.confirmed(session);
    session.signal(SIGKILL);
    ASSERT_EQ(session.waitExit(), 128 + SIGKILL);

    // What the next start reads: the rescue file, else the data file.
    const std::string onDisk = fs::exists("RARE.001.save") ? readFile("RARE.001.save") : readFile("RARE.001");
    std::vector<Table> allowed;
    if (!seen) allowed.push_back(confirmed);
    allowed.insert(allowed.end(), last.changes.begin(), last.changes.end());
    if (allowed.empty()) allowed.push_back(confirmed);  // a phase without changes, seen through
    auto found = std::find_if(allowed.begin(), allowed.end(), [&](const Table& t) { return bytesOf(t) == onDisk; });
    ASSERT_TRUE(found != allowed.end()) << (seen ? "confirmed on the screen: " : "in progress: ") << visible(last.keys)
                                        << "\non the disk:\n"
                                        << onDisk;
    if (seen) {
      ++killedConfirmed;
    } else if (found == allowed.begin()) {
      ++killedBefore;
    } else {
      ++killedPartWay;
    }
    confirmed = *found;
    changesMade += static_cast<int>(found - allowed.begin());

    for (const std::string& name : directoryNames()) {
      EXPECT_TRUE(name == "RARE.001" || name == "RARE.001.save" || name == "RARE.001.history" || isLeftover(name))
          << name;
    }
    EXPECT_EQ(readFile("RARE.001"), dataFile) << "the data file waits for a quit";
  }

  int leftovers = 0;
  for (const std::string& name : directoryNames()) leftovers += isLeftover(name) ? 1 : 0;

  // Taken up once more and saved: the data file holds all of it.
  PtySession session(options());
  ASSERT_TRUE(session.waitFor("y or n?"));
  session.send("y\r");
  ASSERT_TRUE(session.waitFor("push a key"));
  session.send("6\r");
  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_EQ(readFile("RARE.001"), bytesOf(confirmed));
  EXPECT_EQ(readFile("RARE.001.bak"), dataFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.history"}));

  // Every run's changes were taken up by the next one: the history holds
  // them (a line a kill cut short aside) and one mark after them all,
  // saved, none closing lines as not saved.
  const std::string history = readFile("RARE.001.history");
  ASSERT_TRUE(!history.empty() && history.back() == '\n');
  std::istringstream lines(history);
  int changeLines = 0, marks = 0;
  HistoryEntry lastEntry;
  for (std::string line; std::getline(lines, line);) {
    lastEntry = readHistoryLine(line, 0);
    changeLines += lastEntry.form == EntryForm::change ? 1 : 0;
    marks += lastEntry.form == EntryForm::saved || lastEntry.form == EntryForm::notSaved ? 1 : 0;
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(lastEntry.form, EntryForm::saved);
  EXPECT_GT(changeLines, kills / 2);

  // The kills fell on every side of the changes.
  EXPECT_GT(changesMade, kills);
  EXPECT_GT(killedBefore, 0);
  EXPECT_GT(killedConfirmed, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "%d kills: %d before a change reached the disk, %d after, before the screen showed it, %d after it did; "
      "%d inside an update; %d changes in %.1f s\n",
      kills, killedBefore, killedPartWay, killedConfirmed, leftovers, changesMade, seconds);
}

}  // namespace
