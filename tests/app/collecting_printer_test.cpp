// The printer whose jobs become standard output: the printer channel's jobs
// as UTF-8 lines ended by LF, without trailing blanks.

#include "app/collecting_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/printer.h"

namespace {

TEST(CollectingPrinter, JobsBecomeLinesWithoutCarriageReturnsOrTrailingBlanks) {
  CollectingPrinter printer;
  usePrinter(printer);
  EXPECT_EQ(printer.text(), "");

  printerBeginJob("first");
  printerText("NAME  ", Ending::joined);
  printerTab(10);
  printerText("\x82\x0d\x0a\xFF");  // code page 437 bytes as their glyphs, CR and LF among them
  printerText("");
  printerText(std::string(80, 'x'));  // ends by itself, and then by its own line end
  printerText("   \x01 ", Ending::joined);
  printerText("left unended", Ending::joined);
  printerEndJob();

  printerBeginJob("abandoned");
  printerText("never shown");
  printer.abandonJob();

  printerBeginJob("second");
  printerText("  two  ");
  printerEndJob();

  EXPECT_EQ(printer.text(),
            "NAME     \u00E9\u266A\u25D9\u00A0\n"  // byte 255 is a glyph, no blank
            "\n" +
                std::string(80, 'x') +
                "\n"
                "\n"
                "   \u263A left unended\n"
                "  two\n");
}

}  // namespace
