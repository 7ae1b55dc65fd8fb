// Files that look like the game's pictures and sounds but are built to hurt:
// pictures over the size the game accepts, tiny files declaring gigantic
// pictures, other formats renamed, sounds far too long.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hostile {

using Bytes = std::vector<unsigned char>;

inline void Put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

inline uint32_t Crc32(const unsigned char* data, std::size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void Chunk(Bytes& png, const char* name, const Bytes& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  std::size_t start = png.size();
  png.insert(png.end(), name, name + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, Crc32(png.data() + start, png.size() - start));
}

// The rows as a zlib stream of stored (uncompressed) blocks.
inline Bytes StoredZlib(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n));
    z.push_back(static_cast<unsigned char>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  return z;
}

// A PNG of that size and kind. With rows, every row is there (all zero):
// a whole, valid picture; without, only the header and no picture data.
inline Bytes Png(uint32_t width, uint32_t height, unsigned char bitDepth, unsigned char colourType,
                 bool rows) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32(header, width);
  Put32(header, height);
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
  Chunk(png, "IHDR", header);
  if (rows) {
    int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    std::size_t rowBytes = 1 + (static_cast<std::size_t>(width) * channels * bitDepth + 7) / 8;
    Chunk(png, "IDAT", StoredZlib(Bytes(rowBytes * height, 0)));
  }
  Chunk(png, "IEND", {});
  return png;
}

inline Bytes Svg(int side) {
  std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) +
                     "\" height=\"" + std::to_string(side) + "\"><rect width=\"100%\" height=\"100%\"/></svg>\n";
  return Bytes(text.begin(), text.end());
}

// A quiet sine of that many seconds as an MP3, made with lame at a low rate
// so that even a long one is small; empty when lame fails.
inline Bytes LongMp3(const std::filesystem::path& folder, int seconds) {
  std::filesystem::path raw = folder / "long.raw";
  std::filesystem::path mp3 = folder / "long.mp3";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < seconds * 8000; ++i) {
      auto s = static_cast<int16_t>((i / 8) % 2 == 0 ? 2000 : -2000);
      out.put(static_cast<char>(s & 0xFF));
      out.put(static_cast<char>((s >> 8) & 0xFF));
    }
  }
  std::string command = "lame --quiet -r -s 8 --bitwidth 16 --signed --little-endian -m m -b 8 '" + raw.string() + "' '" +
                        mp3.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(mp3, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace hostile
