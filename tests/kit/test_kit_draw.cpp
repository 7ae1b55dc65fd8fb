// The kit's drawing rules, read back pixel by pixel from the headless back
// buffer: transparency, rotation, stretching, sub-images and the capture.
#include <cmath>
#include <fstream>

#include "tests/kit/kit_test_support.h"

namespace {

// DrawImageRotated takes its angle in radians, so this is a quarter turn.
constexpr double kQuarterTurn = M_PI / 2;

// Every drawing test starts the headless kit with default options, which rasterise, so pixels can
// be read back. The back buffer starts opaque black, and KitTest's TearDown shuts the kit down
// again.
class KitDraw : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    Start();
  }
};

// Mode 0 ignores alpha. The fully transparent red pixel lands as opaque red (0xFFFF0000), and
// black pixels are written too, whether or not the file has alpha.
TEST_F(KitDraw, OpaqueDrawCoversEvenTransparentAndBlackPixels) {
  Background(kBlue);
  // Left column fully transparent red, right column black, both in one image.
  int withAlpha = LoadImageFile(
      Png("a.png", 2, 1, true, [](int x, int) { return x == 0 ? 0x00FF0000u : kOpaqueBlack; })
          .c_str(),
      0);
  int noAlpha = LoadImageFile(
      Png("n.png", 2, 1, false, [](int x, int) { return x == 0 ? kOpaqueBlack : kGreen; })
          .c_str(),
      0);
  ASSERT_EQ(DrawImage(10, 10, withAlpha, 0), 0);
  ASSERT_EQ(DrawImage(20, 10, noAlpha, 0), 0);
  EXPECT_EQ(KitReadPixel(10, 10), kRed);
  EXPECT_EQ(KitReadPixel(11, 10), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(20, 10), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(21, 10), kGreen);
  // One pixel past the 2-wide image, the background is untouched.
  EXPECT_EQ(KitReadPixel(12, 10), kBlue);
}

// Mode 1 mixes source over destination by source alpha. For alpha 0x80, red gives 255 * 128 / 255
// = 0x80 and blue keeps 255 * 127 / 255 = 0x7F, which is why Near allows a little rounding.
TEST_F(KitDraw, TransparentDrawBlendsByAlpha) {
  Background(kBlue);
  const uint32_t alphas[] = {0x00, 0x80, 0xFF};
  int image = LoadImageFile(
      Png("a.png", 3, 1, true, [&](int x, int) { return (alphas[x] << 24) | 0xFF0000u; })
          .c_str(),
      0);
  ASSERT_EQ(DrawImage(100, 50, image, 1), 0);
  EXPECT_EQ(KitReadPixel(100, 50), kBlue);
  EXPECT_TRUE(Near(KitReadPixel(101, 50), 0xFF80007Fu));
  EXPECT_EQ(KitReadPixel(102, 50), kRed);
}

// For a file without alpha, mode 1 uses pure black as the see-through colour. The middle pixel
// shows the blue behind it, while the nearly black 0x010101 is still drawn.
TEST_F(KitDraw, TransparentDrawOfImageWithoutAlphaLeavesBlackUndrawn) {
  Background(kBlue);
  int image = LoadImageFile(
      Png("n.png", 3, 1, false,
          [](int x, int) { return x == 1 ? kOpaqueBlack : (x == 0 ? kWhite : 0xFF010101u); })
          .c_str(),
      0);
  ASSERT_EQ(DrawImage(5, 5, image, 1), 0);
  EXPECT_EQ(KitReadPixel(5, 5), kWhite);
  EXPECT_EQ(KitReadPixel(6, 5), kBlue);
  EXPECT_EQ(KitReadPixel(7, 5), 0xFF010101u);  // only pure black is see-through
}

// A 21 x 21 white square with a red block at the middle of its top edge.
class KitRotate : public KitDraw {
 protected:
  // The image's centre pixel is (10, 10), and the red block covers rows 0 to 4 of columns 8 to 12.
  // Unturned and drawn at (200, 200), image row 2 lands at dy = -8.
  int Arrow() {
    return LoadImageFile(Png("arrow.png", 21, 21, true,
                             [](int x, int y) {
                               return (y < 5 && x >= 8 && x <= 12) ? kRed : kWhite;
                             })
                             .c_str(),
                         0);
  }
};

