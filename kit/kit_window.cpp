// The window's life: set-up wishes, start-up (window or headless), the
// message pump that holds the game while the window is inactive, the mouse,
// and shut-down.
#include <cstdio>
#include <string>

#include "kit/kit_core.h"
#include "kit/kit_loading.h"

// The icon picture compiled into the program (empty when it had none).
extern const unsigned char kKitIconPng[];
extern const unsigned int kKitIconPngSize;

namespace {

constexpr int kIconResource = 101;
constexpr int kInactiveWaitMs = 100;

void ApplyIcon() {
  int w = 0;
  int h = 0;
  if (KitSettings().iconId != kIconResource || !PngSize(kKitIconPng, kKitIconPngSize, w, h)) {
    return;
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon != nullptr && PngDecodeArgb(kKitIconPng, kKitIconPngSize, w, h, icon->pixels, icon->pitch)) {
    SDL_SetWindowIcon(Kit().window, icon);
  }
  SDL_FreeSurface(icon);
}

// The icon and the mouse wait until the first frame is up: neither changes
// what the player sees first, and both take the X server's time.
void ApplyAfterFirstFrame() {
  KitState& k = Kit();
  k.firstFrameShown = true;
  ApplyIcon();
  if (k.cursorHidden) SDL_ShowCursor(SDL_DISABLE);
  if (k.mouseMoved) SDL_WarpMouseInWindow(k.window, k.mouseX, k.mouseY);
}

// Undoes whatever of a start-up was done; the kit is then as before it.
void TearDown() {
  KitState& k = Kit();
  KitPrefetchEnd();
  KitSoundShutdown();
  KitFreeImages();
  if (k.backBuffer != nullptr) SDL_DestroyTexture(k.backBuffer);
  if (k.renderer != nullptr) SDL_DestroyRenderer(k.renderer);
  if (k.window != nullptr) SDL_DestroyWindow(k.window);
  if (k.surface != nullptr) SDL_FreeSurface(k.surface);
  SDL_Quit();
  KitReleaseInstanceLock(k.lockFd);
  KitGiveBackTerminationSignals();
  k = KitState();
}

int FailWindow(const char* what) {
  std::fprintf(stderr, "zorva-racing: cannot open a window: %s\n", what);
  TearDown();
  return -1;
}

// As soon as the renderer stands, in either mode: the sound device and the
// loading threads get going while the rest of start-up runs.
void StartAhead(bool headless) {
  KitSoundStartup(headless);
  KitPrefetchStart();
}

// Called once the back buffer stands too.
void FinishStartup(bool headless) {
  Kit().started = true;
  Kit().headless = headless;
  KitSeedQuietly(static_cast<uint32_t>(GetTickMs()));
}

// With no display SDL may fall back to a driver that shows nothing; a game
// nobody can see would wait for focus forever, so only a driver asked for
// by name may be one of those.
bool OnRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  std::string name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && name == asked;
}

// A second copy in this game folder ends here, before anything is made; so
// does any copy where a lock file stands that no copy could hold.
bool TakeFolderLock() {
  KitState& k = Kit();
  KitFolderLock lock = KitAcquireInstanceLock();
  k.lockFd = lock.fd;
  if (lock.outcome == KitFolderLock::kHeld || lock.outcome == KitFolderLock::kNoLock) return true;
  if (lock.outcome == KitFolderLock::kHeldElsewhere) {
    std::fprintf(stderr, "zorva-racing: another copy is already running\n");
  } else {
    std::fprintf(stderr, "zorva-racing: cannot take the one-copy lock: %s is %s; remove it to play in this folder\n",
                 lock.path.c_str(), lock.unfit.c_str());
  }
  k = KitState();
  return false;
}

int StartWindow() {
  KitState& k = Kit();
  const KitSetup& setup = KitSettings();
  KitTakeTerminationSignals();
  if (!TakeFolderLock()) {
    KitGiveBackTerminationSignals();
    return -1;
  }
  // Skips a GL context that the software renderer never uses.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailWindow(SDL_GetError());
  if (!OnRealDisplay()) return FailWindow("no display to show it on");
  Uint32 flags = setup.windowed != 0 ? SDL_WINDOW_SHOWN : SDL_WINDOW_FULLSCREEN_DESKTOP;
  k.window = SDL_CreateWindow(setup.title.c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, setup.width, setup.height, flags);
  if (k.window == nullptr) return FailWindow(SDL_GetError());
  k.renderer = SDL_CreateRenderer(k.window, -1,
                                  SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (k.renderer == nullptr) return FailWindow(SDL_GetError());
  StartAhead(false);
  if (!KitCreateBackBuffer()) return FailWindow(SDL_GetError());
  k.focused = (SDL_GetWindowFlags(k.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  FinishStartup(false);
  // A black first paint now makes the window's own pixels while the
  // threads decode, rather than later in front of the first frame.
  KitShowBackBuffer();
  return 0;
}

// No window and no display: SDL's software renderer into a plain surface.
int StartHeadless() {
  KitState& k = Kit();
  const KitSetup& setup = KitSettings();
  if (KitOptions().oneCopy && !TakeFolderLock()) return -1;
  SDL_Init(0);
  k.surface = SDL_CreateRGBSurfaceWithFormat(0, setup.width, setup.height, 32,
                                             SDL_PIXELFORMAT_RGB888);
  k.renderer = k.surface != nullptr ? SDL_CreateSoftwareRenderer(k.surface) : nullptr;
  if (k.renderer != nullptr) StartAhead(true);
  if (k.renderer == nullptr || !KitCreateBackBuffer()) {
    TearDown();
    return -1;
  }
  KitStartHeadlessRun();
  FinishStartup(true);
  return 0;
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  KitState& k = Kit();
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: k.closed = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: k.focused = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: k.focused = false; break;
    case SDL_WINDOWEVENT_MINIMIZED: k.minimised = true; break;
    case SDL_WINDOWEVENT_RESTORED: k.minimised = false; break;
    case SDL_WINDOWEVENT_MAXIMIZED: k.minimised = false; break;
    case SDL_WINDOWEVENT_EXPOSED: KitShowBackBuffer(); break;
    default: break;
  }
}

void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    Kit().closed = true;
  } else if (event.type == SDL_WINDOWEVENT) {
    HandleWindowEvent(event.window);
  }
}

