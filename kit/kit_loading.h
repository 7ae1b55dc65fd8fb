// Loading pictures and sounds, shared by the kit's own files only: plain files
// read without ever blocking, sane sizes checked before anything is made, and
// the decoding done on a few threads while the game loads.
#pragma once
#include <SDL.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/kit_internal.h"

// The game's largest picture is 600 x 640; anything over these is refused
// before a byte of it is decoded.
constexpr int kMaxPictureSide = 4096;
constexpr off_t kMaxPictureFileBytes = off_t{64} << 20;
// The longest sound is a few seconds; an hour of MP3 would decode to
// gigabytes, so a sound over a minute is refused like an undecodable one.
constexpr std::size_t kMaxSoundFrames = 60 * 44100;
constexpr off_t kMaxSoundFileBytes = off_t{64} << 20;
// The PNG signature and IHDR chunk: enough to know a picture's size.
constexpr std::size_t kPngHeadBytes = 24;

// A PNG's numbers are four bytes, most significant first.
inline uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// PNG (kit_png.cpp). The size from the signature and header alone; false
// when the file is no PNG or the picture is over the caps.
bool PngSize(const uint8_t* head, std::size_t size, int& width, int& height);
// The same from an open file's first bytes.
bool PngFileSize(int fd, int& width, int& height);
// Decodes a whole PNG held in memory into 0xAARRGGBB rows of that size; a
// picture without alpha comes out with its black keyed out to alpha 0.
bool PngDecodeArgb(const uint8_t* data, std::size_t size, int width, int height, void* pixels, int pitch);
// The same from an open file, read from its start.
bool PngDecodeFileArgb(int fd, int width, int height, void* pixels, int pitch);
// PngDecodeFileArgb, once per picture file (kit_png_stream.cpp): the file
// as libpng is to read it, cut short with a read error where a chunk claims
// more than the file holds or the image data runs on past its rows; null
// when the header is no PNG's or is over the size caps.
std::FILE* OpenPngStream(int fd);
// Writes 0xAARRGGBB pixels as an RGBA PNG.
bool PngWriteArgb(const char* path, const uint32_t* pixels, int width, int height);

// MP3 (kit_sound_decode.cpp), for LoadSound and the loading threads: a
// whole opened file decoded to 16-bit stereo at 44100 Hz, or refused as
// undecodable or as longer than maxFrames (at most kMaxSoundFrames).
enum class Mp3Decode { kDecoded, kUndecodable, kTooLong };
Mp3Decode DecodeMp3Fd(int fd, std::size_t maxFrames, std::vector<int16_t>& stereo44k);

// A picture made ready on a loading thread: its texture still locked, its
// pixels already decoded.
struct PreparedPicture {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
};

// The loading threads (kit_prefetch.cpp). Start-up, once the renderer
// stands: starts decoding every picture and sound beside the game.
void KitPrefetchStart();
// LoadImageFile: 1 with the picture when this very file was prefetched and
// decoded, -1 when it was prefetched and would not decode, 0 when it was not
// prefetched (the caller loads it itself).
int KitTakePrefetchedPicture(const char* name, PreparedPicture& picture);
// LoadSound: as above, with the decoded sound; 0 also for one longer than
// the threads would decode ahead.
int KitTakePrefetchedSound(const char* name, std::vector<int16_t>& stereo44k);
// The first frame, and shut-down: the threads end and whatever the game did
// not take is freed.
void KitPrefetchEnd();

// Drawing (kit_draw.cpp): a new streaming texture, locked for its pixels.
SDL_Texture* KitLockedTexture(int width, int height, void*& pixels, int& pitch);
