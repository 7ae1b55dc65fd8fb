// Drawing: images, sub-images, render targets, the back buffer and the four
// kinds of draw. Everything lands in a back-buffer texture first, so that a
// capture is a copy between textures and presenting is one copy.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "kit/kit_core.h"
#include "kit/kit_image_names.h"
#include "kit/kit_loading.h"

namespace {

// The back buffer and render targets have no alpha channel: a capture then
// holds plain colours, and drawing it "transparent" shows them as copied.
constexpr Uint32 kScreenFormat = SDL_PIXELFORMAT_RGB888;

// The handle is the index into the image table; a handle out of range, or a slot whose texture is
// null, gives null, so every caller treats both as a bad handle.
KitImage* Image(int handle) {
  std::vector<KitImage>& images = Kit().images;
  if (handle < 0 || handle >= static_cast<int>(images.size())) {
    return nullptr;
  }
  KitImage* image = &images[handle];
  return image->texture != nullptr ? image : nullptr;
}

// The new handle is the index of the slot just pushed. Handles stay valid until KitFreeImages
// clears the table.
int AddImage(const KitImage& image) {
  Kit().images.push_back(image);
  return static_cast<int>(Kit().images.size()) - 1;
}

// Fills the texture with opaque black, then points the renderer back at the current draw target,
// so whatever draws next lands where SetDrawTarget last chose.
void ClearTexture(SDL_Texture* texture) {
  SDL_Renderer* renderer = Kit().renderer;
  SDL_SetRenderTarget(renderer, texture);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderTarget(renderer, KitTargetTexture());
}

// The whole picture straight into a locked streaming texture: no copy of
// it in between, which on the two roads was most of the loading time.
SDL_Texture* DecodeHere(const char* fileName, PreparedPicture& picture) {
  // The PNG's size is read first so the texture can be made to fit, and the pixels are decoded
  // straight into its locked memory. A failed decode destroys the texture, and the file is closed
  // whichever way it went. The texture is returned still locked.
  FileStamp stamp;
  int fd = OpenPlainFile(fileName, kMaxPictureFileBytes, stamp);
  if (fd < 0) return nullptr;
  void* pixels = nullptr;
  int pitch = 0;
  if (PngFileSize(fd, picture.width, picture.height)) {
    picture.texture = KitLockedTexture(picture.width, picture.height, pixels, pitch);
  }
  if (picture.texture != nullptr &&
      !PngDecodeFileArgb(fd, picture.width, picture.height, pixels, pitch)) {
    SDL_DestroyTexture(picture.texture);
    picture.texture = nullptr;
  }
  close(fd);
  return picture.texture;
}

// A picture the loading threads made ready, or else one decoded here; a
// picture over the size caps, or no PNG at all, is refused before any of it
// is made, and running out of memory is only a picture that cannot load.
int LoadImage(const char* fileName) {
  // A negative result from KitTakePrefetchedPicture refuses the file, and zero means nothing was
  // prefetched, so it is decoded here. Either way the texture is unlocked before it gets a handle,
  // and the sheet owns it.
  if (!Kit().started || fileName == nullptr) {
    return -1;
  }
  PreparedPicture picture;
  try {
    int prefetched = KitTakePrefetchedPicture(fileName, picture);
    if (prefetched < 0 || (prefetched == 0 && DecodeHere(fileName, picture) == nullptr)) {
      return -1;
    }
    SDL_UnlockTexture(picture.texture);
    return AddImage(KitImage{picture.texture, SDL_Rect{0, 0, picture.width, picture.height}, true, false});
  } catch (const std::bad_alloc&) {
    if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
    return -1;
  }
}

}  // namespace

