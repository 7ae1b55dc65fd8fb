// Everything the game ever draws or plays is loaded and cut here, once,
// before the first frame; the screens only look handles up by index.
#include "common/globals.h"
#include "game/game_main.h"
#include "kit/kit.h"

namespace {

constexpr int kPartsCells = 19;
constexpr int kSheetColumns = 8;
constexpr int kGlyphsPerStyle = 100;

const char* const kSoundFiles[8] = {
    "se00ignition.mp3", "se01signal.mp3", "se02engine.mp3", "se03slip.mp3",
    "se04crash.mp3",    "se05goal.mp3",   "se06alarm.mp3",  "se07contact.mp3",
};

int LoadOrThrow(const char* file, int code) {
  int handle = LoadImageFile(file, 0);
  if (handle == -1) {
    throw code;
  }
  return handle;
}

// Row by row, eight 32 x 32 cells a row, until all 19 sprites are cut.
void CutPartsSheet(int sheet) {
  for (int i = 0; i < kPartsCells; ++i) {
    g_partsImage[i] = CreateSubImage(32 * (i % kSheetColumns), 32 * (i / kSheetColumns), 32, 32, sheet);
  }
}

void CutMarkerSheet(int sheet) {
  for (int i = 0; i < 8; ++i) {
    g_miniCarImage[i] = CreateSubImage(4 * i, 0, 4, 6, sheet);
  }
}

// One style: six rows of sixteen glyphs, then four more on a seventh row.
void CutGlyphStyle(int sheet, int style) {
  int first = kGlyphsPerStyle * style;
  int top = 224 * style;
  for (int cell = 0; cell < kGlyphsPerStyle; ++cell) {
    g_glyph[first + cell] = CreateSubImage(16 * (cell % 16), top + 32 * (cell / 16), 16, 32, sheet);
  }
}

void LoadSounds() {
  for (int id = 0; id < 8; ++id) {
    int handle = LoadSound(kSoundFiles[id], 3, -1);
    if (handle == -1) {
      throw -(11 + id);
    }
    g_sounds.push_back(handle);
  }
}

}  // namespace

void LoadFontGlyphs() {
  int sheet = LoadOrThrow("ptn_font.png", -1);
  CutGlyphStyle(sheet, 0);
  CutGlyphStyle(sheet, 1);
}

void CGameMain::LoadResources() {
  CutPartsSheet(LoadOrThrow("ptn_parts.png", -1));
  CutMarkerSheet(LoadOrThrow("ptn_parts_mini.png", -1));
  LoadFontGlyphs();
  m_roadImage = LoadOrThrow("ptn_road.png", -4);
  m_iceRoadImage = LoadOrThrow("ptn_road_ice.png", -5);
  m_roadMiniImage = LoadOrThrow("ptn_road_mini.png", -6);
  m_lightImage = LoadOrThrow("ptn_light.png", -7);
  LoadSounds();
  LoadBestTime();
}

void CGameMain::CreateTunnelScreen() {
  m_tunnelScreen = CreateRenderTarget(256, 299, 0);
}
