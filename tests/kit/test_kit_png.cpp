// Pictures read through the kit's checks on the way to libpng: every kind
// of picture libpng reads whole comes out as libpng alone makes it, whether
// or not some of its chunks are left out on the way; a chunk claiming more
// than the file holds, image data running on past the rows, and a second
// chunk of a kind a picture holds once, are refused.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kit/kit_loading.h"
#include "tests/faults/hostile_files.h"

namespace {

using hostile::Bytes;

Bytes Iend() {
  Bytes end;
  hostile::Chunk(end, "IEND", {});
  return end;
}

struct Picture {
  uint32_t width = 13, height = 7;
  uint8_t depth = 8, colour = 6;
  bool interlaced = false;
  std::vector<std::pair<const char*, Bytes>> before;  // chunks between the header and the image data
  std::size_t piece = 1 << 20;                        // the image data cut into chunks of this size
  std::size_t runOn = 0;                              // zeros inflated after the rows
  bool wrongChecksum = false;                         // of the image data's zlib stream
  Bytes tail = Iend();                                // what follows the image data
};

// The length of each row the picture's image data holds, pass by pass when
// interlaced.
std::vector<std::size_t> Rows(const Picture& p) {
  // First, x, y and steps: the whole picture, then the seven passes.
  static const int kPasses[8][4] = {{0, 0, 1, 1}, {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                    {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  std::vector<std::size_t> rows;
  for (int i = p.interlaced ? 1 : 0; i < (p.interlaced ? 8 : 1); ++i) {
    const int* pass = kPasses[i];
    uint32_t w = p.width > uint32_t(pass[0]) ? (p.width - pass[0] + pass[2] - 1) / pass[2] : 0;
    uint32_t h = p.height > uint32_t(pass[1]) ? (p.height - pass[1] + pass[3] - 1) / pass[3] : 0;
    for (uint32_t y = 0; w > 0 && y < h; ++y) rows.push_back(1 + (w * channels[p.colour] * p.depth + 7) / 8);
  }
  return rows;
}

// Random pixels under random row filters, deflated as an encoder would.
Bytes ImageData(const Picture& p) {
  std::mt19937 random(p.width * 31 + p.depth * 7 + p.colour);
  Bytes raw;
  for (std::size_t row : Rows(p)) {
    raw.push_back(static_cast<unsigned char>(random() % 5));
    for (std::size_t i = 1; i < row; ++i) raw.push_back(static_cast<unsigned char>(random()));
  }
  raw.resize(raw.size() + p.runOn, 0);
  Bytes z(compressBound(static_cast<uLong>(raw.size())));
  uLongf size = z.size();
  compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  z.resize(size);
  if (p.wrongChecksum) z.back() ^= 1;
  return z;
}

Bytes Build(const Picture& p) {
  Bytes png = hostile::PngHead(p.width, p.height, p.depth, p.colour, p.interlaced ? 1 : 0);
  for (const auto& [name, data] : p.before) hostile::Chunk(png, name, data);
  Bytes z = ImageData(p);
  for (std::size_t at = 0; at < z.size(); at += p.piece) {
    hostile::Chunk(png, "IDAT", Bytes(z.begin() + long(at), z.begin() + long(std::min(z.size(), at + p.piece))));
  }
  png.insert(png.end(), p.tail.begin(), p.tail.end());
  return png;
}

// A keyword and then `size` bytes of text in all.
Bytes Text(std::size_t size) {
  static const char kKeyword[] = "Comment";  // with its zero
  Bytes text(size, 'x');
  std::copy(kKeyword, kKeyword + sizeof kKeyword, text.begin());
  return text;
}

// Decodes through the kit's file path; empty when refused.
std::vector<uint32_t> ThroughTheChecks(const Bytes& png) {
  std::string path = std::filesystem::temp_directory_path() / ("zorva-png-" + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
  int fd = open(path.c_str(), O_RDONLY);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (PngFileSize(fd, w, h)) {
    pixels.resize(std::size_t(w) * h);
    if (!PngDecodeFileArgb(fd, w, h, pixels.data(), w * 4)) pixels.clear();
  }
  close(fd);
  unlink(path.c_str());
  return pixels;
}

// The same through libpng alone, from memory; empty when refused.
std::vector<uint32_t> ByLibpngAlone(const Bytes& png, const Picture& p) {
  std::vector<uint32_t> pixels(std::size_t(p.width) * p.height);
  if (!PngDecodeArgb(png.data(), png.size(), int(p.width), int(p.height), pixels.data(), int(p.width) * 4)) {
    pixels.clear();
  }
  return pixels;
}

Bytes Palette(int entries) {
  Bytes palette;
  for (int i = 0; i < entries * 3; ++i) palette.push_back(static_cast<unsigned char>(i * 37));
  return palette;
}

Bytes Numbers(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) hostile::Put32(out, v);
  return out;
}

struct Case {
  const char* what;
  std::function<void(Picture&)> make;
};

std::vector<Case> PicturesLibpngReads() {
  return {
      {"gray, 1 bit", [](Picture& p) { p.depth = 1, p.colour = 0; }},
      {"gray, 2 bits", [](Picture& p) { p.depth = 2, p.colour = 0; }},
      {"gray, 16 bits", [](Picture& p) { p.depth = 16, p.colour = 0; }},
      {"RGB, 8 bits", [](Picture& p) { p.colour = 2; }},
      {"RGB, 16 bits", [](Picture& p) { p.depth = 16, p.colour = 2; }},
      {"palette, 4 bits, with transparency",
       [](Picture& p) {
         p.depth = 4, p.colour = 3;
         p.before = {{"PLTE", Palette(16)}, {"tRNS", Bytes(16, 0x80)}};
       }},
      {"palette, 8 bits", [](Picture& p) { p.colour = 3, p.before = {{"PLTE", Palette(256)}}; }},
      {"gray and alpha, 16 bits", [](Picture& p) { p.depth = 16, p.colour = 4; }},
      {"RGBA, 16 bits", [](Picture& p) { p.depth = 16; }},
      {"RGBA, interlaced", [](Picture& p) { p.interlaced = true; }},
      {"gray, 1 bit, interlaced 3 x 1",
       [](Picture& p) { p.width = 3, p.height = 1, p.depth = 1, p.colour = 0, p.interlaced = true; }},
      {"gamma 1.0, chromaticities, significant bits and background",
       [](Picture& p) {
         p.colour = 2;
         p.before = {{"gAMA", Numbers({100000})},
                     {"cHRM", Numbers({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000})},
                     {"sBIT", Bytes(3, 5)},
                     {"bKGD", Bytes(6, 1)}};
       }},
      {"sRGB", [](Picture& p) { p.before = {{"sRGB", Bytes(1, 0)}}; }},
      {"RGB with a colour profile",
       [](Picture& p) { p.colour = 2, p.before = {{"iCCP", hostile::ColourProfile(false, 4096)}}; }},
      {"gray and alpha with a gray profile",
       [](Picture& p) { p.colour = 4, p.before = {{"iCCP", hostile::ColourProfile(true, 4096)}}; }},
      {"text of every kind, time, size and unknown chunks",
       [](Picture& p) {
         p.before = {{"tEXt", Text(20)}, {"zTXt", Text(20)}, {"iTXt", Text(20)}, {"tIME", Bytes(7, 1)},
                     {"pHYs", Bytes(9, 0)}, {"sPLT", Text(30)}, {"prVt", Bytes(5, 9)}};
       }},
      {"a megabyte of text", [](Picture& p) { p.before = {{"tEXt", Text(1 << 20)}}; }},
      {"image data in one-byte chunks", [](Picture& p) { p.piece = 1; }},
      {"image data a little past its rows", [](Picture& p) { p.runOn = 100; }},
      {"no IEND", [](Picture& p) { p.tail.clear(); }},
      {"junk after IEND", [](Picture& p) { p.tail.resize(p.tail.size() + 4, 'j'); }},
  };
}

TEST(KitPng, EveryPictureLibpngReadsComesOutAsLibpngAloneMakesIt) {
  for (const Case& c : PicturesLibpngReads()) {
    SCOPED_TRACE(c.what);
    Picture picture;
    c.make(picture);
    Bytes png = Build(picture);
    std::vector<uint32_t> alone = ByLibpngAlone(png, picture);
    ASSERT_FALSE(alone.empty()) << "libpng itself refuses it";
    EXPECT_EQ(ThroughTheChecks(png), alone);
  }
}

TEST(KitPng, ChunksClaimingMoreThanTheFileHoldsAndImageDataRunningOnAreRefused) {
  Picture runOn, interlacedRunOn, wrongChecksum;
  runOn.runOn = interlacedRunOn.runOn = 1 << 20;
  interlacedRunOn.interlaced = true;
  wrongChecksum.wrongChecksum = true;
  Bytes whole = Build(Picture());
  Bytes text = hostile::PngHead(13, 7, 8, 6);
  hostile::Chunk(text, "tEXt", Text(100));
  const std::pair<const char*, Bytes> refused[] = {
      {"a tEXt chunk claiming 1000 bytes, holding 4", hostile::LyingChunk("tEXt", 1000)},
      {"an iCCP chunk claiming 2 GB, holding 4", hostile::LyingChunk("iCCP", 0x7FFFFFFF)},
      {"a tEXt chunk cut short", Bytes(text.begin(), text.end() - 10)},
      {"image data cut short", Bytes(whole.begin(), whole.end() - 40)},
      {"image data running a megabyte past its rows", Build(runOn)},
      {"image data running on past the rows of an interlaced picture", Build(interlacedRunOn)},
      {"a wrong checksum after the rows", Build(wrongChecksum)},
  };
  for (const auto& [what, png] : refused) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(ThroughTheChecks(png).empty());
  }
}

// Each kind of chunk handed on before the image data that a picture holds
// at most one of: once it loads, a second copy refuses the picture, as
// libpng would read the copy too (inflating a colour profile each time).
TEST(KitPng, ASecondChunkOfAKindAPictureHoldsOnceIsRefused) {
  struct Once {
    const char* name;
    uint8_t colour;
    Bytes data;
  };
  const Once kinds[] = {
      {"IHDR", 2, {0, 0, 0, 13, 0, 0, 0, 7, 8, 2, 0, 0, 0}},
      {"PLTE", 3, Palette(256)},
      {"tRNS", 0, {0, 7}},
      {"gAMA", 2, Numbers({45455})},
      {"cHRM", 2, Numbers({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000})},
      {"sRGB", 2, {0}},
      {"iCCP", 2, hostile::ColourProfile(false, 4096)},
      {"sBIT", 2, {5, 6, 5}},
      {"bKGD", 2, {0, 1, 0, 2, 0, 3}},
  };
  for (const Once& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Picture once;
    once.colour = kind.colour;
    if (std::string(kind.name) != "IHDR") once.before.emplace_back(kind.name, kind.data);  // the header is there
    Picture twice = once;
    twice.before.emplace_back(kind.name, kind.data);
    EXPECT_FALSE(ThroughTheChecks(Build(once)).empty());
    EXPECT_TRUE(ThroughTheChecks(Build(twice)).empty());
  }
}

}  // namespace
