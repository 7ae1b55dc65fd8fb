#include "game/game_main.h"

void CGameMain::LoadResources() {}
void CGameMain::CreateTunnelScreen() {}
void LoadFontGlyphs() {}
