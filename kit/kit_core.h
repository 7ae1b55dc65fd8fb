// The video side's own state, shared by the kit's window, drawing, input,
// clock and headless files only: the window (or off-screen surface), the one
// renderer, the back buffer and the image table.
#pragma once
#include <SDL.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

// What the frame asks for before StartupKit.
struct KitSetup {
  std::string title = "ZORVA RACING";
  int iconId = 0;
  int width = 920;
  int height = 640;
  int windowed = 1;
};

// One image handle. A sheet owns its texture; its sub-images share it and
// draw only their rectangle.
struct KitImage {
  SDL_Texture* texture = nullptr;
  SDL_Rect src{};
  bool ownsTexture = false;
  bool isTarget = false;  // made by CreateRenderTarget: can receive captures
};

struct KitState {
  bool started = false;
  bool headless = false;
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // headless: what the renderer draws into
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* backBuffer = nullptr;
  int drawTarget = BackBuffer;
  std::vector<KitImage> images;  // the handle is the index
  int lockFd = -1;               // the game folder's one-copy lock, held until shut-down
  bool focused = false;
  bool minimised = false;
  bool closed = false;
  // Icon and mouse wishes, carried out once the first frame is up.
  bool firstFrameShown = false;
  bool cursorHidden = false;
  bool mouseMoved = false;
  int mouseX = 0;
  int mouseY = 0;
};

KitState& Kit();
KitSetup& KitSettings();

// Headless choice and script (kit_headless.cpp).
bool KitHeadlessChosen();
const HeadlessOptions& KitOptions();
bool KitRendering();  // false only for headless with render = false
void KitStartHeadlessRun();
void KitAdvanceScriptedClock(int ms);
int KitScriptedTick();
bool KitScriptedKey(int scanCode);
void KitSaveShotOfPass();
int KitHeadlessPump();

// Drawing set-up and tear-down (kit_draw.cpp).
bool KitCreateBackBuffer();
void KitFreeImages();
SDL_Texture* KitTargetTexture();
// Puts the back buffer on the window (PresentFrame, and again when uncovered).
void KitShowBackBuffer();
// PresentFrame, after every real frame: the first one sets the icon and the
// mouse as the frame asked before it.
void KitFirstFrameShown();

// Random numbers: start-up's own seeding, which is not a recorded call.
void KitSeedQuietly(uint32_t seed);

// KitRecord without the copy, for calls built only to be recorded.
void KitRecordMoved(KitCall&& call);

// Records one call when headless is chosen; cheap no-op otherwise.
void KitLog(const char* op, std::initializer_list<int> ints, int result = 0);
void KitLogText(const char* op, const char* text, std::initializer_list<int> ints,
                int result = 0);
