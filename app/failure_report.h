#pragma once
// What the console shows when a run ends early, and after a printer failure.

#include <string_view>

// A failure ends the run: the message on a new line, the reason on the next
// one when there is one (cut to the screen's width), an empty line, "Hit any
// key to return to system", a wait for one key, and the line ended.
void showFailureReport(std::string_view message, std::string_view reason = {});

// The break key ended the run ("*Break*" is already shown): "Hit any key to
// return to system" on the next line, a wait for one key, the line ended.
void showBreakEnding();

// A printer failed: the message on a new line, the reason on the next one
// when there is one (cut to the screen's width), an empty line, "Hit any key
// to return to main menu" and a wait for one key; the run goes on afterwards.
void showPrinterFailure(std::string_view message, std::string_view reason = {});

// A save failed: as a printer failure, with the line "Your work is kept in
// <keptIn>" just before the invitation when keptIn is not empty.
void showSaveFailure(std::string_view message, std::string_view keptIn);
