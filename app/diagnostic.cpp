#include "app/diagnostic.h"

#include "terminal/shown_text.h"

std::string diagnosticLine(std::string_view file, std::string_view message) {
  std::string line = "binwise: ";
  if (!file.empty()) line += shownText(file) + ": ";
  line += message;
  return line;
}
