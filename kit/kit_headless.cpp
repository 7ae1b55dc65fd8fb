// Headless mode: the scripted clock, keys and passes, and the record of
// every kit call, for the tests and the replay harness.
#include <set>

#include <utility>

#include "kit/kit_core.h"
#include "kit/kit_image_names.h"
#include "kit/kit_loading.h"

namespace {

constexpr uint32_t kTickMask = 0x7FFFFFFF;

struct HeadlessScript {
  bool chosen = false;
  HeadlessOptions options;
  std::vector<KitCall> log;
  uint32_t tick = 0;
  int passes = 0;
  std::set<int> keys;  // held by KitSetKey
};

HeadlessScript& Script() {
  static HeadlessScript script;
  return script;
}

}  // namespace

bool KitHeadlessChosen() { return Script().chosen; }

const HeadlessOptions& KitOptions() { return Script().options; }

bool KitIsHeadless() { return Kit().started && Kit().headless; }

bool KitRendering() { return !Kit().headless || Script().options.render; }

void KitRecord(const KitCall& call) {
  HeadlessScript& s = Script();
  if (!s.chosen) {
    return;
  }
  s.log.push_back(call);
  if (s.options.onCall) {
    s.options.onCall(call);
  }
}

// Every draw of a headless pass lands here: a listener hears the call first,
// then it moves into the log without a copy (a listener's own kit calls, if
// it makes any, are thus logged before the call it heard).
void KitRecordMoved(KitCall&& call) {
  HeadlessScript& s = Script();
  if (!s.chosen) {
    return;
  }
  if (s.options.onCall) {
    s.options.onCall(call);
  }
  s.log.push_back(std::move(call));
}

void KitLog(const char* op, std::initializer_list<int> ints, int result) {
  if (!Script().chosen) {
    return;
  }
  KitCall call;
  call.op = op;
  call.ints = ints;
  call.result = result;
  KitRecordMoved(std::move(call));
}

void KitLogText(const char* op, const char* text, std::initializer_list<int> ints,
                int result) {
  if (!Script().chosen) {
    return;
  }
  KitCall call;
  call.op = op;
  call.text = text != nullptr ? text : "";
  call.ints = ints;
  call.result = result;
  KitRecordMoved(std::move(call));
}

void KitUseHeadless(const HeadlessOptions& options) {
  HeadlessScript& s = Script();
  s.chosen = true;
  s.options = options;
  s.log.clear();
  s.keys.clear();
  s.passes = 0;
  s.tick = static_cast<uint32_t>(options.startMs) & kTickMask;
}

void KitUseWindow() {
  Script() = HeadlessScript();
  KitForgetImageNames();
}

// A headless start-up begins the script afresh: clock, passes, keys, and
// the image names, as handles count from 0 again.
void KitStartHeadlessRun() {
  HeadlessScript& s = Script();
  s.tick = static_cast<uint32_t>(s.options.startMs) & kTickMask;
  s.passes = 0;
  s.keys.clear();
  KitForgetImageNames();
}

void KitSetTickMs(int ms) { Script().tick = static_cast<uint32_t>(ms) & kTickMask; }

void KitAdvanceScriptedClock(int ms) {
  HeadlessScript& s = Script();
  s.tick = (s.tick + static_cast<uint32_t>(ms)) & kTickMask;
  KitSoundClockAdvanced(ms);  // the sound up to the new clock value
}

int KitScriptedTick() { return static_cast<int>(Script().tick); }

void KitSetKey(int scanCode, bool held) {
  if (held) {
    Script().keys.insert(scanCode);
  } else {
    Script().keys.erase(scanCode);
  }
}

bool KitScriptedKey(int scanCode) {
  const HeadlessScript& s = Script();
  if (s.keys.count(scanCode) != 0) {
    return true;
  }
  return s.options.keyHeld && s.options.keyHeld(s.passes, scanCode);
}

const std::vector<KitCall>& KitCallLog() { return Script().log; }

void KitClearCallLog() { Script().log.clear(); }

int KitPassNumber() { return Script().passes; }

// The headless PumpMessages: onPump first, then `frames` passes, then quit.
int KitHeadlessPump() {
  HeadlessScript& s = Script();
  if (s.options.onPump) {
    s.options.onPump(s.passes);
  }
  int frames = s.options.frames;
  if (frames >= 0 && s.passes >= frames) {
    return 1;
  }
  ++s.passes;
  return 0;
}

void KitSaveShotOfPass() {
  const HeadlessScript& s = Script();
  auto shot = s.options.shots.find(s.passes);
  if (shot != s.options.shots.end()) {
    KitSaveScreenPng(shot->second.c_str());
  }
}

namespace {

// Reads a rectangle of the back buffer as 0xAARRGGBB words.
bool ReadBackBuffer(const SDL_Rect& rect, uint32_t* pixels) {
  KitState& k = Kit();
  if (!k.started || k.backBuffer == nullptr) {
    return false;
  }
  SDL_Texture* target = SDL_GetRenderTarget(k.renderer);
  SDL_SetRenderTarget(k.renderer, k.backBuffer);
  int rc = SDL_RenderReadPixels(k.renderer, &rect, SDL_PIXELFORMAT_ARGB8888, pixels,
                                rect.w * 4);
  SDL_SetRenderTarget(k.renderer, target);
  return rc == 0;
}

}  // namespace

uint32_t KitReadPixel(int x, int y) {
  const KitSetup& setup = KitSettings();
  if (x < 0 || y < 0 || x >= setup.width || y >= setup.height) {
    return 0;
  }
  uint32_t pixel = 0;
  SDL_Rect rect{x, y, 1, 1};
  return ReadBackBuffer(rect, &pixel) ? pixel : 0;
}

bool KitSaveScreenPng(const char* path) {
  const KitSetup& setup = KitSettings();
  std::vector<uint32_t> pixels(static_cast<std::size_t>(setup.width) * setup.height);
  SDL_Rect all{0, 0, setup.width, setup.height};
  return ReadBackBuffer(all, pixels.data()) && PngWriteArgb(path, pixels.data(), setup.width, setup.height);
}

int KitImageCount() {
  int count = 0;
  for (const KitImage& image : Kit().images) {
    if (image.texture != nullptr) {
      ++count;
    }
  }
  return count;
}
