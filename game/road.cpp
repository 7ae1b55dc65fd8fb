#include "game/game_main.h"

void CGameMain::DrawRoad() {}
void CGameMain::DrawTunnelView() {}
