#include "game/game_main.h"

void CGameMain::ResetRace() {}
void CGameMain::UpdateTitle() {}
void CGameMain::UpdateCountdown() {}
void CGameMain::UpdateRace() {}
void CGameMain::UpdateResult() {}
void CGameMain::CheckGoal() {}
