// The headless kit with real drawing, plus small PNGs made at test time in a
// temp folder of the test's own.
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/kit.h"
#include "kit/kit_headless.h"

// 0xAARRGGBB as the test writes colours.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("zorva-kit-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    ShutdownKit();
    KitUseWindow();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void Start(HeadlessOptions options = {}) {
    KitUseHeadless(options);
    ASSERT_EQ(StartupKit(), 0);
    SetDrawTarget(BackBuffer);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A PNG whose pixel (x, y) is colour(x, y) as 0xAARRGGBB; without alpha the
  // file is plain RGB and the alpha byte is ignored.
  std::string Png(const std::string& name, int w, int h, bool alpha,
                  const std::function<uint32_t(int, int)>& colour) const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, alpha ? 32 : 24, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t c = colour(x, y);
        SDL_Rect one{x, y, 1, 1};
        SDL_FillRect(s, &one, SDL_MapRGBA(s->format, (c >> 16) & 0xFF, (c >> 8) & 0xFF,
                                          c & 0xFF, c >> 24));
      }
    }
    std::string path = Path(name);
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    return path;
  }
  std::string SolidPng(const std::string& name, int w, int h, uint32_t argb) const {
    return Png(name, w, h, true, [argb](int, int) { return argb; });
  }
  // Fills the whole back buffer with one opaque colour.
  void Background(uint32_t argb) {
    int image = LoadImageFile(SolidPng("bg" + std::to_string(argb) + ".png", 920, 640, argb).c_str(), 0);
    ASSERT_GE(image, 0);
    ASSERT_EQ(DrawImage(0, 0, image, 0), 0);
  }

  std::filesystem::path dir_;
};

// Channels within tol of each other (blending rounds a little).
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = static_cast<int>((actual >> shift) & 0xFF);
    int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tol) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%08X, expected 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}
