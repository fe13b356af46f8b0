#include "app/run.h"

#include <csignal>
#include <exception>
#include <new>
#include <string_view>

#include "app/diagnostic.h"
#include "app/failure_report.h"
#include "app/start_section.h"
#include "maintenance/enter_delete_section.h"
#include "maintenance/update_section.h"
#include "reports/restocking_report.h"
#include "reports/stock_report.h"
#include "screens/about_pages.h"
#include "screens/main_menu.h"
#include "screens/rescue_offer.h"
#include "screens/welcome_screen.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/first_run_setup.h"
#include "store/history.h"
#include "store/inventory_table.h"
#include "store/rescue_file.h"
#include "terminal/console.h"
#include "terminal/printer.h"
#include "terminal/run_ending.h"

namespace {

// Runs one screen and returns the screen it hands control to.
Screen step(Screen screen) {
  switch (screen) {
    case Screen::rescueOffer:
      return rescueOffer();
    case Screen::startSection:
      return startSection();
    case Screen::firstRunSetup:
      return firstRunSetup();
    case Screen::welcomeScreen:
      return welcomeScreen();
    case Screen::mainMenu:
      return mainMenu();
    case Screen::stockReportSection:
      return stockReportSection();
    case Screen::enterDeleteSection:
      return enterDeleteSection();
    case Screen::updateSection:
      return updateSection();
    case Screen::restockingSection:
      return restockingSection();
    case Screen::aboutPages:
      return aboutPages();
    case Screen::runEnded:
      return Screen::runEnded;
  }
  return Screen::runEnded;
}

// Why a second run on the data file is refused, on its screen and on
// standard error.
const char* const dataFileInUse = "another run of binwise is using this data file";

// A failure ends the run with the failure report, the reason under the
// message when there is one; its message is kept for standard error.
Screen endByFailure(const std::string& message, RunOutcome& outcome, const std::string& file = "",
                    std::string_view reason = {}) {
  showFailureReport(message, reason);
  outcome.status = exitFailure;
  outcome.failureMessage = message;
  outcome.failureFile = file;
  return Screen::runEnded;
}

// Ends the run as the exception in flight requires, or, after a printer
// failure, names the screen the run goes on with.
Screen afterEnding(RunOutcome& outcome) {
  try {
    throw;
  } catch (const PrinterFailure& failure) {
    // Nothing typed is lost: the technician is back at the menu, table intact.
    showPrinterFailure(failure.message, failure.reason);
    return Screen::mainMenu;
  } catch (const RunFailure& failure) {
    return endByFailure(failure.message, outcome, failure.file);
  } catch (const RunBreak&) {
    showBreakEnding();
    outcome.status = exitBreak;
    return Screen::runEnded;
  } catch (const RunInterrupted& interrupted) {
    outcome.status = exitBySignal + (interrupted.signal != 0 ? interrupted.signal : SIGHUP);
    return Screen::runEnded;
  } catch (const std::bad_alloc&) {
    return endByFailure("Out of memory", outcome);
  } catch (...) {
    return endByFailure("Internal error", outcome);
  }
}

}  // namespace

RunOutcome runBinwise(TerminalDevice& terminal, PrinterDevice& printer) {
  resetProgramState();
  useTerminal(terminal);
  usePrinter(printer);
  program.modeFlag = "false";
  setUpScreen();

  RunOutcome outcome;
  Screen next = Screen::startSection;
  // One run per data file, from before it is read (or set up) to the end;
  // only a run that holds it may settle what an earlier one left.
  const LockOutcome lock = lockDataFile(dataFileName());
  // A run without the lock is told from its start, and shown, as every
  // notice, once the screen has given the terminal back.
  outcome.notices = unlockedDirectoryNotices();
  switch (lock) {
    case LockOutcome::held:
      next = Screen::rescueOffer;
      break;
    case LockOutcome::inUse:
      next = endByFailure("Permission denied", outcome, dataFileName(), dataFileInUse);
      outcome.notices.push_back(diagnosticLine(dataFileName(), dataFileInUse));
      break;
    case LockOutcome::unavailable:
      break;
  }
  while (next != Screen::runEnded) {
    try {
      next = step(next);
    } catch (...) {
      next = afterEnding(outcome);
    }
  }
  unlockDataFile();
  if (const std::string problem = historyProblemOfThisRun(); !problem.empty()) {
    outcome.notices.push_back(diagnosticLine(historyFileName(), problem + "; changes of this run are missing from it"));
  }
  if (const std::string keptAside = rescueFileKeptAside(); !keptAside.empty()) {
    outcome.notices.push_back(diagnosticLine("", "the work of the earlier run is kept aside in " + keptAside));
  }
  // A quit has saved the work; every other end leaves it where the run kept it.
  if (const std::string kept = rescueFileOfThisRun(); !kept.empty() && outcome.status != exitQuit) {
    const bool offered = kept == rescueFileName();
    outcome.notices.push_back(diagnosticLine(
        "", "the work of this run is kept in " + kept + (offered ? "; the next start offers it back" : "")));
  }
  return outcome;
}
