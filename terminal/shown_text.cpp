#include "terminal/shown_text.h"

std::string shownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = '?';
  }
  return shown;
}
