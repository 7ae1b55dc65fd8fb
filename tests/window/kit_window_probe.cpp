// A tiny program on the kit for the real-window test: opens the window as
// the game does, draws a known two-colour image at (100, 50) every pass,
// prints the Z key's state whenever it changes and "pass N" every 20th pass.
// Escape or closing ends it.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

#include "kit/kit.h"

namespace {

// 40 x 30: the left half magenta, the right half teal.
bool WriteProbeImage(const char* path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s == nullptr) return false;
  SDL_Rect left{0, 0, 20, 30};
  SDL_Rect right{20, 0, 20, 30};
  SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 255, 255));
  SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 160, 128, 255));
  bool ok = IMG_SavePNG(s, path) == 0;
  SDL_FreeSurface(s);
  return ok;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !WriteProbeImage(argv[1])) {
    Say("usage: kit_window_probe IMAGE.png");
    return 2;
  }
  SetWindowTitle("ZORVA RACING");
  SetWindowIcon(101);
  SetScreenMode(920, 640, 32, 60);
  ChangeWindowMode(1);
  if (StartupKit() == -1) {
    Say("startup -1");
    return 1;
  }
  Say("startup 0");
  SetMouseCursorVisible(0);
  SetMousePosition(0, 0);
  SetDrawTarget(BackBuffer);
  int image = LoadImageFile(argv[1], 0);
  int lastZ = -1;
  int passes = 0;
  while (PumpMessages() == 0 && IsKeyDown(kKeyEscape) == 0) {
    if (++passes % 20 == 0) {
      Say("pass " + std::to_string(passes));
    }
    ClearScreen();
    DrawImage(100, 50, image, 0);
    PresentFrame();
    int z = IsKeyDown(kKeyZ);
    if (z != lastZ) {
      Say("Z " + std::to_string(z));
      lastZ = z;
    }
    SleepMs(16);
  }
  ShutdownKit();
  Say("closed");
  return 0;
}
