// The road under the race: its scroll, the ice stretches that change it, and
// the tunnels that black out all but a strip ahead of the player.
#include "cars/car.h"
#include "common/globals.h"
#include "game/game_main.h"
#include "hazards/hazard.h"
#include "kit/kit.h"

namespace {

// The road picture repeats every screen height.
constexpr int kRoadPeriod = 640;
// The lit strip: 256 px wide, 299 px tall, its bottom on the car's centre,
// given back 9 px lower than it was taken.
constexpr int kStripHalfWidth = 128;
constexpr int kStripHeight = 299;
constexpr int kStripDrawRise = 290;

// Both ends belong to the stretch; the end is added in whole units.
bool InsideStretch(const CHazard& stretch, double d) {
  int end = stretch.m_distance + stretch.m_length;
  return stretch.m_distance <= d && d <= end;
}

bool StretchBehind(const CHazard& stretch, double d) {
  return d > stretch.m_distance + stretch.m_length;
}

void DeleteSlot(CHazard*& slot) {
  delete slot;
  slot = nullptr;
}

// The ice test sets g_onIce as it goes: the last stretch in slot order that
// is inside or behind decides both the flag and the road picture.
bool TestIceStretches(CHazard* (&slots)[kHazardSlots], double d) {
  bool iceRoad = false;
  for (CHazard*& slot : slots) {
    if (slot == nullptr || slot->m_kind != kKindIce) continue;
    if (InsideStretch(*slot, d)) {
      g_onIce = true;
      iceRoad = true;
    }
    if (StretchBehind(*slot, d)) {
      DeleteSlot(slot);
      g_onIce = false;
      iceRoad = false;
    }
  }
  return iceRoad;
}

bool TestTunnels(CHazard* (&slots)[kHazardSlots], double d) {
  bool inTunnel = false;
  for (CHazard*& slot : slots) {
    if (slot == nullptr || slot->m_kind != kKindTunnel) continue;
    if (InsideStretch(*slot, d)) inTunnel = true;
    if (StretchBehind(*slot, d)) {
      DeleteSlot(slot);
      inTunnel = false;
    }
  }
  return inTunnel;
}

}  // namespace

void CGameMain::DrawRoad() {
  m_roadScroll = (static_cast<int>(g_playerSpeed) + m_roadScroll) % kRoadPeriod;
  bool iceRoad = TestIceStretches(m_hazards, g_courseDistance);
  int image = iceRoad ? m_iceRoadImage : m_roadImage;
  DrawImage(0, m_roadScroll - kRoadPeriod, image, 0);
  DrawImage(0, m_roadScroll, image, 0);
}

// Inside a tunnel only the strip ahead of the player, under its light, the
// side panel and the mini-map show; the capture is left to refuse a strip
// that reaches off the screen, and the last picture shows instead.
void CGameMain::DrawTunnelView() {
  if (!TestTunnels(m_hazards, g_courseDistance)) return;
  const CCar& player = *g_cars.front();
  const int x = player.m_x;
  const int y = player.m_y;
  CaptureScreenRect(x - kStripHalfWidth, y - kStripHeight, x + kStripHalfWidth, y, m_tunnelScreen);
  ClearScreen();
  DrawImage(x - kStripHalfWidth, y - kStripDrawRise, m_tunnelScreen, 1);
  DrawImage(x - kStripHalfWidth, y - kStripDrawRise, m_lightImage, 1);
  DrawHud();
  DrawMiniMap();
}
