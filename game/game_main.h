// The one game object: the race state the screens share, and every
// operation of the game that is not a car's or a hazard's own.
#pragma once
#include <vector>

#include "game/game_frame.h"

class CCar;
class CHazard;

constexpr int kHazardSlots = 40;

class CGameMain final : public CGameFrame {
 public:
  CGameMain();
  ~CGameMain() override;

  void LoadResources() override;
  void Finalize() override;
  void CreateTunnelScreen() override;
  void ResetRace() override;
  void UpdateTitle() override;
  void UpdateCountdown() override;
  void UpdateRace() override;
  void UpdateResult() override;

  void CheckGoal();
  void BuildHazards();
  void AdvanceHazards();
  void CheckCarHits();
  void CheckHazardHits();
  void DrawRoad();
  void DrawTunnelView();
  void LoadBestTime();
  void SaveBestTime();
  void DrawHud();
  void DrawMiniMap();

  CHazard* m_hazards[kHazardSlots] = {};
  int m_bestLapSec = 0;
  int m_lapSec = 0;
  int m_roadImage = 0;
  int m_iceRoadImage = 0;
  int m_roadMiniImage = 0;
  int m_lightImage = 0;
  int m_tunnelScreen = 0;
  int m_roadScroll = 0;
  bool m_showMapHazards = false;
  std::vector<int> m_finishOrder;
  CCar* m_winner = nullptr;
};

// Loading: cuts the image font's two styles into g_glyph; throws -1.
void LoadFontGlyphs();
// Side panel: a non-negative number, zero-padded, in `digits` glyph cells.
void DrawNumber(int x, int y, int value, int digits);
// Every text of the game: one glyph cell of 16 px per character; style 0 or 1.
void DrawGlyphText(int x, int y, const char* text, int style);
