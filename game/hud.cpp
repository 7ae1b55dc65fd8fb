// The side panel and the image font: every text and number of the game is a
// row of 16 x 32 glyphs.
#include <algorithm>
#include <string>

#include "cars/car.h"
#include "common/globals.h"
#include "game/game_main.h"
#include "kit/kit.h"

namespace {

constexpr int kGlyphWidth = 16;
constexpr int kGlyphsPerStyle = 100;
constexpr int kMaxNumber = 999999999;
constexpr int kMaxNumberCells = 9;

}  // namespace

void DrawGlyphText(int x, int y, const char* text, int style) {
  for (int i = 0; text[i] != '\0'; ++i) {
    DrawImage(x + kGlyphWidth * i, y, g_glyph[text[i] - 32 + kGlyphsPerStyle * style], 1);
  }
}

void DrawNumber(int x, int y, int value, int digits) {
  int n = std::min(digits, kMaxNumberCells);
  if (n <= 0) {
    return;
  }
  std::string text = std::to_string(std::clamp(value, 0, kMaxNumber));
  // A number wider than its field shows its last digits: the low digits are
  // the ones that keep counting.
  if (static_cast<int>(text.size()) > n) {
    text.erase(0, text.size() - n);
  }
  text.insert(0, n - text.size(), '0');
  DrawGlyphText(x, y, text.c_str(), 0);
}

// Every number field ends at x 896, so the values stand right-aligned.
void CGameMain::DrawHud() {
  DrawGlyphText(688, 50, "ZORVA RACING", 1);
  DrawGlyphText(672, 150, "SPEED", 0);
  DrawNumber(848, 150, static_cast<int>(g_playerSpeed * 10.0), 3);
  DrawGlyphText(672, 200, "MILEAGE", 0);
  DrawNumber(800, 200, static_cast<int>(g_cars[0]->m_mileage), 6);
  DrawGlyphText(672, 250, "TOP LAP", 0);
  DrawNumber(832, 250, m_bestLapSec, 4);
  DrawGlyphText(672, 300, "LAP", 0);
  DrawNumber(832, 300, m_lapSec, 4);
}
