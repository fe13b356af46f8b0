/* The floor of a program's answers to its keys: a program that puts its
 * terminal in raw mode and, round after round, reads each key of a script and
 * writes the bytes that answer it in one write. Linked statically.
 * Usage: replay_floor SCRIPT, where SCRIPT holds steps, each a key and its
 * answer, both as a 4-byte length in the machine's byte order and the bytes. */

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

struct step {
  const char* key;
  uint32_t keyLength;
  const char* answer;
  uint32_t answerLength;
};

static int readAll(int fd, char* out, size_t count) {
  while (count > 0) {
    ssize_t n = read(fd, out, count);
    if (n <= 0) return 0;
    out += n;
    count -= (size_t)n;
  }
  return 1;
}

static int writeAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n <= 0) return 0;
    bytes += n;
    count -= (size_t)n;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  off_t size = fd < 0 ? -1 : lseek(fd, 0, SEEK_END);
  if (size <= 0 || lseek(fd, 0, SEEK_SET) != 0) return 2;
  char* script = malloc((size_t)size);
  if (script == NULL || !readAll(fd, script, (size_t)size)) return 2;
  close(fd);

  struct step steps[256];
  size_t count = 0;
  for (size_t at = 0; at < (size_t)size && count < 256; ++count) {
    struct step* s = &steps[count];
    memcpy(&s->keyLength, script + at, 4);
    s->key = script + at + 4;
    at += 4 + s->keyLength;
    memcpy(&s->answerLength, script + at, 4);
    s->answer = script + at + 4;
    at += 4 + s->answerLength;
  }
  if (count == 0) return 2;

  struct termios raw;
  if (tcgetattr(0, &raw) != 0) return 1;
  cfmakeraw(&raw);
  if (tcsetattr(0, TCSANOW, &raw) != 0) return 1;
  char key[256];
  for (;;) {
    for (size_t i = 0; i < count; ++i) {
      if (steps[i].keyLength > sizeof key || !readAll(0, key, steps[i].keyLength)) return 0;
      if (!writeAll(1, steps[i].answer, steps[i].answerLength)) return 0;
    }
  }
}
