// The game object's life: made with its cars on the grid and its hazards
// pending, and cleaned up when the run is over.
#include "game/game_main.h"

#include "cars/car.h"
#include "common/globals.h"
#include "hazards/hazard.h"

CGameMain::CGameMain() {
  CreateCars();
  BuildHazards();
}

// The cars and hazards go with the game so that a test or harness run that
// makes many game objects leaks nothing.
CGameMain::~CGameMain() {
  for (CHazard*& slot : m_hazards) {
    delete slot;
    slot = nullptr;
  }
  while (!g_cars.empty()) {
    delete g_cars.back();
  }
}

void CGameMain::Finalize() {}
