/*
 * Formats local time through a 64-byte buffer; a result too long comes back empty.
 */
#include "store/local_time.h"

std::string localTimeText(std::time_t time, const char* format) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}
