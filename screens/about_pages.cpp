/*
 * Shows two fixed pages of text, one about the program and one with the warranty terms, then goes
 * back to the main menu. The texts are constant arrays of lines, and one template prints either of
 * them on a cleared screen. Each page stays up until a key is pressed, so a wait has to follow
 * each printing. The inventory is neither read nor changed here.
 */
#include "screens/about_pages.h"

#include <string_view>

#include "terminal/console.h"

namespace {

// The page about the program: 22 lines, so that it ends above the last text line.
constexpr std::string_view aboutPage[] = {
    "     We hope you find BINWISE useful. It began as a local project for the",
    " copier technicians of one service shop and is handed out free of charge.",
    " It is meant for the technician who carries a personal stock of parts,",
    " and it needs no instructions beyond those given in each section. If you",
    " work outside the copier trade and BINWISE serves you too, or you wish it",
    " did, please get in touch: we would like to hear from you.",
    " You may use this program freely and give copies of it to others, as long",
    " as every copy is complete and unchanged. If it saves you time, a small",
    " voluntary donation to the Binwise project is welcome, never required.",
    "",
    "",
    " For a copy of the source code, write to:",
    "      the Binwise project",
    "      through the repository this program came from",
    "      (the Contact section of its README tells you how)",
    "      questions and reports: the same repository",
    "",
    " This file BINWISE.EXE will place the file RARE.001 in it's",
    " directory. This file will contain your inventory list - back it up.",
    " Another edition of BINWISE, for stock kept in several warehouses, is coming.",
    "",
    "        Read the legal stuff .........press a key",
};

// The no-warranty terms: 21 lines without an empty one among them.
constexpr std::string_view warrantyPage[] = {
    "                           NO WARRANTY",
    " THERE IS NO WARRANTY FOR THIS PROGRAM, TO THE EXTENT PERMITTED BY",
    " APPLICABLE LAW. THE PROGRAM IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY",
    " KIND, EITHER EXPRESSED OR IMPLIED, INCLUDING, BUT NOT LIMITED TO, THE",
    " IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR",
    " PURPOSE. THE WHOLE RISK AS TO THE QUALITY AND PERFORMANCE OF THE PROGRAM",
    " LIES WITH YOU. SHOULD THE PROGRAM PROVE DEFECTIVE, YOU BEAR THE COST OF",
    " ALL NECESSARY SERVICING, REPAIR OR CORRECTION. NO PROMISE IS MADE THAT",
    " THE PROGRAM WILL MEET YOUR NEEDS OR RUN WITHOUT INTERRUPTION OR ERROR.",
    " UNLESS REQUIRED BY APPLICABLE LAW OR AGREED TO IN WRITING, IN NO EVENT",
    " WILL THE BINWISE PROJECT, AS HOLDER OF THE RIGHTS IN THIS PROGRAM, BE",
    " LIABLE TO YOU FOR DAMAGES OF ANY KIND, INCLUDING ANY GENERAL, SPECIAL,",
    " INCIDENTAL OR CONSEQUENTIAL DAMAGES, ARISING OUT OF THE USE OF THE",
    " PROGRAM OR THE INABILITY TO USE IT, INCLUDING BUT NOT LIMITED TO LOSS",
    " OF DATA, DATA MADE INACCURATE, OR LOSSES SUSTAINED BY YOU OR BY OTHERS,",
    " EVEN IF THE HOLDER OF THE RIGHTS HAS BEEN ADVISED OF THE POSSIBILITY",
    " OF SUCH DAMAGES. KEEP A BACKUP COPY OF YOUR DATA FILE AT ALL TIMES.",
    "                     END OF TERMS AND CONDITIONS",
    "        ",
    "       ",
    "press a key",
};

// Clears the screen and prints every line of a page, each ending its line.
template <std::size_t N>
void showPage(const std::string_view (&lines)[N]) {
  // Without this the second page would go on below the first: 22 and 21 lines make 43 rows, more
  // than the screen holds.
  clearScreen();
  // N comes from the array's own type, so a line added to a page is printed with no count to
  // adjust, but it also takes one more row of the screen.
  for (std::string_view line : lines) printText(line);
}

}  // namespace

// The order matters to the text: the last line of the first page announces the legal terms that
// the second one shows.
Screen aboutPages() {
  showPage(aboutPage);
  // Holds the first page; the next call starts by clearing the screen and would wipe it at once.
  pauseForKey();
  showPage(warrantyPage);
  // The menu clears the screen too, so the terms need a wait of their own. The key is not taken
  // here and stays queued for what reads next.
  pauseForKey();
  return Screen::mainMenu;
}
