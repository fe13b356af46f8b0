// The printer channel: counts the column of the line being printed, ends lines
// with CR LF, never lets a line pass 80 columns, and sends each report as one job.

#include "terminal/printer.h"

#include <cstdio>
#include <ctime>

#include "terminal/number_format.h"
#include "terminal/run_ending.h"

namespace {

constexpr int printerLineWidth = 80;

struct PrinterChannel {
  PrinterDevice* device = nullptr;
  int column = 0;  // printable characters sent since the last line end
};

PrinterChannel channel;

// Adds one byte to out and moves the column as the printer head moves.
void addByte(std::string& out, char byte) {
  out += byte;
  unsigned char code = static_cast<unsigned char>(byte);
  if (code == '\r') {
    channel.column = 0;
    return;
  }
  if (code == '\b') {
    if (channel.column > 0) --channel.column;
    return;
  }
  if (code < 32) return;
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
    channel.device->write(out);
  } catch (const PrinterFailure&) {
    channel.device->abandonJob();
    channel.column = 0;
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
  channel.column = 0;
}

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
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}
