// The four screens (title, countdown, race, result), the order of one race
// frame, and the goal test that ends a race.
#include <cstddef>

#include "cars/car.h"
#include "common/globals.h"
#include "game/game_main.h"
#include "kit/kit.h"

namespace {

constexpr double kGoalMileage = 125000.0;
constexpr int kSignalMs = 3000;     // the start signal, this long after S
constexpr int kRaceStartMs = 6000;  // the race begins only once this has passed
constexpr int kNormalPitchHz = 44100;
constexpr int kScreenHeight = 640;

// The start and goal lines: eight 32-pixel tiles spanning the road.
constexpr int kLineLeftX = 168;
constexpr int kLineTiles = 8;
constexpr int kLineTileWidth = 32;
constexpr int kStartLineY = 402;
constexpr int kStartLineTile = 8;
constexpr int kGoalLineTile = 9;

// Where every winner drives off from: the player's start place.
constexpr int kGoalDriveX = 296;
constexpr int kGoalDriveY = 450;

// The result words: each letter a glyph blown up to 80 x 80.
constexpr int kWordCell = 80;

void DrawStartLine() {
  for (int k = 0; k < kLineTiles; ++k) {
    DrawImage(kLineLeftX + kLineTileWidth * k, kStartLineY, g_partsImage[kStartLineTile], 1);
  }
}

// On the grid every car shows where it stands, whatever its state.
void DrawParkedCars() {
  for (std::size_t i = 0; i < g_cars.size(); ++i) {
    const CCar* car = g_cars[i];
    DrawImage(car->m_x - 16, car->m_y - 16, g_partsImage[car->m_id], 1);
  }
}

// The title and the countdown show the same still picture of the grid.
void DrawStartGrid(CGameMain& game) {
  game.DrawHud();
  DrawImage(0, game.m_roadScroll - kScreenHeight, game.m_roadImage, 0);
  DrawImage(0, game.m_roadScroll, game.m_roadImage, 0);
  game.DrawMiniMap();
  DrawStartLine();
  DrawParkedCars();
}

void StartEngineLoop() {
  g_engineSound = g_sounds[kSeEngine];
  SetSoundVolume(255, g_engineSound);
  PlaySoundHandle(g_engineSound, PlayLoop, 1);
}

void StartCountdown(CGameMain& game) {
  game.m_gameState = kStateCountdown;
  game.m_stateStartMs = GetTickMs();
  game.ResetRace();
  PlaySoundEffect(kSeIgnition);
  StartEngineLoop();
}

void SoundStartSignalOnce() {
  if (!g_signalPlayed) {
    g_signalPlayed = true;
    PlaySoundEffect(kSeSignal);
  }
}

void StartRace(CGameMain& game) {
  game.m_gameState = kStateRace;
  game.m_stateStartMs = GetTickMs();
  g_signalPlayed = false;
}

void UpdateEveryCar() {
  for (std::size_t i = 0; i < g_cars.size(); ++i) {
    g_cars[i]->Update();
  }
}

// List order breaks ties: the player's car, always first, wins every tie.
CCar* FirstFinisher() {
  for (CCar* car : g_cars) {
    if (car->m_mileage >= kGoalMileage) {
      return car;
    }
  }
  return nullptr;
}

CCar* CarById(int id) {
  for (CCar* car : g_cars) {
    if (car->m_id == id) {
      return car;
    }
  }
  return nullptr;
}

// Wherever the winner was on the road, it drives off from the player's place.
void StartGoalDrive(CCar& winner) {
  winner.m_carState = kCarGoalDrive;
  winner.m_x = kGoalDriveX;
  winner.m_y = kGoalDriveY;
  winner.m_eventMs = GetTickMs();
}

// Each tile of the goal line stands a pixel below its left neighbour, so the
// line slides down the screen 8 pixels a frame.
void DrawGoalLine() {
  for (int k = 0; k < kLineTiles; ++k) {
    DrawImage(kLineLeftX + kLineTileWidth * k, g_goalLineY, g_partsImage[kGoalLineTile], 1);
    ++g_goalLineY;
  }
}

void DrawBigWord(int x0, int y, const char* word) {
  for (int i = 0; word[i] != '\0'; ++i) {
    int x = x0 + kWordCell * i;
    DrawImageStretched(x, y, x + kWordCell, y + kWordCell, g_glyph[word[i] - 32], 1);
  }
}

// Both lines stand centred on the middle of the road.
void DrawResultWords(bool playerWon) {
  if (playerWon) {
    DrawBigWord(136, 192, "GOAL");
    DrawBigWord(176, 288, "WIN");
  } else {
    DrawBigWord(136, 192, "YOUR");
    DrawBigWord(136, 288, "LOSS");
  }
}

// The cars are put back on the grid, not rebuilt; the hazards stay until the
// next race start replaces them.
void ReturnToTitle(CGameMain& game) {
  g_goalLineY = 0;
  game.m_roadScroll = 0;
  game.m_gameState = kStateTitle;
  for (std::size_t i = 0; i < g_cars.size(); ++i) {
    g_cars[i]->Init();
  }
}

}  // namespace

