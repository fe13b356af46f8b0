#include "app/diagnostic.h"

std::string shownArgument(std::string_view argument) {
  std::string text;
  for (char c : argument) {
    unsigned char code = static_cast<unsigned char>(c);
    text += code < 32 || code == 127 ? '?' : c;
  }
  return text;
}

std::string diagnosticLine(std::string_view file, std::string_view message) {
  std::string line = "binwise: ";
  if (!file.empty()) line += shownArgument(file) + ": ";
  line += message;
  return line;
}
