// Reads the WAV files the headless kit writes: 16-bit stereo PCM at 44100 Hz
// with the plain 44-byte header, checked field by field.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct WavRead {
  std::string error;            // empty when the file is such a WAV
  std::vector<int16_t> stereo;  // interleaved left, right
  std::size_t Frames() const { return stereo.size() / 2; }
};

inline WavRead ReadWav(const std::string& path) {
  WavRead wav;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&b](std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  auto u16 = [&b](std::size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; };
  auto text = [&b](std::size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + 4); };
  if (b.size() < 44) {
    wav.error = "shorter than a header: " + std::to_string(b.size()) + " bytes";
  } else if (text(0) != "RIFF" || text(8) != "WAVE" || text(12) != "fmt " || text(36) != "data") {
    wav.error = "not a plain RIFF/WAVE header";
  } else if (u32(4) != b.size() - 8 || u32(40) != b.size() - 44) {
    wav.error = "sizes in the header disagree with the file's " + std::to_string(b.size()) + " bytes";
  } else if (u32(16) != 16 || u16(20) != 1 || u16(22) != 2 || u32(24) != 44100 || u32(28) != 176400 ||
             u16(32) != 4 || u16(34) != 16) {
    wav.error = "not 16-bit stereo PCM at 44100 Hz";
  } else if ((b.size() - 44) % 4 != 0) {
    wav.error = "a partial frame at the end";
  } else {
    for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
      wav.stereo.push_back(static_cast<int16_t>(u16(i)));
    }
  }
  return wav;
}
