// The game on the recording kit, with helpers to place cars and hazards and
// to read the sounds and sprites that a frame produced.
#pragma once
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"

class HazardFixture : public GameFixture {
 protected:
  static constexpr int kNow = 1000000;

  CHazard& Slot(int i) { return *game->m_hazards[i]; }
  static CCar& Car(int i) { return *g_cars[i]; }

  // Every car far off the road and apart, so only the ones a test places meet.
  static void ParkCars() {
    for (size_t i = 0; i < g_cars.size(); ++i) {
      g_cars[i]->m_x = 3000 + 100 * static_cast<int>(i);
      g_cars[i]->m_y = 3000;
    }
  }
  // Every hazard taken off the road, so only the ones a test places meet.
  void ClearRoad() {
    for (CHazard* h : game->m_hazards) {
      if (h != nullptr) h->m_hazardState = kHazardPending;
    }
  }
  void PutOnRoad(int slot, int x, int y) {
    Slot(slot).m_hazardState = kHazardOnRoad;
    Slot(slot).m_x = x;
    Slot(slot).m_y = y;
  }
  static void PlaceCar(int i, int x, int y, int state) {
    Car(i).m_x = x;
    Car(i).m_y = y;
    Car(i).m_carState = state;
  }

  // How often the sound of that id was started.
  static int Played(int soundId) {
    int n = 0;
    for (const KitCall& c : Calls("PlaySoundHandle")) {
      if (c.ints.at(0) == g_sounds[soundId]) ++n;
    }
    return n;
  }
  // The plain draws of one image handle, in order.
  static std::vector<KitCall> DrawsOf(int image) {
    std::vector<KitCall> out;
    for (const KitCall& c : Calls("DrawImage")) {
      if (c.ints.at(2) == image) out.push_back(c);
    }
    return out;
  }
  // The hazards' share of a race frame: the course grows, the slots advance.
  void HazardFrame() {
    g_courseDistance += g_playerSpeed;
    game->AdvanceHazards();
  }
};
