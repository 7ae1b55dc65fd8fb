#include "game/game_main.h"

void CGameMain::DrawMiniMap() {}
