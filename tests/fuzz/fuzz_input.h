// What the fuzz targets share: the fuzzer's bytes as an open file, which is
// how the kit's loaders take them.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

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
