// The mini-map: the whole course on the strip beside the road, start at the
// bottom, goal near the top, with a marker per car and, on Q, the hazards.
#include "cars/car.h"
#include "common/globals.h"
#include "game/game_main.h"
#include "hazards/hazard.h"
#include "kit/kit.h"

namespace {

constexpr int kMapLeftX = 600;
constexpr int kMapStartY = 632;     // distance 0; the goal lands at y 7
constexpr double kMapScale = 0.005;  // map pixels per unit of distance
constexpr int kMarkerHomeX = 614;    // where road x 168 lands
constexpr double kMarkerXScale = -0.125;
constexpr int kIconSize = 24;
constexpr int kPlayerHomeY = 450;

// Icons stand at the hazard's scheduled distance, not where it is on the road.
void DrawHazardIcons(const CGameMain& game) {
  for (const CHazard* hazard : game.m_hazards) {
    if (hazard == nullptr) {
      continue;
    }
    int yy = kMapStartY - static_cast<int>(static_cast<double>(hazard->m_distance) * kMapScale);
    DrawImageStretched(kMapLeftX, yy - 16, kMapLeftX + kIconSize, yy + 8,
                       g_partsImage[hazard->m_kind + 4], 1);
  }
}

// The player's marker also shows how far up the screen the car has pulled
// ahead of its home row; both terms are summed before truncating.
int MarkerRise(const CCar& car) {
  if (car.m_id == 0) {
    return static_cast<int>(static_cast<double>(car.m_y - kPlayerHomeY) * kMapScale +
                            car.m_mileage * kMapScale);
  }
  return static_cast<int>(car.m_mileage * kMapScale);
}

// Later markers cover earlier ones, so the player's lies under any rival's.
void DrawCarMarkers() {
  for (const CCar* car : g_cars) {
    int u = static_cast<int>(static_cast<double>(car->m_x - 168) * kMarkerXScale);
    DrawImage(kMarkerHomeX - u, kMapStartY - MarkerRise(*car), g_miniCarImage[car->m_id], 1);
  }
}

}  // namespace

// Q is read as held: the icons flip on every frame it stays down.
void CGameMain::DrawMiniMap() {
  DrawImage(kMapLeftX, 0, m_roadMiniImage, 0);
  if (IsKeyDown(kKeyQ) == 1) {
    m_showMapHazards = !m_showMapHazards;
  }
  if (m_showMapHazards) {
    DrawHazardIcons(*this);
  }
  DrawCarMarkers();
}
