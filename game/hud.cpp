#include "game/game_main.h"

void CGameMain::DrawHud() {}
void DrawNumber(int, int, int, int) {}
void DrawGlyphText(int, int, const char*, int) {}
