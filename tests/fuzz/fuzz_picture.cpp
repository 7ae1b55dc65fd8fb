// Fuzz target: a picture file through the kit's PNG loader, as LoadImageFile
// takes it: the size from the header, then the whole decode into pixels.
#include <vector>

#include "kit/kit_loading.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  int fd = FuzzFile(data, size);
  if (fd < 0) return 0;
  int width = 0;
  int height = 0;
  if (PngFileSize(fd, width, height)) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    PngDecodeFileArgb(fd, width, height, pixels.data(), width * 4);
  }
  close(fd);
  return 0;
}
