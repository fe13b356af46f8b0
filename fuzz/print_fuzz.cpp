// Any items, tabs and line ends on the screen model and on the printer
// channel: the screen keeps its cursor and line 25, no printer line ever runs
// past 80 characters, and no control code but the line ends reaches the printer.

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "terminal/printer.h"
#include "terminal/screen_model.h"
#include "tests/support/recording_printer.h"

namespace {

// The column a tab to n reaches, 1-based.
int tabTarget(long long n) {
  if (n < 1) return 1;
  return static_cast<int>((n - 1) % screenColumns) + 1;
}

// Follows the printer's column over the UTF-8 sent: each character counts,
// and the only control codes are line ends, CR then LF, which return to the
// margin. Reaching 80 must be followed at once by CR LF.
struct PrinterColumn {
  int column = 0;
  bool lineFull = false;
  std::size_t checked = 0;

  void follow(const std::string& bytes) {
    for (; checked < bytes.size(); ++checked) {
      const unsigned char byte = static_cast<unsigned char>(bytes[checked]);
      if ((byte & 0xC0) == 0x80) continue;  // the rest of a character
      if (lineFull) {
        FUZZ_CHECK(byte == '\r');
        lineFull = false;
      }
      if (byte >= 32) {
        ++column;
        FUZZ_CHECK(column <= 80);
        lineFull = column == 80;
      } else {
        FUZZ_CHECK(byte == '\r' && checked + 1 < bytes.size() && bytes[checked + 1] == '\n');
        column = 0;
        ++checked;
      }
    }
  }
};

std::int32_t takeInt(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  std::int32_t value = 0;
  if (at + sizeof value > size) {
    at = size;
    return 0;
  }
  std::memcpy(&value, data + at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

// Input: a sequence of operations, each a code byte then its operands.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScreenModel screen{};
  screenClear(screen);
  const std::string line25 = screenLine(screen, screenRows);
  RecordingPrinter printer;
  usePrinter(printer);
  PrinterColumn printed;

  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t code = data[at++];
    const Ending ending = (code & 8) ? Ending::endOfLine : Ending::joined;
    switch (code & 7) {
      case 0:
      case 1: {  // a text item: a length byte, then that many bytes
        if (at >= size) break;
        const std::size_t length = data[at++];
        const std::size_t taken = length < size - at ? length : size - at;
        const std::string_view text(reinterpret_cast<const char*>(data + at), taken);
        at += taken;
        if (code & 1) {
          printerText(text, ending);
        } else {
          screenPrintItem(screen, text, ending);
          if (ending == Ending::endOfLine) FUZZ_CHECK(screen.column == 1);
        }
        break;
      }
      case 2: {
        const std::int32_t column = takeInt(data, size, at);
        screenTab(screen, column);
        FUZZ_CHECK(screen.column == tabTarget(column));
        break;
      }
      case 3: {
        const std::int32_t column = takeInt(data, size, at);
        printerTab(column);
        printed.follow(printer.openJob);
        FUZZ_CHECK(printed.column == tabTarget(column) - 1);
        break;
      }
      case 4:
        screenLineEnd(screen);
        FUZZ_CHECK(screen.column == 1);
        break;
      case 5:
        printerNumber(static_cast<float>(takeInt(data, size, at)) / 64.0f, ending);
        break;
      case 6:
        printerInteger(takeInt(data, size, at), ending);
        break;
      case 7:
        screenTab(screen, code & 0x10 ? INT_MIN : INT_MAX);
        break;
    }
    FUZZ_CHECK(screen.row >= 1 && screen.row <= textRows);
    FUZZ_CHECK(screen.column >= 1 && screen.column <= screenColumns + 1);
    FUZZ_CHECK(screenLine(screen, screenRows) == line25);
    printed.follow(printer.openJob);
  }
  return 0;
}
