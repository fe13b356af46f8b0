// The printer channel: counts the column of the line being printed, ends lines
// with CR LF, never lets a line pass 80 columns, and sends each report as one
// named job. Here, and only here, an item's bytes are still told apart from
// the line ends, so this is where they become the printer's characters.

#include "terminal/printer.h"

#include <cstdio>
#include <ctime>

#include "terminal/cp437.h"
#include "terminal/number_format.h"

namespace {

constexpr int printerLineWidth = 80;

struct PrinterChannel {
  PrinterDevice* device = nullptr;
  PrinterCharacters characters = PrinterCharacters::utf8;  // what the device takes
  int column = 0;                                          // characters sent since the last line end
  std::string jobTitle;
};

PrinterChannel channel;

// Adds one byte of an item to out as the printer's character for it, one
// column wide, and moves the column. A byte below 32 is data, never a control
// code: in UTF-8 it goes as its glyph; to a raw queue, which would take it as
// a control code, as "?".
void addByte(std::string& out, char byte) {
  unsigned char code = static_cast<unsigned char>(byte);
  if (channel.characters == PrinterCharacters::utf8) {
    appendCp437AsUtf8(out, code);
  } else {
    out += code < 32 ? '?' : byte;
  }
  ++channel.column;
  if (channel.column < printerLineWidth) return;
  out += "\r\n";  // the line is full: it ends by itself
  channel.column = 0;
}

// Adds a line end to out.
void addLineEnd(std::string& out) {
  out += "\r\n";
  channel.column = 0;
}

// Hands out to the device; a failure abandons the job and leaves the channel
// at the left margin, so that the next report starts a fresh job.
void send(const std::string& out) {
  if (out.empty()) return;
  if (channel.device == nullptr) {
    channel.column = 0;
    throw PrinterFailure{"Device unavailable"};
  }
  try {
    channel.device->write(out, channel.jobTitle);
  } catch (const PrinterFailure&) {
    channel.device->abandonJob();
    channel.column = 0;
    channel.jobTitle.clear();
    throw;
  }
}

// Prints one item by the fit rule, then its ending.
void printItem(std::string_view text, Ending ending) {
  std::string out;
  int room = printerLineWidth - channel.column;
  if (channel.column != 0 && static_cast<long>(text.size()) > room) addLineEnd(out);
  for (char byte : text) addByte(out, byte);
  switch (ending) {
    case Ending::joined:
      break;
    case Ending::endOfLine:
      addLineEnd(out);
      break;
  }
  send(out);
}

}  // namespace

void usePrinter(PrinterDevice& device) {
  channel.device = &device;
  channel.characters = device.characters();
  channel.column = 0;
  channel.jobTitle.clear();
}

void printerBeginJob(std::string_view title) { channel.jobTitle = title; }

void printerText(std::string_view text, Ending ending) { printItem(text, ending); }

void printerInteger(std::int32_t value, Ending ending) { printItem(integerText(value), ending); }

void printerNumber(float value, Ending ending) { printItem(singleText(value), ending); }

void printerTab(int column) {
  if (column < 1) column = 1;
  int target = (column - 1) % printerLineWidth;  // 0-based
  std::string out;
  if (channel.column > target) addLineEnd(out);
  while (channel.column < target) addByte(out, ' ');
  send(out);
}

void printerEndJob() {
  if (channel.device == nullptr) return;
  channel.column = 0;
  channel.jobTitle.clear();
  try {
    channel.device->endJob();
  } catch (const PrinterFailure&) {
    channel.device->abandonJob();
    throw;
  }
}

std::string dateText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}