// Drains the queue, then waits on events while the window is inactive.
int PumpWindow() {
  KitState& k = Kit();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    HandleEvent(event);
  }
  while (!k.closed && !KitTerminationAsked() && (k.minimised || !k.focused)) {
    if (SDL_WaitEventTimeout(&event, kInactiveWaitMs) != 0) {
      HandleEvent(event);
    }
  }
  if (KitTerminationAsked()) k.closed = true;
  return k.closed ? 1 : 0;
}

}  // namespace

KitState& Kit() {
  static KitState state;
  return state;
}

KitSetup& KitSettings() {
  static KitSetup setup;
  return setup;
}

void SetWindowTitle(const char* title) {
  KitLogText("SetWindowTitle", title, {});
  KitSettings().title = title != nullptr ? title : "";
  if (Kit().window != nullptr) {
    SDL_SetWindowTitle(Kit().window, KitSettings().title.c_str());
  }
}

void SetWindowIcon(int resourceId) {
  KitLog("SetWindowIcon", {resourceId});
  KitSettings().iconId = resourceId;
}

void SetScreenMode(int width, int height, int bits, int refreshHz) {
  KitLog("SetScreenMode", {width, height, bits, refreshHz});
  if (width > 0 && height > 0 && !Kit().started) {
    KitSettings().width = width;
    KitSettings().height = height;
  }
}

void ChangeWindowMode(int windowed) {
  KitLog("ChangeWindowMode", {windowed});
  KitSettings().windowed = windowed;
}

int StartupKit() {
  int result = -1;
  if (!Kit().started) {
    KitSignalsHeld held(KitSignalsHeld::kTermination);  // off the threads start-up starts
    result = KitHeadlessChosen() ? StartHeadless() : StartWindow();
  }
  KitLog("StartupKit", {}, result);
  return result;
}

void ShutdownKit() {
  KitLog("ShutdownKit", {});
  KitEndFileStores();
  if (!Kit().started) {
    return;
  }
  KitSoundShutdown();
  TearDown();
}

int PumpMessages() {
  KitPrefetchEnd();  // loading is over
  int result = 1;
  if (KitIsHeadless()) {
    result = KitHeadlessPump();
  } else if (Kit().started) {
    result = PumpWindow();
  }
  KitLog("PumpMessages", {}, result);
  return result;
}

void SetMouseCursorVisible(int visible) {
  KitLog("SetMouseCursorVisible", {visible});
  KitState& k = Kit();
  k.cursorHidden = visible == 0;
  if (k.window != nullptr && k.firstFrameShown) {
    SDL_ShowCursor(visible != 0 ? SDL_ENABLE : SDL_DISABLE);
  }
}

void SetMousePosition(int x, int y) {
  KitLog("SetMousePosition", {x, y});
  KitState& k = Kit();
  k.mouseMoved = true;
  k.mouseX = x;
  k.mouseY = y;
  if (k.window != nullptr && k.firstFrameShown) {
    SDL_WarpMouseInWindow(k.window, x, y);
  }
}

void KitFirstFrameShown() {
  if (Kit().window != nullptr && !Kit().firstFrameShown) ApplyAfterFirstFrame();
}

// The box waits for the player, but a termination signal closes it and ends
// the game as closing the window does; later boxes then wait for no one.
void ShowMessageBox(const char* text, const char* caption) {
  KitCall call;
  call.op = "ShowMessageBox";
  call.text = text != nullptr ? text : "";
  call.caption = caption != nullptr ? caption : "";
  if (KitHeadlessChosen()) {
    KitRecord(call);  // dismissed at once
    return;
  }
  bool shown = !KitTerminationAsked() && KitRunUntilTerminated([&call] {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, call.caption.c_str(),
                                    call.text.c_str(), nullptr) == 0;
  });
  if (!shown) {
    std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
  }
  if (KitTerminationAsked() && Kit().started) {
    Kit().closed = true;
  }
}
