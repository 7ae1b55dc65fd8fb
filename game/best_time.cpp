#include "game/game_main.h"

void CGameMain::LoadBestTime() {}
void CGameMain::SaveBestTime() {}
