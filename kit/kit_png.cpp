// PNG pictures through libpng: the size read from the header before anything
// is allocated, whole pictures decoded straight into a texture's pixels, and
// screenshots written.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kit/kit_loading.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A picture without an alpha channel keys out black, which then reads as
// alpha 0; an opaque draw still covers with it.
void KeyOutBlack(void* pixels, int pitch, int width, int height) {
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + std::ptrdiff_t{y} * pitch);
    for (int x = 0; x < width; ++x) {
      if ((row[x] & 0x00FFFFFFu) == 0) row[x] = 0;
    }
  }
}

}  // namespace

bool PngSize(const uint8_t* head, std::size_t size, int& width, int& height) {
  // The signature, then the IHDR chunk: length 13, name, width, height.
  if (size < kPngHeadBytes || std::memcmp(head, kSignature, sizeof kSignature) != 0 ||
      BigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    return false;
  }
  uint32_t w = BigEndian32(head + 16);
  uint32_t h = BigEndian32(head + 20);
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool PngFileSize(int fd, int& width, int& height) {
  uint8_t head[kPngHeadBytes];
  return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         PngSize(head, sizeof head, width, height);
}

namespace {

// The rest of a decode, once the header has been read from wherever.
bool FinishDecode(png_image& image, int width, int height, void* pixels, int pitch) {
  bool keyed = (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
  if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height) {
    png_image_free(&image);
    return false;
  }
  // Sixteen-bit pictures are taken as they look, not as linear light.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
  if (png_image_finish_read(&image, nullptr, pixels, pitch, nullptr) == 0) return false;
  if (keyed) KeyOutBlack(pixels, pitch, width, height);
  return true;
}

png_image NewImage() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return image;
}

}  // namespace

bool PngDecodeArgb(const uint8_t* data, std::size_t size, int width, int height, void* pixels, int pitch) {
  png_image image = NewImage();
  return png_image_begin_read_from_memory(&image, data, size) != 0 &&
         FinishDecode(image, width, height, pixels, pitch);
}

// Read through a small buffer, and through the checks of OpenPngStream: the
// whole file is never held at once.
bool PngDecodeFileArgb(int fd, int width, int height, void* pixels, int pitch) {
  std::FILE* file = OpenPngStream(fd);
  if (file == nullptr) return false;
  png_image image = NewImage();
  bool ok = png_image_begin_read_from_stdio(&image, file) != 0 &&
            FinishDecode(image, width, height, pixels, pitch);
  std::fclose(file);
  return ok;
}

bool PngWriteArgb(const char* path, const uint32_t* pixels, int width, int height) {
  png_image image = NewImage();
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path, 0, pixels, width * 4, nullptr) != 0;
}
