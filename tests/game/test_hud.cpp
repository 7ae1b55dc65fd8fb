// The side panel and its number fields, read back from the recorded draws.
#include <climits>
#include <string>

#include "tests/support/game_fixture.h"

namespace {

struct Glyph {
  int x;
  int y;
  int image;
  bool operator==(const Glyph&) const = default;
};

void PrintTo(const Glyph& g, std::ostream* out) { *out << '(' << g.x << ',' << g.y << ' ' << g.image << ')'; }

// The glyphs a text should come out as, one 16-pixel cell per character.
std::vector<Glyph> Text(int x, int y, const std::string& text, int style = 0) {
  std::vector<Glyph> out;
  for (size_t i = 0; i < text.size(); ++i) {
    out.push_back({x + 16 * static_cast<int>(i), y, 3000 + (text[i] - 32) + 100 * style});
  }
  return out;
}

// Every DrawImage recorded, all of which must honour transparency.
std::vector<Glyph> DrawnGlyphs() {
  std::vector<Glyph> out;
  for (const KitCall& c : KitCallLog()) {
    if (c.op != "DrawImage") continue;
    EXPECT_EQ(c.ints.at(3), 1) << "glyph drawn opaque";
    out.push_back({c.ints.at(0), c.ints.at(1), c.ints.at(2)});
  }
  return out;
}

class HudTest : public GameFixture {};

struct NumberCase {
  int value;
  int digits;
  const char* shown;  // the digit glyphs, left to right, from x 100
};

TEST_F(HudTest, DrawNumberPadsClampsAndCapsItsField) {
  const NumberCase cases[] = {
      {300, 4, "0300"},
      {7, 3, "007"},
      {0, 4, "0000"},
      {-5, 4, "0000"},
      {INT_MIN, 2, "00"},
      {125000, 6, "125000"},
      {999999999, 9, "999999999"},
      {1000000000, 9, "999999999"},
      {INT_MAX, 12, "999999999"},  // clamped, and never more than 9 cells
      {42, 12, "000000042"},
      {5, 1, "5"},
      {5, 0, ""},
      {5, -3, ""},
      // Too wide for its field: the low digits, the ones still counting.
      {12345, 3, "345"},
      {1000000, 6, "000000"},
      {INT_MAX, 4, "9999"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.digits));
    KitClearCallLog();
    DrawNumber(100, 77, c.value, c.digits);
    EXPECT_EQ(DrawnGlyphs(), Text(100, 77, c.shown));
  }
}

TEST_F(HudTest, PanelDrawsTitleLabelsAndRightAlignedValuesInItsOrder) {
  const struct {
    double speed;
    double mileage;
    int best;
    int lap;
    const char* speedText;
    const char* mileageText;
    const char* bestText;
    const char* lapText;
  } cases[] = {
      {32.0, 125000.9, 300, 59, "320", "125000", "0300", "0059"},
      {15.99, 0.0, -5, 0, "159", "000000", "0000", "0000"},
      {0.0, 999.99, 12, 10000, "000", "000999", "0012", "0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speedText);
    g_playerSpeed = c.speed;
    g_cars[0]->m_mileage = c.mileage;
    g_cars[1]->m_mileage = 77777.0;  // only the player's distance shows
    game->m_bestLapSec = c.best;
    game->m_lapSec = c.lap;
    KitClearCallLog();
    game->DrawHud();
    std::vector<Glyph> expected;
    for (const auto& part : {Text(688, 50, "ZORVA RACING", 1), Text(672, 150, "SPEED"), Text(848, 150, c.speedText),
                             Text(672, 200, "MILEAGE"), Text(800, 200, c.mileageText),
                             Text(672, 250, "TOP LAP"), Text(832, 250, c.bestText), Text(672, 300, "LAP"),
                             Text(832, 300, c.lapText)}) {
      expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(DrawnGlyphs(), expected);
  }
}

TEST_F(HudTest, GlyphTextTakesOneCellPerCharacterSpacesIncludedInEitherStyle) {
  DrawGlyphText(10, 20, "A [", 0);
  DrawGlyphText(10, 60, "A [", 1);
  EXPECT_EQ(DrawnGlyphs(), (std::vector<Glyph>{{10, 20, 3033}, {26, 20, 3000}, {42, 20, 3059},
                                                {10, 60, 3133}, {26, 60, 3100}, {42, 60, 3159}}));
}

}  // namespace
