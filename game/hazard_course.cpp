#include "game/game_main.h"

void CGameMain::BuildHazards() {}
void CGameMain::AdvanceHazards() {}
