// Rewrites the best time as fast as a result screen ever could, forever,
// until it is killed. The values alternate, since a store of the bytes just
// stored skips the disk.
#include "game/game_main.h"
#include "kit/kit_headless.h"
#include "kit/kit.h"

int main() {
  HeadlessOptions options;
  options.render = false;
  KitUseHeadless(options);
  StartupKit();
  CGameMain game;
  for (unsigned i = 0;; ++i) {
    game.m_bestLapSec = (i % 2 == 0) ? 300 : 250;
    game.m_lapSec = 1000;
    game.SaveBestTime();
  }
}
