// The frame: window set-up through the kit, loading, and the paced loop that
// runs one screen handler per pass.
#include <new>

#include "common/globals.h"
#include "game/game_frame.h"
#include "kit/kit.h"

namespace {

constexpr int kFrameMs = 16;

bool SetUpWindow() {
  SetWindowTitle("ZORVA RACING");
  SetWindowIcon(101);
  SetScreenMode(920, 640, 32, 60);
  ChangeWindowMode(1);
  if (StartupKit() == -1) {
    return false;
  }
  SetMouseCursorVisible(0);
  SetMousePosition(0, 0);
  SeedRandom(10);
  SetDrawTarget(BackBuffer);
  return true;
}

// Loads everything; a file that failed shows the load box. Memory running
// out while loading is a file that could not be loaded, not a crash.
bool LoadedOrReported(CGameFrame& frame) {
  int code = 0;
  try {
    frame.LoadResources();
    return true;
  } catch (int thrown) {
    code = thrown;
  } catch (const std::bad_alloc&) {
    code = -1;
  }
  if (code < 0) {
    ShowMessageBox("LOAD FILE ERROR", "MESSAGE");
  }
  return false;
}

// Every speed in the game is counted per pass, so a pass never comes sooner
// than 16 ms after the last; a slow pass is not made up for.
void PaceFrame() {
  int wait = kFrameMs - ElapsedMs(GetTickMs(), g_lastFrameMs);
  if (wait > 0) {
    SleepMs(wait);
  }
  g_lastFrameMs = GetTickMs();
}

}  // namespace

int CGameFrame::Run() {
  if (!SetUpWindow()) {
    return 1;
  }
  if (!LoadedOrReported(*this)) {
    ShutdownKit();
    return 0;
  }
  CreateTunnelScreen();
  m_gameState = kStateTitle;
  while (PumpMessages() == 0) {
    if (IsKeyDown(kKeyEscape) != 0) {
      break;
    }
    ClearScreen();
    switch (m_gameState) {
      case kStateTitle: UpdateTitle(); break;
      case kStateCountdown: UpdateCountdown(); break;
      case kStateRace: UpdateRace(); break;
      case kStateResult: UpdateResult(); break;
      default: break;
    }
    PresentFrame();
    PaceFrame();
  }
  Finalize();
  ShutdownKit();
  return 0;
}
