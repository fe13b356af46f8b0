#pragma once
// The real terminal: the console's screen drawn with ncurses on the user's
// terminal, in code page 437, light grey on blue, and its keys decoded.

#include <memory>
#include <optional>
#include <string>

#include "terminal/terminal_device.h"

struct TerminalState;  // what the open terminal keeps (ncurses_terminal.cpp)

class NcursesTerminal : public TerminalDevice {
 public:
  // Sets the terminal up (alternate screen, colours; its keys once the first
  // screen is shown or a key is read), takes SIGTSTP from outside as Ctrl+Z,
  // unless it is ignored, and SIGCONT after a SIGSTOP as the return from
  // Ctrl+Z: the terminal's mode and the whole screen back. Returns nothing
  // when there is no usable terminal, with the reason in whyNot ("TERM is not
  // set", ...); nothing has been shown then.
  static std::unique_ptr<NcursesTerminal> open(std::string& whyNot);
  ~NcursesTerminal() override;  // restores the terminal

  // Gives the terminal, SIGTSTP and SIGCONT back as they were before open();
  // safe to call again.
  void restore();

  void show(const ScreenModel& screen) override;
  void bell() override;
  std::optional<Key> takeTypedKey() override;
  Key waitForKey() override;
  void briefDelay() override;

 private:
  NcursesTerminal() = default;
  std::unique_ptr<TerminalState> state_;
};