// Each case checks where the red block lands and a spot that must be white. The image's centre
// always maps onto the given point. With y growing downwards, a positive quarter turn moves the
// top to the right (+8, 0). At scale 2 the 42-pixel image starts 21 rows up, so image row 2
// becomes about dy = -17.
TEST_F(KitRotate, CentresOnThePointAndTurnsPositiveAnglesClockwise) {
  struct Case {
    double scale;
    double angle;
    int flipX, flipY;
    int redDx, redDy;    // where the red block lands, from the centre
    int whiteDx, whiteDy;  // where the top middle would be without the turn
  };
  const Case cases[] = {
      {1.0, 0.0, 0, 0, 0, -8, 0, 8},
      {1.0, kQuarterTurn, 0, 0, 8, 0, 0, -8},
      {1.0, -kQuarterTurn, 0, 0, -8, 0, 0, -8},
      {1.0, M_PI, 0, 0, 0, 8, 0, -8},
      {1.0, 0.0, 0, 1, 0, 8, 0, -8},
      {2.0, 0.0, 0, 0, 0, -17, 0, 8},
  };
  int arrow = Arrow();
  for (const Case& c : cases) {
    ClearScreen();
    ASSERT_EQ(DrawImageRotated(200, 200, c.scale, c.angle, arrow, 1, c.flipX, c.flipY), 0);
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " angle " << c.angle);
    EXPECT_EQ(KitReadPixel(200 + c.redDx, 200 + c.redDy), kRed);
    EXPECT_EQ(KitReadPixel(200 + c.whiteDx, 200 + c.whiteDy), kWhite);
    EXPECT_EQ(KitReadPixel(200, 200), kWhite);
  }
}

// Twice 21 is 42 pixels, centred on 300: from 300 - 21 = 279 to 279 + 41 = 320. Row 280 is the
// second scaled row, which still comes from red source row 0. One pixel outside each edge stays
// the black of the fresh back buffer.
TEST_F(KitRotate, ScaledDrawKeepsItsCentreAndSize) {
  int arrow = Arrow();
  ASSERT_EQ(DrawImageRotated(300, 300, 2.0, 0.0, arrow, 0, 0, 0), 0);
  // 42 x 42 pixels from (279, 279) to (320, 320).
  EXPECT_EQ(KitReadPixel(279, 279), kWhite);
  EXPECT_EQ(KitReadPixel(320, 320), kWhite);
  EXPECT_EQ(KitReadPixel(300, 280), kRed);
  EXPECT_EQ(KitReadPixel(278, 300), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(321, 300), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(300, 278), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(300, 321), kOpaqueBlack);
}

