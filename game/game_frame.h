// The application frame: the screen state, the eight operations through
// which the frame loop reaches the game, and Run, the loop itself
// (game_frame.cpp); the game only fills in the eight operations.
#pragma once

enum GameState {
  kStateTitle = 0,
  kStateCountdown = 1,
  kStateRace = 2,
  kStateResult = 3,
};

class CGameFrame {
 public:
  virtual ~CGameFrame() = default;
  virtual void LoadResources() = 0;
  virtual void Finalize() = 0;
  virtual void CreateTunnelScreen() = 0;
  virtual void ResetRace() = 0;
  virtual void UpdateTitle() = 0;
  virtual void UpdateCountdown() = 0;
  virtual void UpdateRace() = 0;
  virtual void UpdateResult() = 0;

  // Sets the window up, loads, and runs the frame loop until the end. The
  // result is the program's exit status: 1 when no window could be opened.
  int Run();

  int m_gameState = kStateTitle;
  int m_stateStartMs = 0;
};
