// Fuzz target: a picture file through the kit's PNG loader, as LoadImageFile
// takes it: the size from the header, then the whole decode into pixels.
// Under libFuzzer, half its changes are to whole chunks: one repeated up to
// 64 times, dropped or moved, which changing bytes almost never makes.
#include <cstring>
#include <random>
#include <vector>

#include "kit/kit_loading.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Large inputs leave out pictures of over a million pixels (see FuzzLarge).
constexpr long kLargeModePixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  int fd = FuzzFile(data, size);
  if (fd < 0) return 0;
  int width = 0;
  int height = 0;
  if (PngFileSize(fd, width, height) && (!FuzzLarge() || long{width} * height <= kLargeModePixels)) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    PngDecodeFileArgb(fd, width, height, pixels.data(), width * 4);
  }
  close(fd);
  return 0;
}

#ifdef ZORVA_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// Where each whole chunk after the signature starts, and where the last ends.
std::vector<std::size_t> ChunkStarts(const uint8_t* data, std::size_t size) {
  std::vector<std::size_t> starts;
  std::size_t at = 8;
  while (at + 12 <= size) {
    std::size_t length = BigEndian32(data + at);
    if (length > size - at - 12) break;
    starts.push_back(at);
    at += 12 + length;
  }
  starts.push_back(at);
  return starts;
}

}  // namespace

// Half the time libFuzzer's own change; else one whole chunk repeated,
// moved or dropped, within the size libFuzzer allows.
extern "C" std::size_t LLVMFuzzerCustomMutator(uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
  std::minstd_rand random(seed);
  std::vector<std::size_t> starts = ChunkStarts(data, size);
  if (random() % 2 == 0 || starts.size() < 2) return LLVMFuzzerMutate(data, size, maxSize);
  std::size_t pick = random() % (starts.size() - 1);
  std::vector<uint8_t> chunk(data + starts[pick], data + starts[pick + 1]);
  std::vector<uint8_t> out(data, data + size);
  out.erase(out.begin() + static_cast<long>(starts[pick]), out.begin() + static_cast<long>(starts[pick + 1]));
  std::size_t copies = 0;  // dropped
  std::size_t to = starts[pick];
  switch (random() % 3) {
    case 0: copies = 2 + random() % 63; break;
    case 1: {  // moved before another chunk, or to the end
      std::size_t before = starts[random() % starts.size()];
      to = before > starts[pick] ? before - chunk.size() : before;
      copies = 1;
      break;
    }
    default: break;
  }
  for (std::size_t i = 0; i < copies && out.size() + chunk.size() <= maxSize; ++i) {
    out.insert(out.begin() + static_cast<long>(to), chunk.begin(), chunk.end());
  }
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
#endif
