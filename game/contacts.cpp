#include "game/game_main.h"

void CGameMain::CheckCarHits() {}
void CGameMain::CheckHazardHits() {}
