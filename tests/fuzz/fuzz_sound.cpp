// Fuzz target: a sound file through the kit's MP3 loader, as LoadSound
// takes it, up to a minute of sound.
#include <vector>

#include "kit/kit_loading.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  int fd = FuzzFile(data, size);
  if (fd < 0) return 0;
  std::vector<int16_t> pcm;
  DecodeMp3Fd(fd, kMaxSoundFrames, pcm);
  close(fd);
  return 0;
}