// Stretching 2 x 2 pixels onto [10,30) x [20,60) makes each source pixel a 10 x 20 block. The
// right and bottom edges are exclusive, so x = 30 and y = 60 stay black.
TEST_F(KitDraw, StretchFillsTheHalfOpenRectangle) {
  const uint32_t quad[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
  int image = LoadImageFile(
      Png("q.png", 2, 2, true, [&](int x, int y) { return quad[y][x]; }).c_str(), 0);
  ASSERT_EQ(DrawImageStretched(10, 20, 30, 60, image, 1), 0);
  EXPECT_EQ(KitReadPixel(10, 20), kRed);
  EXPECT_EQ(KitReadPixel(19, 39), kRed);
  EXPECT_EQ(KitReadPixel(20, 20), kGreen);
  EXPECT_EQ(KitReadPixel(10, 40), kBlue);
  EXPECT_EQ(KitReadPixel(29, 59), kWhite);
  EXPECT_EQ(KitReadPixel(30, 59), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(29, 60), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(9, 20), kOpaqueBlack);
}

// Sub-images keep the transparency rule of their sheet. Per-pixel alpha applies for the alpha
// sheet, and black keying applies for the plain sheet.
TEST_F(KitDraw, SubImagesDrawTheirCellWithTheSheetsTransparency) {
  Background(kBlue);
  // Alpha sheet: cells of 2 x 2, left red, right green with a clear corner.
  int alphaSheet = LoadImageFile(
      Png("s.png", 4, 2, true,
          [](int x, int y) { return x < 2 ? kRed : (x == 3 && y == 1 ? 0u : kGreen); })
          .c_str(),
      0);
  // Sheet without alpha: a white cell with a black pixel.
  int plainSheet = LoadImageFile(
      Png("p.png", 4, 2, false, [](int x, int y) { return x == 2 && y == 0 ? kOpaqueBlack : kWhite; })
          .c_str(),
      0);
  // Both cells start at sheet column 2. The alpha sheet's clear pixel (3, 1) becomes (1, 1) of the
  // cell, and the plain sheet's black pixel (2, 0) becomes (0, 0).
  int green = CreateSubImage(2, 0, 2, 2, alphaSheet);
  int plain = CreateSubImage(2, 0, 2, 2, plainSheet);
  ASSERT_GE(green, 0);
  ASSERT_GE(plain, 0);
  ASSERT_EQ(DrawImage(50, 50, green, 1), 0);
  ASSERT_EQ(DrawImage(60, 50, plain, 1), 0);
  EXPECT_EQ(KitReadPixel(50, 50), kGreen);
  EXPECT_EQ(KitReadPixel(51, 51), kBlue);  // the clear corner
  EXPECT_EQ(KitReadPixel(52, 50), kBlue);  // drawn at its own size only
  EXPECT_EQ(KitReadPixel(60, 50), kBlue);  // black keyed out
  EXPECT_EQ(KitReadPixel(61, 50), kWhite);
  // Cells that do not lie inside the sheet are refused.
  EXPECT_EQ(CreateSubImage(3, 0, 2, 2, alphaSheet), -1);
  // The first rejected cell would reach column 4 of a 4-wide sheet. The second has zero width, and
  // 9999 is no handle at all.
  EXPECT_EQ(CreateSubImage(0, 0, 0, 2, alphaSheet), -1);
  EXPECT_EQ(CreateSubImage(0, 0, 1, 1, 9999), -1);
}

// Colour gives red 40 * (x + 1) and blue 70 * (y + 1). At most these are 160 and 210, so every
// channel fits a byte and all twelve pixels differ.
class KitCapture : public KitDraw {
 protected:
  // A 4 x 3 picture of distinct colours at (x0, y0) on a black screen.
  static uint32_t Colour(int x, int y) { return 0xFF000000u | (40u * (x + 1)) << 16 | (70u * (y + 1)); }
  void DrawPattern(int x0, int y0) {
    int image = LoadImageFile(Png("pat.png", 4, 3, true, Colour).c_str(), 0);
    ASSERT_EQ(DrawImage(x0, y0, image, 0), 0);
  }
  void ExpectShows(int x0, int y0, const std::function<uint32_t(int, int)>& colour) {
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(KitReadPixel(x0 + x, y0 + y), colour(x, y)) << x << "," << y;
      }
    }
  }
};

// Even drawn in mode 1, a fresh render target covers the blue background with black. Its pixels
// start as opaque black.
TEST_F(KitCapture, NewTargetIsBlackAndShowsCopiedPixelsOverBlack) {
  int target = CreateRenderTarget(4, 3, 0);
  ASSERT_GE(target, 0);
  Background(kBlue);
  ASSERT_EQ(DrawImage(0, 0, target, 1), 0);
  EXPECT_EQ(KitReadPixel(0, 0), kOpaqueBlack);
  ClearScreen();
  DrawPattern(100, 200);
  // The rectangle is half-open, so (100,200)-(104,203) is exactly the 4 x 3 size of the target.
  ASSERT_EQ(CaptureScreenRect(100, 200, 104, 203, target), 0);
  ClearScreen();
  ASSERT_EQ(DrawImage(300, 400, target, 1), 0);
  ExpectShows(300, 400, Colour);
}

// A capture is taken only when the rectangle is exactly the target's size and lies wholly on the
// 920 x 640 screen. A refused capture returns -1 and leaves the target as it was.
TEST_F(KitCapture, RefusedRectangleKeepsTheOldPicture) {
  int target = CreateRenderTarget(4, 3, 0);
  DrawPattern(0, 0);
  ASSERT_EQ(CaptureScreenRect(0, 0, 4, 3, target), 0);
  ClearScreen();
  Background(kWhite);
  struct Rect {
    int l, t, r, b;
  };
  const Rect refused[] = {
      {0, 0, 5, 3},         // too wide
      {0, 0, 4, 2},         // too short
      {-1, 0, 3, 3},        // left of the screen
      {0, -1, 4, 2},        // above it
      {917, 0, 921, 3},     // past the right edge
      {0, 638, 4, 641},     // past the bottom
  };
  for (const Rect& r : refused) {
    EXPECT_EQ(CaptureScreenRect(r.l, r.t, r.r, r.b, target), -1) << r.l << "," << r.t;
  }
  ClearScreen();
  ASSERT_EQ(DrawImage(10, 10, target, 1), 0);
  ExpectShows(10, 10, Colour);
  // The bottom-right corner of the screen is still inside.
  Background(kWhite);
  // A right edge of 920 and a bottom edge of 640 are allowed, since both edges are exclusive.
  EXPECT_EQ(CaptureScreenRect(916, 637, 920, 640, target), 0);
  ClearScreen();
  ASSERT_EQ(DrawImage(10, 10, target, 1), 0);
  ExpectShows(10, 10, [](int, int) { return kWhite; });
}

