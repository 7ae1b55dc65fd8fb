// The program's entry: one game object, run, then gone.
#include "game/game_main.h"

int main() {
  CGameMain* game = new CGameMain();
  int status = game->Run();
  delete game;
  return status;
}
