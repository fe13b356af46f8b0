#pragma once
// The console: the screen, prompted entries, pauses and the keyboard queue.
// One console for the run; it draws through the terminal device in use.

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/screen_model.h"
#include "terminal/terminal_device.h"

// Makes device the console's terminal and starts afresh: cleared screen,
// empty keyboard queue. Call once per run, before anything is shown.
void useTerminal(TerminalDevice& device);
// Starts the run's 80 x 25 screen: cleared, cursor at 1,1. Its colours are the
// terminal device's, which draws it light grey on blue.
void setUpScreen();

// Blanks the whole screen and puts the cursor on line 1, column 1.
void clearScreen();
// Prints a text item with the fit rule.
void printText(std::string_view text, Ending ending = Ending::endOfLine);
// Prints a whole number in the integer format.
void printInteger(std::int16_t value, Ending ending = Ending::endOfLine);
// Prints a single-precision number in its seven-digit format.
void printNumber(float value, Ending ending = Ending::endOfLine);
// Moves the print position to a column with blanks.
void printTab(int column);
// Prints text on a line of its own, and again at the top of the screen when
// the screen is cleared before the next wait for a key, so that it is seen
// at the next prompt whatever the screen does meanwhile. The same text
// again before that wait prints nothing.
void printNotice(std::string_view text);
// One beep; the screen does not change.
void soundBell();

// Shows prompt and "? ", reads an edited line and returns it converted;
// refused lines are asked for again. width 0 gives the text at any length,
// otherwise cut or padded to width. Throws RunBreak or RunInterrupted.
std::string askText(std::string_view prompt, int width = 0);
// Asks until the line is a valid 16-bit integer.
std::int16_t askInteger(std::string_view prompt);
// Asks until the line is a valid single-precision number.
float askNumber(std::string_view prompt);

// Waits for a key pressed after the pause began. Keys already waiting stay
// queued, and the key that ends the pause joins them.
void pauseForKey();
// Takes the first waiting key as text without waiting: its character, a
// two-character text for a key without one, "" when nothing waits.
std::string takeWaitingKey();

// For the end of a run: empties the keyboard queue and everything typed, then
// waits for one key, which is not shown. Returns at once when the keyboard is gone.
void discardKeysAndWait();

// For tests, fuzzing and benchmarks only.

// The screen as the console holds it.
const ScreenModel& consoleScreen();