// Captures go only to render targets. A loaded picture and an unknown handle both return -1.
TEST_F(KitCapture, OnlyRenderTargetsReceiveCaptures) {
  int loaded = LoadImageFile(SolidPng("l.png", 4, 3, kRed).c_str(), 0);
  EXPECT_EQ(CaptureScreenRect(0, 0, 4, 3, loaded), -1);
  EXPECT_EQ(CaptureScreenRect(0, 0, 4, 3, 777), -1);
}

TEST_F(KitDraw, ClearScreenMakesTheTargetBlack) {
  Background(kWhite);
  ClearScreen();
  EXPECT_EQ(KitReadPixel(0, 0), kOpaqueBlack);
  EXPECT_EQ(KitReadPixel(919, 639), kOpaqueBlack);
}

// The corrupt file has the PNG signature followed by filler bytes, so only decoding can reject it.
// No failed load leaves an image behind.
TEST_F(KitDraw, BadHandlesAndBadFilesFail) {
  std::ofstream(Path("empty.png")).close();
  std::ofstream(Path("corrupt.png"), std::ios::binary)
      << "\x89PNG\r\n\x1a\n" << std::string(64, '\x5a');
  EXPECT_EQ(LoadImageFile(Path("missing.png").c_str(), 0), -1);
  EXPECT_EQ(LoadImageFile(Path("empty.png").c_str(), 0), -1);
  EXPECT_EQ(LoadImageFile(Path("corrupt.png").c_str(), 0), -1);
  EXPECT_EQ(KitImageCount(), 0);
  EXPECT_EQ(DrawImage(0, 0, 42, 1), -1);
  EXPECT_EQ(DrawImage(0, 0, -1, 0), -1);
  EXPECT_EQ(DrawImageRotated(0, 0, 1.0, 0.0, 42, 1, 0, 0), -1);
  EXPECT_EQ(DrawImageStretched(0, 0, 5, 5, -1, 1), -1);
}

// The 3 x 3 red image at (917, 637) covers the last screen pixel, (919, 639). In the saved file
// that pixel is at index 639 * 920 + 919.
TEST_F(KitDraw, SavedScreenIsTheBackBufferAsPng) {
  Background(kGreen);
  int image = LoadImageFile(SolidPng("r.png", 3, 3, kRed).c_str(), 0);
  DrawImage(917, 637, image, 0);
  ASSERT_TRUE(KitSaveScreenPng(Path("shot.png").c_str()));
  SDL_Surface* shot = IMG_Load(Path("shot.png").c_str());
  ASSERT_NE(shot, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
  EXPECT_EQ(argb->w, 920);
  EXPECT_EQ(argb->h, 640);
  const auto* pixels = static_cast<const uint32_t*>(argb->pixels);
  EXPECT_EQ(pixels[0], kGreen);
  EXPECT_EQ(pixels[639 * 920 + 919], kRed);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(shot);
}

// The sheet, its sub-image and the render target count as three images. After ShutdownKit all are
// gone and old handles fail. A restart shows a black screen and hands out handles from 0 again.
TEST_F(KitDraw, ShutdownFreesEveryImageAndARestartBeginsClean) {
  int sheet = LoadImageFile(SolidPng("s.png", 8, 8, kRed).c_str(), 0);
  CreateSubImage(0, 0, 4, 4, sheet);
  CreateRenderTarget(16, 16, 0);
  EXPECT_EQ(KitImageCount(), 3);
  DrawImage(0, 0, sheet, 0);
  ShutdownKit();
  EXPECT_EQ(KitImageCount(), 0);
  EXPECT_EQ(DrawImage(0, 0, sheet, 0), -1);
  Start();
  EXPECT_EQ(KitImageCount(), 0);
  EXPECT_EQ(KitReadPixel(0, 0), kOpaqueBlack);
  EXPECT_EQ(LoadImageFile(Path("s.png").c_str(), 0), 0);
}

}  // namespace
