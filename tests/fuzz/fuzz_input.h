// What the fuzz targets share: the fuzzer's bytes as an open file, which is
// how the kit's loaders take them, and the large inputs' mode.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// tools/fuzz --large: inputs of up to a megabyte under a one-second limit,
// for costs that grow with a file's length. What the caps bound at any
// length is left to the plain mode: a picture near 4096 x 4096 takes most
// of a second to decode on its own.
inline bool FuzzLarge() {
  static const bool large = std::getenv("ZORVA_FUZZ_LARGE") != nullptr;
  return large;
}

// An anonymous file holding the bytes, read from its start; -1 on failure.
inline int FuzzFile(const uint8_t* data, std::size_t size) {
  int fd = memfd_create("zorva-fuzz", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return -1;
  }
  return fd;
}