void CGameMain::ResetRace() {
  CreateCars();
  BuildHazards();
  g_onIce = false;
  m_roadScroll = 0;
  g_courseDistance = 0.0;
  m_finishOrder.clear();
  m_winner = nullptr;
  m_showMapHazards = false;
  g_playerSpeed = 0.0;
  g_cars[0]->m_speed = 0.0;
  SetSoundFrequency(kNormalPitchHz, g_sounds[kSeEngine]);
  m_lapSec = 0;
}

void CGameMain::UpdateTitle() {
  DrawStartGrid(*this);
  DrawGlyphText(688, 550, "PUSH [S] KEY", 0);
  if (IsKeyDown(kKeyS) == 1) {
    StartCountdown(*this);
  }
}

// The clock is read afresh for each test, as the signal and the start are
// separate moments; a late frame may see both at once.
void CGameMain::UpdateCountdown() {
  DrawStartGrid(*this);
  if (ElapsedMs(GetTickMs(), m_stateStartMs) < kSignalMs) {
    return;
  }
  SoundStartSignalOnce();
  if (ElapsedMs(GetTickMs(), m_stateStartMs) > kRaceStartMs) {
    StartRace(*this);
  }
}

// The cars and the road's ice test see last frame's course distance; the
// hazards and the tunnel see this frame's.
void CGameMain::UpdateRace() {
  m_lapSec = ElapsedMs(GetTickMs(), m_stateStartMs) / 1000;
  DrawHud();
  DrawRoad();
  DrawMiniMap();
  UpdateEveryCar();
  g_courseDistance += g_playerSpeed;
  AdvanceHazards();
  DrawTunnelView();
  CheckCarHits();
  CheckHazardHits();
  CheckGoal();
}

void CGameMain::CheckGoal() {
  CCar* finisher = FirstFinisher();
  if (finisher == nullptr) {
    return;
  }
  m_finishOrder.push_back(finisher->m_id);
  StopSoundHandle(g_sounds[kSeEngine], 0);
  PlaySoundEffect(kSeGoal);
  CCar* winner = CarById(m_finishOrder[0]);
  StartGoalDrive(*winner);
  m_winner = winner;
  m_gameState = kStateResult;
}

// The winner alone drives off; its drive, 8 seconds, decides when the title
// comes back.
void CGameMain::UpdateResult() {
  DrawHud();
  DrawRoad();
  DrawMiniMap();
  m_winner->Update();
  DrawGoalLine();
  DrawResultWords(m_winner->m_id == 0);
  if (m_winner->m_id == 0) {
    SaveBestTime();
  }
  if (m_winner->m_carState == kCarStopped) {
    ReturnToTitle(*this);
  }
}
