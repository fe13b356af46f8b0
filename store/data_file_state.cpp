#include "store/data_file_state.h"

#include <unistd.h>

#include <utility>

DataFileState dataFileState;

HeldFile::HeldFile(HeldFile&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    // The real call: holding is no step of a save that a test could fail.
    if (fd >= 0) ::close(fd);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

HeldFile::~HeldFile() {
  if (fd >= 0) ::close(fd);
}
