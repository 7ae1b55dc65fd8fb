// The benchmark's floor: the least any SDL2 game of this size must do. It
// opens the same 920 x 640 window with the same renderer set-up as the kit
// (software renderer, no framebuffer acceleration, a 920 x 640 target
// texture) and presents a full-screen picture, nothing more.
//
//   bench_floor once   presents one frame, then only waits for its end
//   bench_floor run    presents the picture 60 times a second
//
// Either ends on Escape, on the window's close or on SIGTERM/SIGINT.
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 920;
constexpr int kHeight = 640;
constexpr long kFrameNs = 1000000000L / 60;

struct Floor {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* target = nullptr;   // the game's back buffer stand-in
  SDL_Texture* picture = nullptr;  // what is drawn into it each frame
};

int Fail(const char* what) {
  std::fprintf(stderr, "bench_floor: %s: %s\n", what, SDL_GetError());
  return 1;
}

// A picture with no black pixel anywhere, so that a screenshot shows at
// once whether a frame has arrived.
SDL_Texture* MakePicture(SDL_Renderer* renderer) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, kWidth, kHeight);
  if (texture == nullptr) return nullptr;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t r = 64 + (x * 191) / kWidth;
      uint32_t g = 64 + (y * 191) / kHeight;
      uint32_t b = ((x / 32 + y / 32) % 2 != 0) ? 200 : 96;
      pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
  return texture;
}

// The kit's set-up, step for step.
int Open(Floor& f) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
  f.window = SDL_CreateWindow("ZORVA FLOOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kWidth, kHeight, SDL_WINDOW_SHOWN);
  if (f.window == nullptr) return Fail("SDL_CreateWindow");
  f.renderer = SDL_CreateRenderer(f.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (f.renderer == nullptr) return Fail("SDL_CreateRenderer");
  f.target = SDL_CreateTexture(f.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kWidth,
                               kHeight);
  if (f.target == nullptr) return Fail("SDL_CreateTexture");
  f.picture = MakePicture(f.renderer);
  if (f.picture == nullptr) return Fail("picture");
  return 0;
}

// One frame as the game makes it: draw into the target, then put the target
// on the window.
void Present(Floor& f) {
  SDL_SetRenderTarget(f.renderer, f.target);
  SDL_RenderCopy(f.renderer, f.picture, nullptr, nullptr);
  SDL_SetRenderTarget(f.renderer, nullptr);
  SDL_SetRenderDrawColor(f.renderer, 0, 0, 0, 255);
  SDL_RenderClear(f.renderer);
  SDL_RenderCopy(f.renderer, f.target, nullptr, nullptr);
  SDL_RenderPresent(f.renderer);
}

bool QuitAsked(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return true;
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
  return event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
}

bool Pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (QuitAsked(event)) return false;
  }
  return true;
}

void SleepUntil(const timespec& when) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

void RunAt60(Floor& f) {
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (Pump()) {
    Present(f);
    next.tv_nsec += kFrameNs;
    if (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      next.tv_sec += 1;
    }
    SleepUntil(next);
  }
}

void PresentOnceAndWait(Floor& f) {
  Present(f);
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0 && !QuitAsked(event)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool once = argc == 2 && std::strcmp(argv[1], "once") == 0;
  bool run = argc == 2 && std::strcmp(argv[1], "run") == 0;
  if (!once && !run) {
    std::fprintf(stderr, "usage: bench_floor once|run\n");
    return 2;
  }
  Floor f;
  int rc = Open(f);
  if (rc == 0) {
    if (once) {
      PresentOnceAndWait(f);
    } else {
      RunAt60(f);
    }
  }
  if (f.picture != nullptr) SDL_DestroyTexture(f.picture);
  if (f.target != nullptr) SDL_DestroyTexture(f.target);
  if (f.renderer != nullptr) SDL_DestroyRenderer(f.renderer);
  if (f.window != nullptr) SDL_DestroyWindow(f.window);
  SDL_Quit();
  return rc;
}
