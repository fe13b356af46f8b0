/* The floor of a keystroke's round trip: a program that puts its terminal in
 * raw mode and writes back every byte it reads, at once. Linked statically. */

#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios raw;
  if (tcgetattr(0, &raw) != 0) return 1;
  cfmakeraw(&raw);
  if (tcsetattr(0, TCSANOW, &raw) != 0) return 1;
  char buffer[256];
  for (;;) {
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n <= 0) return 0;
    ssize_t written = 0;
    while (written < n) {
      ssize_t w = write(1, buffer + written, (size_t)(n - written));
      if (w <= 0) return 0;
      written += w;
    }
  }
}
