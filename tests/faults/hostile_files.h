// Files that look like the game's pictures and sounds but are built to hurt:
// pictures over the size the game accepts, tiny files declaring gigantic
// pictures or chunks, image data that inflates on after the last row, one
// chunk repeated for megabytes, other formats renamed, sounds far too long
// or packed far too tight.
#pragma once
#include <zlib.h>

#include <algorithm>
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

inline void Chunk(Bytes& png, const char* name, const Bytes& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  std::size_t start = png.size();
  png.insert(png.end(), name, name + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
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

// The signature and header of a PNG of that size and kind.
inline Bytes PngHead(uint32_t width, uint32_t height, unsigned char bitDepth, unsigned char colourType,
                     unsigned char interlace = 0) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32(header, width);
  Put32(header, height);
  header.insert(header.end(), {bitDepth, colourType, 0, 0, interlace});
  Chunk(png, "IHDR", header);
  return png;
}

// What the rows of a picture of that size and kind hold: a filter byte and
// the pixels, each row.
inline std::size_t RowBytes(uint32_t width, uint32_t height, unsigned char bitDepth, unsigned char colourType) {
  int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
  return height * (1 + (static_cast<std::size_t>(width) * channels * bitDepth + 7) / 8);
}

// A PNG of that size and kind. With rows, every row is there (all zero):
// a whole, valid picture; without, only the header and no picture data.
inline Bytes Png(uint32_t width, uint32_t height, unsigned char bitDepth, unsigned char colourType,
                 bool rows) {
  Bytes png = PngHead(width, height, bitDepth, colourType);
  if (rows) Chunk(png, "IDAT", StoredZlib(Bytes(RowBytes(width, height, bitDepth, colourType), 0)));
  Chunk(png, "IEND", {});
  return png;
}

// A 1 x 1 header, then a `name` chunk whose length says `claimed` but which
// holds 4 bytes: 45 bytes in all.
inline Bytes LyingChunk(const char* name, uint32_t claimed) {
  Bytes png = PngHead(1, 1, 8, 0);
  Put32(png, claimed);
  png.insert(png.end(), name, name + 4);
  png.insert(png.end(), {'a', 'b', 'c', 'd'});
  return png;
}

// Deflates `in` onto `out` with that flush (raw deflate, no zlib wrapping).
inline void Deflate(z_stream& z, const Bytes& in, int flush, Bytes& out) {
  z.next_in = const_cast<unsigned char*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  unsigned char buf[65536];
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    deflate(&z, flush);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  } while (z.avail_out == 0);
}

// A whole RGBA picture of that size (all zero) whose zlib stream goes on
// after the last row with `trailing` bytes of compressed zeros (about a
// thousand zeros a byte), then ends as a stream should, checksum and all.
inline Bytes RunOnPng(uint32_t width, uint32_t height, std::size_t trailing) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes rows(RowBytes(width, height, 8, 6), 0);
  Bytes stream = {0x78, 0xDA};
  Deflate(z, rows, Z_FULL_FLUSH, stream);
  // A fully flushed megabyte of zeros refers to nothing before it, so the
  // same bytes can follow themselves.
  Bytes zeros(1 << 20, 0), block;
  Deflate(z, zeros, Z_FULL_FLUSH, block);
  uLong check = adler32(adler32(0, nullptr, 0), rows.data(), static_cast<uInt>(rows.size()));
  uLong zerosCheck = adler32(adler32(0, nullptr, 0), zeros.data(), static_cast<uInt>(zeros.size()));
  for (std::size_t added = 0; added < trailing; added += block.size()) {
    stream.insert(stream.end(), block.begin(), block.end());
    check = adler32_combine(check, zerosCheck, static_cast<z_off_t>(zeros.size()));
  }
  Deflate(z, {}, Z_FINISH, stream);
  deflateEnd(&z);
  Put32(stream, static_cast<uint32_t>(check));
  Bytes png = PngHead(width, height, 8, 6);
  for (std::size_t at = 0; at < stream.size(); at += 1 << 20) {
    auto from = stream.begin() + static_cast<long>(at);
    Chunk(png, "IDAT", Bytes(from, from + static_cast<long>(std::min<std::size_t>(1 << 20, stream.size() - at))));
  }
  Chunk(png, "IEND", {});
  return png;
}

// An iCCP chunk's data: a keyword, the method, and a colour profile of
// `length` bytes, deflated. Its header passes every check libpng makes (a
// monitor's RGB or gray profile, white at D50, one tag inside it), but the
// tag sits at an odd place and the rest is zeros: near libpng's limit of
// 8,000,000 bytes it deflates to under 8 KB.
inline Bytes ColourProfile(bool gray, uint32_t length) {
  Bytes header;
  for (uint32_t v : {length, 0u, 0x02000000u, 0x6D6E7472u, gray ? 0x47524159u : 0x52474220u, 0x58595A20u}) {
    Put32(header, v);  // its length, no maker, version 2, 'mntr', 'GRAY' or 'RGB ', 'XYZ '
  }
  header.resize(36, 0);
  Put32(header, 0x61637370);  // 'acsp'
  header.resize(68, 0);
  for (uint32_t v : {0x0000F6D6u, 0x00010000u, 0x0000D32Du}) Put32(header, v);  // D50
  header.resize(128, 0);
  for (uint32_t v : {1u, 0x77747074u, 134u, 20u}) Put32(header, v);  // one tag, 'wtpt': 20 bytes at 134
  Bytes profile(length, 0);
  std::copy(header.begin(), header.end(), profile.begin());
  Bytes data = {'a', 0, 0};  // the keyword, its end, deflate
  uLongf size = compressBound(length);
  data.resize(3 + size);
  compress2(data.data() + 3, &size, profile.data(), length, 9);
  data.resize(3 + size);
  return data;
}

// A 1 x 1 picture of that colour type (a palette one has a palette of one
// colour first), whose header is followed by the chunk `name` holding `data`
// again and again to fill about `fill` bytes, then by its row.
inline Bytes RepeatedChunk(unsigned char colourType, const char* name, const Bytes& data, std::size_t fill) {
  Bytes png = PngHead(1, 1, 8, colourType);
  if (colourType == 3 && std::string(name) != "PLTE") Chunk(png, "PLTE", {0, 0, 0});
  Bytes one;
  Chunk(one, name, data);
  for (std::size_t made = 0; made < fill; made += one.size()) png.insert(png.end(), one.begin(), one.end());
  Chunk(png, "IDAT", StoredZlib(Bytes(RowBytes(1, 1, 8, colourType), 0)));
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

// A free-format MP3 (MPEG 2.5, 8000 Hz, mono) of that many seconds of
// silence: 13-byte frames of a header and empty side information, so that
// about 10 KB holds 59 s, which decodes to 10 MB.
inline Bytes TightMp3(int seconds) {
  const Bytes frame = {0xFF, 0xE3, 0x08, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes mp3;
  for (int i = 0; i < seconds * 8000 / 576; ++i) mp3.insert(mp3.end(), frame.begin(), frame.end());
  return mp3;
}

}  // namespace hostile