// Makes a whole-size ARGB streaming texture and locks all of it. If the lock fails the texture is
// destroyed, so the caller gets either null or a locked texture it must unlock.
SDL_Texture* KitLockedTexture(int width, int height, void*& pixels, int& pitch) {
  SDL_Texture* texture = SDL_CreateTexture(Kit().renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture != nullptr && SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  return texture;
}

namespace {

// The cell is measured from the sheet's own rectangle, so cutting from a sub-image offsets again.
// For example, sheet {0,0,256,128} with x=64, y=32 and a 32x32 cell gives {64,32,32,32}. It does
// not own the texture, so KitFreeImages never destroys a sheet twice.
int CutSubImage(int x, int y, int width, int height, int sheet) {
  const KitImage* from = Kit().started ? Image(sheet) : nullptr;
  if (from == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
      x + width > from->src.w || y + height > from->src.h) {
    return -1;
  }
  SDL_Rect cell{from->src.x + x, from->src.y + y, width, height};
  return AddImage(KitImage{from->texture, cell, false, false});
}

// Starts cleared to black and is marked as a target, which SetDrawTarget and Capture require.
int MakeRenderTarget(int width, int height) {
  if (!Kit().started || width <= 0 || height <= 0) {
    return -1;
  }
  SDL_Texture* texture = SDL_CreateTexture(Kit().renderer, kScreenFormat,
                                           SDL_TEXTUREACCESS_TARGET, width, height);
  if (texture == nullptr) {
    return -1;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  ClearTexture(texture);
  return AddImage(KitImage{texture, SDL_Rect{0, 0, width, height}, true, true});
}

// Right and bottom are exclusive: with the default 920x640, the rectangle 0,0,920,640 is the whole
// screen and passes.
bool InsideScreen(int left, int top, int right, int bottom) {
  const KitSetup& setup = KitSettings();
  return left >= 0 && top >= 0 && right <= setup.width && bottom <= setup.height;
}

int Capture(int left, int top, int right, int bottom, int handle) {
  if (!Kit().started) {
    return -1;
  }
  const KitImage* image = Image(handle);
  bool inside = InsideScreen(left, top, right, bottom);
  if (!KitRendering() && image == nullptr) {
    return inside ? 0 : -1;  // a stand-in handle: only the screen rule is known
  }
  // The rectangle must match the target's size exactly. A 100x50 target needs right-left=100 and
  // bottom-top=50.
  if (image == nullptr || !image->isTarget || !inside || right - left != image->src.w ||
      bottom - top != image->src.h) {
    return -1;
  }
  // Copies from the back buffer whatever the current draw target is, then restores that target.
  // Without rendering, a valid capture only returns 0.
  if (KitRendering()) {
    SDL_Rect from{left, top, image->src.w, image->src.h};
    SDL_SetRenderTarget(Kit().renderer, image->texture);
    SDL_RenderCopy(Kit().renderer, Kit().backBuffer, &from, &image->src);
    SDL_SetRenderTarget(Kit().renderer, KitTargetTexture());
  }
  return 0;
}

// The image to paint with its blend mode set, or null: bad is -1 for a bad
// handle (or no kit), 0 when the draw is only recorded.
const KitImage* Paintable(int handle, int transparent, int& bad) {
  // Checked in order: no kit gives -1, no rendering gives 0 with null so the draw is only
  // recorded, and a bad handle gives -1. The blend mode is set on the texture at every draw
  // because sub-images of a sheet share it.
  bad = -1;
  if (!Kit().started) {
    return nullptr;
  }
  if (!KitRendering()) {
    bad = 0;
    return nullptr;
  }
  const KitImage* image = Image(handle);
  if (image != nullptr) {
    bad = 0;
    SDL_SetTextureBlendMode(image->texture,
                            transparent != 0 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  }
  return image;
}

}  // namespace

// No blending, so presenting copies the pixels as they are. The draw target is reset before the
// clear, so ClearTexture leaves the renderer aimed at this new buffer.
bool KitCreateBackBuffer() {
  KitState& k = Kit();
  const KitSetup& setup = KitSettings();
  k.backBuffer = SDL_CreateTexture(k.renderer, kScreenFormat, SDL_TEXTUREACCESS_TARGET,
                                   setup.width, setup.height);
  if (k.backBuffer == nullptr) {
    return false;
  }
  SDL_SetTextureBlendMode(k.backBuffer, SDL_BLENDMODE_NONE);
  k.drawTarget = BackBuffer;
  ClearTexture(k.backBuffer);
  return true;
}

// Only owners destroy, so a shared sheet texture goes once. Clearing the table ends every handle.
void KitFreeImages() {
  for (KitImage& image : Kit().images) {
    if (image.ownsTexture && image.texture != nullptr) {
      SDL_DestroyTexture(image.texture);
    }
  }
  Kit().images.clear();
}

SDL_Texture* KitTargetTexture() {
  KitState& k = Kit();
  // A draw target whose handle is no longer valid falls back to the back buffer.
  const KitImage* image = k.drawTarget == BackBuffer ? nullptr : Image(k.drawTarget);
  return image != nullptr ? image->texture : k.backBuffer;
}

// Full screen keeps the picture's proportions, with black bars.
void KitShowBackBuffer() {
  // The window must be the render target before its output size is read. For example, a 1920x1080
  // output with a 920x640 picture gives scale min(2.087, 1.6875) = 1.6875, so the fit is 1552x1080
  // at (184, 0).
  KitState& k = Kit();
  const KitSetup& setup = KitSettings();
  int outW = setup.width;
  int outH = setup.height;
  SDL_SetRenderTarget(k.renderer, nullptr);
  SDL_GetRendererOutputSize(k.renderer, &outW, &outH);
  double scale = std::min(static_cast<double>(outW) / setup.width,
                          static_cast<double>(outH) / setup.height);
  int w = static_cast<int>(setup.width * scale);
  int h = static_cast<int>(setup.height * scale);
  SDL_Rect fit{(outW - w) / 2, (outH - h) / 2, w, h};
  SDL_SetRenderDrawColor(k.renderer, 0, 0, 0, 255);
  SDL_RenderClear(k.renderer);
  SDL_RenderCopy(k.renderer, k.backBuffer, nullptr, &fit);
  SDL_RenderPresent(k.renderer);
  SDL_SetRenderTarget(k.renderer, KitTargetTexture());
}

void SetDrawTarget(int target) {
  // Logged even before start-up. A target that is neither the back buffer nor a render target is
  // ignored, and the previous target stays.
  KitLog("SetDrawTarget", {target});
  KitState& k = Kit();
  if (!k.started) {
    return;
  }
  const KitImage* image = Image(target);
  if (target == BackBuffer || (image != nullptr && image->isTarget)) {
    k.drawTarget = target;
    SDL_SetRenderTarget(k.renderer, KitTargetTexture());
  }
}

void ClearScreen() {
  KitLog("ClearScreen", {});
  if (Kit().started && KitRendering()) {
    SDL_SetRenderDrawColor(Kit().renderer, 0, 0, 0, 255);
    // Clears the current draw target, which may be a render target rather than the back buffer.
    SDL_RenderClear(Kit().renderer);
  }
}

// Pacing is the frame loop's own sleep, never the display's blank.
void PresentFrame() {
  KitLog("PresentFrame", {});
  if (!Kit().started) {
    return;
  }
  if (Kit().headless) {
    // Headless, each frame saves its shot and moves the scripted clock on by 16 ms, so GetTickMs
    // rises by 16 per frame.
    KitSaveShotOfPass();
    KitAdvanceScriptedClock(16);
    return;
  }
  KitShowBackBuffer();
  KitFirstFrameShown();
}

int LoadImageFile(const char* fileName, int flags) {
  // A failed load still reaches the naming and the log, with -1 as its handle.
  int handle = LoadImage(fileName);
  KitNameLoadedImage(handle, fileName);
  KitLogText("LoadImageFile", fileName, {flags}, handle);
  return handle;
}

int CreateSubImage(int x, int y, int width, int height, int sheet) {
  int handle = CutSubImage(x, y, width, height, sheet);
  KitNameSubImage(handle, x, y, width, height, sheet);
  KitLog("CreateSubImage", {x, y, width, height, sheet}, handle);
  return handle;
}

int CreateRenderTarget(int width, int height, int flags) {
  int handle = MakeRenderTarget(width, height);
  KitNameRenderTarget(handle, width, height);
  KitLog("CreateRenderTarget", {width, height, flags}, handle);
  return handle;
}

int CaptureScreenRect(int left, int top, int right, int bottom, int image) {
  int result = Capture(left, top, right, bottom, image);
  KitLog("CaptureScreenRect", {left, top, right, bottom, image}, result);
  return result;
}

int DrawImage(int x, int y, int image, int transparent) {
  int result = 0;
  // Drawn at its own size, top-left at x,y. The result is 0 whether it was drawn or only recorded.
  if (const KitImage* from = Paintable(image, transparent, result)) {
    SDL_Rect to{x, y, from->src.w, from->src.h};
    SDL_RenderCopy(Kit().renderer, from->texture, &from->src, &to);
  }
  KitLog("DrawImage", {x, y, image, transparent}, result);
  return result;
}

int DrawImageRotated(int x, int y, double scale, double angleRad, int image,
                     int transparent, int flipX, int flipY) {
  int result = 0;
  if (const KitImage* from = Paintable(image, transparent, result)) {
    // Centred on x,y. For example, a 32x16 image at scale 2 becomes 64x32 with its top-left at
    // x-32,y-16. A zero or negative scale draws nothing but still returns 0.
    float w = static_cast<float>(from->src.w * scale);
    float h = static_cast<float>(from->src.h * scale);
    SDL_FRect to{static_cast<float>(x) - w / 2, static_cast<float>(y) - h / 2, w, h};
    int flip = (flipX != 0 ? SDL_FLIP_HORIZONTAL : 0) | (flipY != 0 ? SDL_FLIP_VERTICAL : 0);
    if (w > 0 && h > 0) {
      SDL_RenderCopyExF(Kit().renderer, from->texture, &from->src, &to,
                        angleRad * 180.0 / M_PI, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
  }
  if (!KitHeadlessChosen()) {
    return result;
  }
  // Built by hand because KitLog carries only integers, and this call also records scale and
  // angle.
  KitCall call;
  call.op = "DrawImageRotated";
  call.ints = {x, y, image, transparent, flipX, flipY};
  call.reals = {scale, angleRad};
  call.result = result;
  KitRecordMoved(std::move(call));
  return result;
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent) {
  int result = 0;
  if (const KitImage* from = Paintable(image, transparent, result)) {
    // The corners give the size, so x1=10, x2=50 makes it 40 wide. An empty or inverted rectangle
    // draws nothing.
    SDL_Rect to{x1, y1, x2 - x1, y2 - y1};
    if (to.w > 0 && to.h > 0) {
      SDL_RenderCopy(Kit().renderer, from->texture, &from->src, &to);
    }
  }
  KitLog("DrawImageStretched", {x1, y1, x2, y2, image, transparent}, result);
  return result;
}
